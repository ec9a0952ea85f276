// The program as the running instance, started for real: later starts hand
// over to it, and a killed one leaves nothing that a new start trusts.
#include "core/MuConfig.h"
#include "core/Muexec.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFolder.h"
#include "services/Instance.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/RunLock.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class RunningProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = AppTest::uniqueBaseName("run");
        program = AppTest::programCopy(base);
        ASSERT_FALSE(program.isEmpty()) << "the program is not built";
        // This process holds the main block too, so a value left in it by a
        // killed instance stays there.
        mainBlock = std::make_unique<TMuExec>(keyOf(ProgramFolder::folder()));
        mainBlock->Open();
    }

    void TearDown() override
    {
        for (auto &p : running) {
            p->kill();
            p->waitForFinished();
        }
        QFile::remove(ProgramFolder::dataFile(QStringLiteral(".ini")));
    }

    // The program's blocks and socket when it runs from that program folder.
    QString keyOf(const QString &home) const { return Instance_Key(base, home); }

    // Starts the program; with home, as the reader of that program folder.
    QProcess *start(const QStringList &arguments, const QString &home = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        if (!home.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MARLUNE_HOME"), home);
            process->setProcessEnvironment(environment);
        }
        process->start(program, arguments);
        process->waitForStarted();
        running.push_back(std::move(process));
        return running.back().get();
    }

    // Waits until the main block names the process as the running instance.
    bool becomesRunningInstance(QProcess *process) { return becomesRunningInstance(process, *mainBlock); }
    static bool becomesRunningInstance(QProcess *process, const TMuExec &block)
    {
        const int pid = static_cast<int>(process->processId());
        return AppTest::waitFor([&] { return block.Read() == pid; }, 60000) &&
               process->state() == QProcess::Running;
    }

    QString base;
    QString program;
    std::unique_ptr<TMuExec> mainBlock;
    std::vector<std::unique_ptr<QProcess>> running;
};

TEST_F(RunningProgramTest, LaterStartsHandOverUntilTheInstanceIsKilled)
{
    QProcess *first = start({});
    ASSERT_TRUE(becomesRunningInstance(first));

    const QString doc = TestEnv::freshDir(QStringLiteral("doc")) + QStringLiteral("/a.txt");
    // A real document: the instances open it without a message box waiting for a person.
    TestEnv::writeBytes(doc, "document");
    EXPECT_EQ(AppTest::runProgram(program, {doc}), 0);
    EXPECT_EQ(AppTest::runProgram(program, {}), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    TMuExec fileBlock(keyOf(ProgramFolder::folder()) + QStringLiteral("_File"));
    QString handed;
    fileBlock.Open();
    ASSERT_TRUE(fileBlock.Read(handed));
    EXPECT_EQ(handed, doc);

    // A crash leaves its process id in the block; the next start runs itself.
    const auto crashed = static_cast<int>(first->processId());
    first->kill();
    first->waitForFinished();
    ASSERT_EQ(mainBlock->Read(), crashed);
    QProcess *second = start({doc});
    ASSERT_TRUE(becomesRunningInstance(second));

    // And takes the hand-over from then on.
    EXPECT_EQ(AppTest::runProgram(program, {doc}), 0);
    EXPECT_EQ(second->state(), QProcess::Running);
}

TEST_F(RunningProgramTest, WithRunOnceOffEveryStartRunsItsOwnWindow)
{
    TMuConfig config;
    config.set(QStringLiteral("App"), QStringLiteral("App.Execute"), 0);
    ASSERT_GT(config.SaveToFile(ProgramFolder::dataFile(QStringLiteral(".ini"))), 0);

    QProcess *first = start({});
    ASSERT_TRUE(becomesRunningInstance(first));
    QProcess *second = start({});
    ASSERT_TRUE(becomesRunningInstance(second));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Two installations of one user: each program folder has its running reader,
// and a later start hands over only to the reader of its own folder.
TEST_F(RunningProgramTest, ReadersOfTwoProgramFoldersRunSideBySide)
{
    const QString homes[] = {TestEnv::freshDir(QStringLiteral("homeA")),
                             TestEnv::freshDir(QStringLiteral("homeB"))};
    std::unique_ptr<TMuExec> blocks[2];
    QProcess *readers[2] = {};
    for (int i = 0; i < 2; ++i) {
        blocks[i] = std::make_unique<TMuExec>(keyOf(homes[i]));
        blocks[i]->Open();
        readers[i] = start({}, homes[i]);
        ASSERT_TRUE(becomesRunningInstance(readers[i], *blocks[i])) << i;
    }
    EXPECT_EQ(readers[0]->state(), QProcess::Running);
    EXPECT_EQ(mainBlock->Read(), 0) << "neither took the test folder's block";

    const QString doc = TestEnv::freshDir(QStringLiteral("doc")) + QStringLiteral("/b.txt");
    TestEnv::writeBytes(doc, "document");
    const QByteArray ownHome = qgetenv("MARLUNE_HOME");
    qputenv("MARLUNE_HOME", QFile::encodeName(homes[1]));
    const int code = AppTest::runProgram(program, {doc});
    qputenv("MARLUNE_HOME", ownHome);
    EXPECT_EQ(code, 0);
    TMuExec fileA(keyOf(homes[0]) + QStringLiteral("_File"));
    TMuExec fileB(keyOf(homes[1]) + QStringLiteral("_File"));
    QString handed[2];
    fileA.Open();
    fileB.Open();
    ASSERT_TRUE(fileA.Read(handed[0]) && fileB.Read(handed[1]));
    EXPECT_EQ(handed[0], QString());
    EXPECT_EQ(handed[1], doc);
    for (QProcess *reader : readers)
        EXPECT_EQ(reader->state(), QProcess::Running);
}

// A start clears what its own interrupted saves left in its folders, and nothing else:
// another program's hidden temporary beside its file survives, however old, and so does
// what a live instance writes, also one whose processes the start cannot see (another
// pid namespace sharing the folders; the test's lock stands in for it) in the middle
// of taking a member out of an archive.
TEST_F(RunningProgramTest, StartClearsOnlyItsOwnLeftoverTemporaries)
{
    const QString home = TestEnv::freshDir(QStringLiteral("sweep"));
    TestEnv::RunLock crashed(QStringLiteral("crashedrun"), false);
    TestEnv::RunLock live(QStringLiteral("liverun"), true);
    ASSERT_TRUE(crashed.ready() && live.ready());
    const QString temp = TempFolder::path();
    const QString foreign = home + QStringLiteral("/.notes.txt.tmp-1a2b");
    const QString gone = home + QStringLiteral("/.marlune.ini.marlune-tmp-crashedrun-x1");
    const QString goneInTemp = temp + QStringLiteral("/.member.txt.marlune-tmp-crashedrun-x2");
    const QString extracting = temp + QStringLiteral("/.member.txt.marlune-tmp-liverun-x3");
    const QString saving = home + QStringLiteral("/.marlune.ini.marlune-tmp-liverun-x4");
    // Members taken out of archives: a killed run's goes with its lock (old enough to
    // have told every copy of that run), a live run's stays.
    const QString killedMember = temp + QStringLiteral("/run-crashedrun/member.txt");
    const QString liveMember = temp + QStringLiteral("/run-liverun/member.txt");
    const QString crashedLock = TempFolder::instanceLockPath(QStringLiteral("crashedrun"));
    for (const QString &path : {foreign, gone, goneInTemp, extracting, saving, killedMember, liveMember}) {
        TestEnv::writeBytes(path, "a hidden copy");
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * 24 * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 8 * 24 * 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(crashedLock).constData(), longAgo, 0), 0);
    TMuExec block(keyOf(home));
    block.Open();
    QProcess *reader = start({}, home);
    ASSERT_TRUE(becomesRunningInstance(reader, block));
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_FALSE(QFile::exists(goneInTemp));
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QFile::exists(extracting));
    EXPECT_TRUE(QFile::exists(saving));
    EXPECT_FALSE(QFile::exists(killedMember));
    EXPECT_FALSE(QFile::exists(crashedLock));
    EXPECT_TRUE(QFile::exists(liveMember));
    EXPECT_TRUE(QFile::exists(TempFolder::instanceLockPath(QStringLiteral("liverun"))));
}

} // namespace
