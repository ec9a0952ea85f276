/*
 * Tests TMuExec, a named shared-memory block holding one text that can also be read as a leading
 * integer, and TMuOneExec, a marker that exists while some holder has it. Names are folded to
 * lower case, with slashes and backslashes turned into $. Behaviour across processes is checked by
 * running this same binary again, with gtest flags that select one disabled MuExecChild test and
 * the block name passed in an environment variable. That child either answers through the blocks
 * or exits abruptly, leaving behind a block that carries its process id.
 */
#include "core/Muexec.h"
#include "core/Muoneexec.h"
#include "platform/SharedMemory.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The other process of the two-process tests: this same binary, running one
// test that is disabled in ordinary runs.
const char *const kChildBlockVar = "MARLUNE_TEST_EXEC_BLOCK";

QString uniqueName(const char *hint)
{
    // A fresh UUID keeps tests and runs from meeting each other's blocks, and the slash and
    // backslash exercise the name rule.
    return QStringLiteral("Test/%1\\%2")
        .arg(QLatin1String(hint), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Returns the child's exit code, which is 0 when the selected test did not fail. It returns -1 if
// the child runs past 60 s and -2 if it crashed.
int runChild(const char *test, const QString &block)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildBlockVar), block);
    child.setProcessEnvironment(env);
    // The child's output goes to this process's output, so its failures show.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=MuExecChild.%1").arg(QLatin1String(test))});
    if (!child.waitForFinished(60000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
}

// Mixes non-Latin characters, an accented letter and a surrogate pair, so the round trips check
// more than ASCII.
const QString kGreeting = QStringLiteral("D:/책/小説 \u00e9\U0001F600.txt");

TEST(MuExec, NameRule)
{
    EXPECT_EQ(TMuExec(QStringLiteral("A/B\\C")).Name(), QStringLiteral("a$b$c"));
    EXPECT_EQ(TMuExec::BlockName(QStringLiteral("C:\\Apps\\Reader")), QStringLiteral("c:$apps$reader"));
    EXPECT_EQ(TMuExec::BlockName(QStringLiteral("Marlune_File")), QStringLiteral("marlune_file"));
}

TEST(MuExec, NewBlockIsEmptyAndTextsGiveTheirLeadingNumber)
{
    TMuExec exec(uniqueName("values"));
    EXPECT_FALSE(exec.IsOpen());
    EXPECT_EQ(exec.Open(), 0);
    ASSERT_TRUE(exec.IsOpen());
    std::array<char16_t, 8> out;
    out.fill(u'#');
    // A freshly opened block reads as an empty text.
    EXPECT_TRUE(exec.Read(out.data(), int(out.size())));
    EXPECT_EQ(out[0], 0);

    // Read() takes the leading number. Leading blanks and a sign directly before the digits are
    // accepted; anything else gives 0. Values beyond 32 bits clamp to INT_MAX or INT_MIN.
    const struct {
        const char16_t *text;
        int value;
    } cases[] = {
        {u"12abc", 12},
        {u"abc", 0},
        {u"", 0},
        {u"  -42x", -42},
        {u"\t+7", 7},
        {u"- 3", 0},
        {u"4660", 4660},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(exec.Save(c.text));
        EXPECT_EQ(exec.Read(), c.value) << QString::fromUtf16(c.text).toStdString();
    }
    // Saving a number stores its decimal text.
    ASSERT_TRUE(exec.Save(-17));
    QString text;
    EXPECT_TRUE(exec.Read(text));
    EXPECT_EQ(text, QStringLiteral("-17"));
}

TEST(MuExec, ClosedBlockRefusesEverything)
{
    TMuExec exec(uniqueName("closed"));
    std::array<char16_t, 4> out{u'x', u'y', u'z', u'w'};
    // Without Open every read fails and still clears the caller's output.
    EXPECT_FALSE(exec.Read(out.data(), int(out.size())));
    EXPECT_EQ(out[0], 0);
    QString text = QStringLiteral("old");
    EXPECT_FALSE(exec.Read(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(exec.Read(), 0);
    EXPECT_FALSE(exec.Save(QStringLiteral("x")));
    EXPECT_FALSE(exec.Save(5));

    exec.Open();
    exec.Save(12);
    // On an existing block, Open returns the number already stored, 12.
    EXPECT_EQ(exec.Open(), 12);
    exec.Close();
    // After Close, Value() reports 0 and saves fail again.
    EXPECT_EQ(exec.Value(), 0);
    EXPECT_FALSE(exec.Save(QStringLiteral("x")));

    TMuExec unnamed{QString()};
    // An empty name gives no block at all.
    EXPECT_EQ(unnamed.Open(), 0);
    EXPECT_FALSE(unnamed.IsOpen());
}

TEST(MuExec, ReadStaysInsideTheCallersRoom)
{
    TMuExec exec(uniqueName("room"));
    exec.Open();
    ASSERT_TRUE(exec.Save(QStringLiteral("abcdef")));

    std::array<char16_t, 8> out;
    out.fill(u'#');
    // The room counts the terminator: 4 units hold abc and NUL, and out[4] stays untouched.
    EXPECT_TRUE(exec.Read(out.data(), 4));
    EXPECT_EQ(QString::fromUtf16(out.data()), QStringLiteral("abc"));
    EXPECT_EQ(out[4], u'#');

    // No room or no buffer fails; a room of 1 holds only the terminator.
    EXPECT_FALSE(exec.Read(out.data(), 0));
    EXPECT_FALSE(exec.Read(nullptr, 8));
    EXPECT_TRUE(exec.Read(out.data(), 1));
    EXPECT_EQ(out[0], 0);

    // A pair is never cut in half.
    ASSERT_TRUE(exec.Save(QStringLiteral("ab\U0001F600c")));
    out.fill(u'#');
    // With a room of 4, the pair's first half would be the third unit, so the read stops at ab
    // rather than split the pair. A room of 5 fits the whole pair.
    EXPECT_TRUE(exec.Read(out.data(), 4));
    EXPECT_EQ(QString::fromUtf16(out.data()), QStringLiteral("ab"));
    EXPECT_TRUE(exec.Read(out.data(), 5));
    EXPECT_EQ(QString::fromUtf16(out.data()), QStringLiteral("ab\U0001F600"));
}

TEST(MuExec, LongTextsAreCutToTheBlock)
{
    TMuExec exec(uniqueName("long"));
    exec.Open();
    ASSERT_TRUE(exec.Save(QString(500000, QLatin1Char('x'))));
    QString text;
    ASSERT_TRUE(exec.Read(text));
    // Longer texts are stored cut to MaxTextUnits.
    EXPECT_EQ(text.size(), TMuExec::MaxTextUnits);

    QString paired = QString(TMuExec::MaxTextUnits - 1, QLatin1Char('y')) + QStringLiteral("\U0001F600");
    ASSERT_TRUE(exec.Save(paired));
    ASSERT_TRUE(exec.Read(text));
    // MaxTextUnits - 1 letters plus a pair is one unit too many. The cut would fall inside the
    // pair, so the whole pair is dropped.
    EXPECT_EQ(text.size(), TMuExec::MaxTextUnits - 1);
}

TEST(MuExec, BlockWithoutTerminatorIsReadToItsEndOnly)
{
    // The raw view needs the folded block name. Passing that name to TMuExec as well leaves it
    // unchanged, since it is already lower case with no slashes.
    const QString name = TMuExec::BlockName(uniqueName("garbage"));
    TMuExec exec(name);
    exec.Open();
    SharedMemory raw;
    ASSERT_TRUE(raw.open("exec", name, TMuExec::BlockBytes));
    auto *units = static_cast<char16_t *>(raw.data());
    // Every unit of the block is filled, leaving no terminator anywhere.
    std::fill(units, units + TMuExec::BlockBytes / 2, u'7');

    QString text;
    // Reading stops at MaxTextUnits instead of running past the block.
    ASSERT_TRUE(exec.Read(text));
    EXPECT_EQ(text.size(), TMuExec::MaxTextUnits);
    // The text is all digits, so the value clamps to INT_MAX.
    EXPECT_EQ(exec.Read(), 2147483647);
    std::array<char16_t, 4> out;
    EXPECT_TRUE(exec.Read(out.data(), int(out.size())));
    EXPECT_EQ(QString::fromUtf16(out.data()), QStringLiteral("777"));
}

TEST(MuExec, TwoHoldersInOneProcessShareTheBlock)
{
    const QString name = uniqueName("shared");
    TMuExec first(name);
    TMuExec second(name);
    EXPECT_EQ(first.Open(), 0);
    ASSERT_TRUE(first.Save(4660));
    // A second holder of the same name sees the first holder's value in its Open return.
    EXPECT_EQ(second.Open(), 4660);
    ASSERT_TRUE(second.Save(kGreeting));
    QString text;
    ASSERT_TRUE(first.Read(text));
    EXPECT_EQ(text, kGreeting);
}

TEST(MuExec, TwoProcessesExchangeTexts)
{
    const QString name = uniqueName("exchange");
    TMuExec main(name);
    // The _File name gives a separate block beside the main one.
    TMuExec file(name + QStringLiteral("_File"));
    EXPECT_EQ(main.Open(), 0);
    EXPECT_EQ(file.Open(), 0);
    ASSERT_TRUE(main.Save(4660));
    ASSERT_TRUE(file.Save(kGreeting));

    // The child expects 4660 in the main block, answers through the file block and adds one to the
    // number.
    ASSERT_EQ(runChild("DISABLED_AnswerThroughTheFileBlock", name), 0);

    QString answer;
    ASSERT_TRUE(file.Read(answer));
    EXPECT_EQ(answer, QStringLiteral("got ") + kGreeting);
    EXPECT_EQ(main.Read(), 4661);
}

TEST(MuExec, BlockOfAnInstanceThatIsGoneIsNotTrusted)
{
    const QString name = uniqueName("gone");
    ASSERT_EQ(runChild("DISABLED_DieHoldingABlock", name), 0);
    // The child left its block behind, with its process id in it.
    const QByteArray systemName = SharedMemory::systemName("exec", TMuExec::BlockName(name));
    // The raw object is read directly, bypassing TMuExec, to confirm that the dead child's content
    // is still there.
    const int fd = ::shm_open(systemName.constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0) << "the child did not run";
    char16_t first = 0;
    EXPECT_EQ(::pread(fd, &first, sizeof first, 0), ssize_t(sizeof first));
    ::close(fd);
    EXPECT_NE(first, 0);

    TMuExec exec(name);
    // The stored process id is no longer live, so Open reports 0 and the text reads empty.
    EXPECT_EQ(exec.Open(), 0);
    QString text;
    ASSERT_TRUE(exec.Read(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(MuExec, LiveInstances)
{
    EXPECT_TRUE(TMuExec::IsLiveInstance(int(QCoreApplication::applicationPid())));
    // Zero and negative ids are never treated as live.
    EXPECT_FALSE(TMuExec::IsLiveInstance(0));
    EXPECT_FALSE(TMuExec::IsLiveInstance(-5));
    EXPECT_FALSE(TMuExec::IsLiveInstance(4660 * 100000));
}

TEST(MuOneExec, ExistsWhileSomeoneHoldsIt)
{
    const QString name = uniqueName("Marker");
    TMuOneExec first(name);
    TMuOneExec second(name);
    EXPECT_EQ(first.Name(), name.toLower());
    // Open only finds a marker that someone has created.
    EXPECT_FALSE(second.Open());
    EXPECT_TRUE(first.Create());
    EXPECT_TRUE(second.Open());
    EXPECT_TRUE(second.IsOpen());
    first.Close();
    second.Close();
    // Once every holder has closed, the marker is gone.
    EXPECT_FALSE(second.Open());
    EXPECT_TRUE(second.Create());
    // Create succeeds again on a marker this holder already has.
    EXPECT_TRUE(second.Create());
    EXPECT_FALSE(TMuOneExec(QString()).Create());
}

// ---- the other process --------------------------------------------------------------

QString childBlock()
{
    return qEnvironmentVariable(kChildBlockVar);
}

TEST(MuExecChild, DISABLED_AnswerThroughTheFileBlock)
{
    const QString name = childBlock();
    // Without the variable, this test was picked up by a plain run that includes disabled tests,
    // so it skips.
    if (name.isEmpty())
        GTEST_SKIP() << "runs only as the other process of MuExec.TwoProcessesExchangeTexts";
    TMuExec main(name);
    TMuExec file(name + QStringLiteral("_File"));
    ASSERT_EQ(main.Open(), 4660);
    file.Open();
    std::array<char16_t, 8192> buffer;
    ASSERT_TRUE(file.Read(buffer.data(), int(buffer.size())));
    const QString got = QString::fromUtf16(buffer.data());
    EXPECT_EQ(got, kGreeting);
    ASSERT_TRUE(file.Save(QStringLiteral("got ") + got));
    // The parent expects 4661, one more than the value seen at Open.
    ASSERT_TRUE(main.Save(main.Value() + 1));
}

TEST(MuExecChild, DISABLED_DieHoldingABlock)
{
    const QString name = childBlock();
    if (name.isEmpty())
        GTEST_SKIP() << "runs only as the other process of MuExec.BlockOfAnInstanceThatIsGoneIsNotTrusted";
    // Allocated and never deleted, so no destructor runs before the exit.
    auto *exec = new TMuExec(name);
    exec->Open();
    // The block holds this child's process id, which the parent later finds dead.
    exec->Save(int(QCoreApplication::applicationPid()));
    std::_Exit(0); // as a crash would: nothing closed, nothing cleaned up
}

} // namespace
