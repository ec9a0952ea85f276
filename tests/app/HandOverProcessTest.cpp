// The program as the running instance, started for real: later starts hand
// over to it, and a killed one leaves nothing that a new start trusts.
#include "core/MuConfig.h"
#include "core/Muexec.h"
#include "platform/ProgramFolder.h"
#include "services/Instance.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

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
        mainBlock = std::make_unique<TMuExec>(base);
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

    QProcess *start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        process->waitForStarted();
        running.push_back(std::move(process));
        return running.back().get();
    }

    // Waits until the main block names the process as the running instance.
    bool becomesRunningInstance(QProcess *process)
    {
        const int pid = static_cast<int>(process->processId());
        return AppTest::waitFor([&] { return mainBlock->Read() == pid; }, 30000) &&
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
    TMuExec fileBlock(base + QStringLiteral("_File"));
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

} // namespace
