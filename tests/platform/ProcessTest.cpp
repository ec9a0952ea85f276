/*
 * Tests Process::runAndWait and startDetached against real programs. It checks that arguments
 * reach the child as a list with no shell reading them, and that RunResult reports exit codes,
 * crashes and failure to start. It also checks that a callback runs while waiting, that a time
 * limit ends the wait, and that a detached start reports a pid and uses the given working folder.
 * waitForFile polls for the detached child's output because a detached start gives no signal when
 * the child finishes.
 */
#include "platform/Process.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Waits (up to a generous 30 s) for a file a detached child writes.
bool waitForFile(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        // It tests for a size above zero, not for the file existing, because the shell's
        // redirection creates the file empty before pwd writes into it.
        if (QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

TEST(Process, ArgumentsArriveUnchangedWithoutAShell)
{
    const QString dir = TestEnv::freshDir();
    const QString out = dir + "/args";
    // Each argument on its own line; quotes, blanks and shell characters stay as they are.
    const QStringList tricky{"two words", "\"quoted\"", "$(touch " + dir + "/pwned)", "a;b|c&", "", "한글"};
    const Process::RunResult result =
        Process::runAndWait("/bin/sh", QStringList{"-c", "printf '%s\\n' \"$@\" > \"$0\"", out} + tricky);
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(QString::fromUtf8(TestEnv::readBytes(out)), tricky.join('\n') + '\n');
    EXPECT_FALSE(QFileInfo::exists(dir + "/pwned"));
}

TEST(Process, ReportsExitCodesCrashesAndFailureToStart)
{
    const Process::RunResult code = Process::runAndWait("/bin/sh", {"-c", "exit 3"});
    EXPECT_TRUE(code.started);
    EXPECT_TRUE(code.finished);
    EXPECT_EQ(code.exitCode, 3);
    EXPECT_FALSE(code.succeeded());

    // kill -9 $$ makes the shell kill itself, so the result is a crash rather than an exit code.
    const Process::RunResult crash = Process::runAndWait("/bin/sh", {"-c", "kill -9 $$"});
    EXPECT_TRUE(crash.crashed);

    const Process::RunResult missing = Process::runAndWait("/no/such/program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded());
    EXPECT_FALSE(Process::runAndWait("", {}).started);
}

TEST(Process, CallsBackWhileWaitingAndStopsAtTheTimeLimit)
{
    int ticks = 0;
    const Process::RunResult slow = Process::runAndWait(
        "/bin/sleep", {"0.3"}, [&] { ++ticks; }, 5);
    EXPECT_TRUE(slow.succeeded());
    EXPECT_GT(ticks, 0);

    // The 30-second sleep is still running when runAndWait returns, so started is true and
    // finished is false.
    const Process::RunResult stuck = Process::runAndWait("/bin/sleep", {"30"}, {}, 5, 100);
    EXPECT_TRUE(stuck.started);
    EXPECT_FALSE(stuck.finished);
}

TEST(Process, StartsDetachedProgramsAndReportsFailure)
{
    const QString dir = TestEnv::freshDir();
    int64_t pid = 0;
    // "name with blanks" becomes $0 and is not printed; out is a relative path, so it is created
    // in dir, the working folder.
    ASSERT_TRUE(Process::startDetached("/bin/sh", {"-c", "pwd > out", "name with blanks"}, dir, &pid));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(waitForFile(dir + "/out"));
    // trimmed drops pwd's newline, and encodeName lets the comparison be made on the raw path
    // bytes.
    EXPECT_EQ(TestEnv::readBytes(dir + "/out").trimmed(), QFile::encodeName(dir));

    EXPECT_FALSE(Process::startDetached("/no/such/program", {"x"}));
    EXPECT_FALSE(Process::startDetached("", {}));
}

} // namespace
