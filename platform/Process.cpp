/*
 * Runs other programs through QProcess from a program path and an argument list. startDetached
 * returns at once; runAndWait polls in steps until the program ends or the deadline passes. Both
 * give the child the null device as standard input. Both return before starting anything when the
 * program name is empty.
 */
#include "platform/Process.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace Process {

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   int64_t *pid)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started))
        return false;
    if (pid)
        *pid = started;
    return true;
}

RunResult runAndWait(const QString &program, const QStringList &arguments,
                     const std::function<void()> &whileWaiting, int stepMs, int timeoutMs)
{
    RunResult result;
    if (program.isEmpty())
        return result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;

    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    // A step of zero or less becomes 5 ms, so the loop always waits between calls.
    const int step = stepMs > 0 ? stepMs : 5;
    while (!process.waitForFinished(step)) {
        // waitForFinished also answers false once the process has stopped running. Checking the
        // state ends the loop instead of calling whileWaiting for ever.
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            process.kill();
            // After the kill, this waits until the process is gone, then returns with finished
            // still false.
            process.waitForFinished(-1);
            return result;
        }
        if (whileWaiting)
            whileWaiting();
    }
    result.finished = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    return result;
}

} // namespace Process
