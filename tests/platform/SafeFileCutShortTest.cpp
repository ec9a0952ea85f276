// A save killed part way, for real: a child process saves and is killed at a step of the
// write, then this process does what the next start does (it sweeps the ended run) and
// what the next open does (it looks beside the file). The old text or the new text is
// whole somewhere every time, what is left beside the file is what the open names, and
// nothing else stays.
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

constexpr char kStepVariable[] = "MARLUNE_CUT_SHORT_STEP";
constexpr char kTargetVariable[] = "MARLUNE_CUT_SHORT_TARGET";
constexpr char kTempVariable[] = "MARLUNE_CUT_SHORT_TMPDIR";
// A normal save (a rename) killed after its bytes were written, before its commit.
constexpr int kBeforeCommit = -1;

using SafeFile::TCopyStep;

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray oldText()
{
    return QByteArray("the old text, longer than the new one, line after line\n").repeated(40);
}

QByteArray newText()
{
    return QByteArray("the new text\n").repeated(20);
}

// Runs the child below in this process's temporary folder with the given step and
// target, and waits for its end.
void saveInAChildKilledAt(int step, const QString &target)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kStepVariable), QString::number(step));
    environment.insert(QString::fromLatin1(kTargetVariable), target);
    environment.insert(QString::fromLatin1(kTempVariable), qEnvironmentVariable("TMPDIR"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SafeFileCutShortChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
}

// Saves the new text over the target and kills itself at the step it is given.
TEST(SafeFileCutShortChild, SavesAndIsKilled)
{
    if (qEnvironmentVariableIsEmpty(kStepVariable))
        GTEST_SKIP() << "runs only as the child of SafeFileCutShort";
    qputenv("TMPDIR", qgetenv(kTempVariable));
    const int step = qEnvironmentVariableIntValue(kStepVariable);
    SafeFile::Writer writer(qEnvironmentVariable(kTargetVariable), {.onCopyStep = [step](TCopyStep at) {
                                                                      if (int(at) == step)
                                                                          ::raise(SIGKILL);
                                                                  }});
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write(newText()));
    if (step == kBeforeCommit)
        ::raise(SIGKILL);
    writer.commit();
    FAIL() << "the save ended without being killed";
}

TEST(SafeFileCutShort, AKilledSaveLeavesAWholeTextAndTheNextStartClearsTheRest)
{
    const QByteArray torn = newText() + oldText().mid(newText().size());
    const struct {
        const char *what;
        int step;
        bool linked; // a second hard link: the bytes go into the file itself
        QByteArray file;
        bool oldKept;
        bool newKept;
    } cases[] = {
        {"a normal save, before its rename", kBeforeCommit, false, oldText(), false, false},
        {"before the old text is copied", int(TCopyStep::BeforeBackup), true, oldText(), false, false},
        {"once the old text is copied", int(TCopyStep::AfterBackup), true, oldText(), false, false},
        {"part way through the copy", int(TCopyStep::Copying), true, torn, true, true},
        {"once the new text is in", int(TCopyStep::Copied), true, newText(), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("killed"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, oldText());
        if (c.linked) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir + "/link.txt").constData()),
                      0);
        }
        saveInAChildKilledAt(c.step, path);
        EXPECT_GT(entries(dir).size(), c.linked ? 2 : 1) << "the kill left its copies";

        TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
        EXPECT_EQ(TestEnv::readBytes(path), c.file);
        const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
        ASSERT_EQ(copies.oldText.size(), c.oldKept ? 1 : 0);
        ASSERT_EQ(copies.newText.size(), c.newKept ? 1 : 0);
        QStringList expected{"doc.txt"};
        if (c.linked)
            expected << "link.txt";
        expected << copies.oldText << copies.newText;
        expected.sort();
        EXPECT_EQ(entries(dir), expected);
        if (c.oldKept) {
            EXPECT_EQ(TestEnv::readBytes(dir + '/' + copies.oldText.first()), oldText());
        }
        if (c.newKept) {
            EXPECT_EQ(TestEnv::readBytes(dir + '/' + copies.newText.first()), newText());
        }
        // The copies are what the reader is told of, and no later start removes them.
        TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
        EXPECT_EQ(entries(dir), expected);
    }
}

// A note names only what its run wrote: a planted note of an ended run removes nothing
// that is not that run's own temporary file, and nothing outside the files it names.
TEST(SafeFileCutShort, ANoteRemovesOnlyItsRunsOwnTemporary)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("noted"));
    const QString run = QStringLiteral("deadrun9");
    const struct {
        const char *name;
        bool removed;
    } cases[] = {
        {".doc.txt.marlune-tmp-deadrun9-abc1", true},
        {".doc.txt.marlune-old-deadrun9-abc2", true},
        {".doc.txt.marlune-new-deadrun9-abc3", true},
        {".doc.txt.marlune-tmp-otherrun-abc4", false}, // another run's
        {"doc.txt", false},                            // the document itself
        {".doc.txt.tmp-deadrun9-abc5", false},         // not the program's mark
        {"doc.txt.marlune-tmp-deadrun9-abc6", false},  // not hidden
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + '/' + c.name;
        TestEnv::writeBytes(path, "text");
        SafeFile::removeNotedTemporary(run, QFile::encodeName(path));
        EXPECT_EQ(QFile::exists(path), !c.removed);
    }
    // A folder of that name is no temporary file.
    ASSERT_TRUE(QDir().mkdir(dir + "/.a.txt.marlune-tmp-deadrun9-abc7"));
    SafeFile::removeNotedTemporary(run, QFile::encodeName(dir + "/.a.txt.marlune-tmp-deadrun9-abc7"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/.a.txt.marlune-tmp-deadrun9-abc7"));
}

} // namespace
