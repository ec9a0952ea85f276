#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Starting other programs: always a program and a list of arguments handed
// over as they are, never through a shell and never as one joined command line.
namespace Process {

// Starts program with arguments and does not wait for it. workingFolder empty
// means the current folder. False when the program could not be started; on
// success pid (when given) receives its process id.
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
                   int64_t *pid = nullptr);

struct RunResult {
    bool started = false;  // false: the program could not be started at all
    bool finished = false; // false: still running when the time ran out (it is then killed)
    bool crashed = false;  // ended by a signal
    int exitCode = -1;     // its exit status when it finished normally
    bool succeeded() const { return started && finished && !crashed && exitCode == 0; }
};

// Starts program with arguments and waits until it ends. Its output goes to
// ours, its input is empty. While waiting, whileWaiting (when set) is called
// every stepMs milliseconds, so a caller can keep its windows alive.
// timeoutMs < 0 waits without limit.
RunResult runAndWait(const QString &program, const QStringList &arguments,
                     const std::function<void()> &whileWaiting = {}, int stepMs = 5, int timeoutMs = -1);

} // namespace Process
