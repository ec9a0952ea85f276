/*
 * Tests the single-instance service. Named blocks keyed by base name and program folder record the
 * running process and hold the handed-over file path. Each instance also has a local socket in a
 * private runtime folder, and a second start writes its absolute path into the File block and
 * sends one line to that socket. The running instance then posts UM_OPENFILE to the receiver set
 * with Instance_SetReceiver. Each test creates the instance under a unique base and frees it
 * afterwards, and HandOverProcessTest runs a copy of the built program as the second process.
 */
#include "services/Instance.h"
#include "core/Muexec.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFolder.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using AppTest::MessageLog;

// This is the id of the test process itself, which is also the running instance once
// Instance_Start has been called.
int ownPid()
{
    return static_cast<int>(::getpid());
}

// The id of a process that has ended.
int deadPid()
{
    // The id is read while /bin/true runs and returned after it has ended.
    QProcess child;
    child.start(QStringLiteral("/bin/true"), {});
    child.waitForStarted();
    const auto pid = static_cast<int>(child.processId());
    child.waitForFinished();
    return pid;
}

bool pathExists(const QString &path)
{
    // lstat does not follow links, so a socket file or a dangling link counts as present.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A socket file left behind, as a crashed instance leaves it.
void leaveSocketFile(const QString &path)
{
    // Binding a Unix socket creates its file. Closing without unlinking leaves the file behind
    // with nothing listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path must be shorter than sun_path so that the zeroed address still ends it with a zero
    // byte.
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

class InstanceTest : public ::testing::Test {
protected:
    // A unique base per test keeps blocks and sockets apart from other tests and other runs.
    void SetUp() override
    {
        base = AppTest::uniqueBaseName("in");
        // The key is computed the way the instance names its blocks, so the tests can open them
        // directly through TMuExec.
        key = Instance_Key(base, ProgramFolder::folder());
        Instance_Create(base);
        Instance_SetReceiver(&log);
    }
    void TearDown() override
    {
        // The receiver is detached before Free, so nothing is posted to the log while the instance
        // closes.
        Instance_SetReceiver(nullptr);
        Instance_Free();
    }

    // Sends one line to this process's own socket; the answer, or an empty text.
    QByteArray sendLine(const QByteArray &line)
    {
        // The server name depends on the process id, so this reaches the instance running in this
        // very process.
        QLocalSocket socket;
        socket.connectToServer(Instance_ServerName(ownPid()));
        if (!socket.waitForConnected(20000))
            return "(no connection)";
        socket.write(line);
        socket.flush();
        QByteArray answer;
        // The wait ends once a full line has arrived or the instance has hung up. A rejected line
        // therefore gives an empty answer.
        AppTest::waitFor([&] {
            answer += socket.readAll();
            return answer.endsWith('\n') || socket.state() == QLocalSocket::UnconnectedState;
        });
        return answer + socket.readAll();
    }

    QString base;
    QString key; // the blocks' and socket's name for base in this test's program folder
    MessageLog log;
};

TEST_F(InstanceTest, BlocksAreNamedAfterTheKeyAndKeptApart)
{
    // Before any process is recorded, each open call returns 0.
    EXPECT_EQ(Instance_Name(), key);
    EXPECT_EQ(Instance_OpenMain(), 0);
    EXPECT_EQ(Instance_OpenFile(), 0);
    EXPECT_EQ(Instance_OpenLock(), 0);
    // SaveHandle writes the id as text into the main block, so TMuExec reads 4242 back and
    // Instance_Read gives "4242".
    ASSERT_TRUE(Instance_SaveHandle(4242));
    ASSERT_TRUE(Instance_SaveFile(QStringLiteral("/책/a.txt")));

    TMuExec main(key);
    // The file block's name is the key followed by "_File".
    TMuExec file(key + QStringLiteral("_File"));
    EXPECT_EQ(main.Open(), 4242);
    QString text;
    ASSERT_TRUE(file.Open() == 0 && file.Read(text));
    EXPECT_EQ(text, QStringLiteral("/책/a.txt"));
    ASSERT_TRUE(Instance_Read(text, TInstanceBlock::Main));
    EXPECT_EQ(text, QStringLiteral("4242"));

    // After Free the name is empty, reads and writes fail, and OpenMain returns 0.
    Instance_Free();
    EXPECT_EQ(Instance_Name(), QString());
    EXPECT_FALSE(Instance_Read(text, TInstanceBlock::Main));
    EXPECT_FALSE(Instance_SaveFile(QStringLiteral("/x")));
    EXPECT_EQ(Instance_OpenMain(), 0);
}

TEST_F(InstanceTest, HandedOverPathIsTakenOnlyWhenItFitsTheBuffer)
{
    Instance_OpenFile();
    // Paths shorter than kHandOverUnits are read back unchanged. At the limit or beyond, SaveFile
    // still succeeds, but ReadFile returns false and leaves the output empty. An empty text counts
    // as taken.
    const struct {
        int length;
        bool taken;
    } cases[] = {{0, true}, {1, true}, {kHandOverUnits - 1, true}, {kHandOverUnits, false}, {40000, false}};
    for (const auto &c : cases) {
        // The path is a slash followed by a's, exactly c.length units in all.
        const QString text =
            c.length ? QLatin1Char('/') + QString(c.length - 1, QLatin1Char('a')) : QString();
        ASSERT_TRUE(Instance_SaveFile(text));
        // The output starts as "old" so the checks show that a failed read clears it.
        QString out = QStringLiteral("old");
        EXPECT_EQ(Instance_ReadFile(out), c.taken) << c.length;
        EXPECT_EQ(out, c.taken ? text : QString()) << c.length;
    }
}

TEST(InstanceKey, OneProgramFolderHasOneKeyAndTwoFoldersTwo)
{
    // A trailing slash, a ".." step and a link to the same folder all give the same key. Another
    // folder, a missing folder or another base name gives a different one.
    const QString root = TestEnv::freshDir(QStringLiteral("key"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a")) && QDir().mkpath(root + QStringLiteral("/b")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/link")));
    // A key begins with the base name and a hyphen.
    const QString a = Instance_Key(QStringLiteral("marlune"), root + QStringLiteral("/a"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("marlune-")));
    const struct {
        QString base;
        QString folder;
        bool same;
    } cases[] = {
        {QStringLiteral("marlune"), root + QStringLiteral("/a/"), true},
        {QStringLiteral("marlune"), root + QStringLiteral("/b/../a"), true},
        {QStringLiteral("marlune"), root + QStringLiteral("/link"), true},
        {QStringLiteral("marlune"), root + QStringLiteral("/b"), false},
        {QStringLiteral("marlune"), root + QStringLiteral("/missing"), false},
        {QStringLiteral("other"), root + QStringLiteral("/a"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Instance_Key(c.base, c.folder) == a, c.same) << c.folder.toStdString();
    // A folder not there yet still gets a key of its own, the same each time.
    EXPECT_EQ(Instance_Key(QStringLiteral("marlune"), root + QStringLiteral("/missing")),
              Instance_Key(QStringLiteral("marlune"), root + QStringLiteral("/missing/")));
}

TEST(InstancePath, RelativeArgumentsAreJoinedToTheCurrentFolder)
{
    // A relative argument is joined to the current folder without cleaning up "..". An absolute
    // argument stays as it is, and an empty one stays empty.
    const QString here = QDir::currentPath();
    const struct {
        QString argument;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("/abs/a.txt"), QStringLiteral("/abs/a.txt")},
        {QStringLiteral("a.txt"), here + QStringLiteral("/a.txt")},
        {QStringLiteral("sub/b c.txt"), here + QStringLiteral("/sub/b c.txt")},
        {QStringLiteral("../책.txt"), here + QStringLiteral("/../책.txt")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Instance_AbsolutePath(c.argument), c.expected) << c.argument.toStdString();
}

TEST_F(InstanceTest, SocketIsUserOnlyInAPrivateFolderAndNamedAfterKeyUserAndProcess)
{
    // The name is the runtime folder, then the lower-cased key, the effective user id and the
    // process id, joined by dots.
    const QString path = Instance_ServerName(1234);
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/')));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/%1.%2.1234").arg(key.toLower()).arg(::geteuid())));

    ASSERT_TRUE(Instance_Listen());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(Instance_ServerName(ownPid())).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The socket file carries no group or other permission bits.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // Free removes this process's socket file.
    Instance_Free();
    EXPECT_FALSE(pathExists(Instance_ServerName(ownPid())));
}

TEST_F(InstanceTest, SocketFolderFallsBackToThePrivateTemporaryFolder)
{
    // The runtime folder is used only when it is absolute, exists, is a real folder rather than a
    // link, and others cannot write to it. In every other case the private temporary folder is
    // used.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString open = TestEnv::freshDir(QStringLiteral("open"));
    // These bits give others write access, which rules the folder out.
    QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString link = TestEnv::root() + QStringLiteral("/runtime-link");
    QFile::link(QString::fromLocal8Bit(runtime), link);
    const struct {
        QString value;
        bool used;
    } cases[] = {
        {QString::fromLocal8Bit(runtime), true},
        {QString(), false},
        {QStringLiteral("relative/run"), false},
        {open, false}, // others may write there
        {link, false}, // a link, not the folder itself
        {QStringLiteral("/nonexistent/run"), false},
    };
    for (const auto &c : cases) {
        qputenv("XDG_RUNTIME_DIR", c.value.toLocal8Bit());
        const QString folder = c.used ? c.value : TempFolder::path();
        // section(..., 0, -2) drops the last part of the name, leaving the folder.
        EXPECT_EQ(Instance_ServerName(7).section(QLatin1Char('/'), 0, -2), folder) << c.value.toStdString();
    }
    // The real value is restored so the tests that follow see the original runtime folder.
    qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST_F(InstanceTest, HandOverTrustsNoProcessButALiveInstanceOfItsOwnSocket)
{
    // After every refused hand-over, the File block must still hold "/before" and no message may
    // have reached the log.
    Instance_OpenFile();
    ASSERT_TRUE(Instance_SaveFile(QStringLiteral("/before")));

    QProcess sleeper;
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const int live = static_cast<int>(sleeper.processId());

    // An id of zero, a negative id, this process's own id and an ended process are refused.
    EXPECT_FALSE(Instance_HandOver(0, QStringLiteral("/a")));
    EXPECT_FALSE(Instance_HandOver(-5, QStringLiteral("/a")));
    EXPECT_FALSE(Instance_HandOver(ownPid(), QStringLiteral("/a")));
    EXPECT_FALSE(Instance_HandOver(deadPid(), QStringLiteral("/a")));
    // Alive, but nobody listens for it.
    EXPECT_FALSE(Instance_HandOver(live, QStringLiteral("/a")));
    {
        // Someone else listens under that process's name.
        QLocalServer impostor;
        // The listener belongs to this process, not to the sleeper whose name it uses, and the
        // hand-over is still refused.
        ASSERT_TRUE(impostor.listen(Instance_ServerName(live)));
        EXPECT_FALSE(Instance_HandOver(live, QStringLiteral("/a")));
    }
    sleeper.kill();
    sleeper.waitForFinished();

    QString text;
    ASSERT_TRUE(Instance_Read(text, TInstanceBlock::File));
    EXPECT_EQ(text, QStringLiteral("/before"));
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST_F(InstanceTest, StaleBlockOfACrashedInstanceIsIgnoredAndItsSocketRemoved)
{
    // The block records an ended process and its socket file is left behind. Start must ignore the
    // record, take over, and delete the old socket file.
    const int stale = deadPid();
    // This process keeps the block alive, as a live helper process would.
    ASSERT_EQ(Instance_OpenMain(), 0);
    ASSERT_TRUE(Instance_SaveHandle(stale));
    leaveSocketFile(Instance_ServerName(stale));
    ASSERT_TRUE(pathExists(Instance_ServerName(stale)));

    // Start returns false when this process goes on as the instance rather than handing over.
    EXPECT_FALSE(Instance_Start({QStringLiteral("a.txt")}, true));
    EXPECT_TRUE(Instance_IsListening());
    EXPECT_EQ(Instance_OpenMain(), ownPid());
    EXPECT_FALSE(pathExists(Instance_ServerName(stale)));
}

// A process of this user that runs for the length of a test.
class Sleeper {
public:
    // Waiting for the start ensures pid() returns a valid id.
    Sleeper()
    {
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        process.waitForStarted();
    }
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
    int pid() const { return static_cast<int>(process.processId()); }

private:
    QProcess process;
};

TEST_F(InstanceTest, RecordOfALiveInstanceThatDoesNotAnswerIsLeftAlone)
{
    Sleeper silent;
    ASSERT_GT(silent.pid(), 0);
    // A full record is the id, the process start stamp and the socket path, on separate lines,
    // while a bare id is the older form. A missing stamp or a matching one keeps the record. A
    // stamp one greater means the id now belongs to another process, so this process takes over.
    const struct {
        const char *what;
        quint64 started;
        bool kept;
    } cases[] = {
        {"the recorded process", TMuExec::ProcessStamp(silent.pid()), true},
        {"an older record without a start time", 0, true},
        // The id came back to another process: the instance itself is gone.
        {"a later process with the same id", TMuExec::ProcessStamp(silent.pid()) + 1, false},
    };
    for (const auto &c : cases) {
        // Every case starts over with a recreated instance and a reopened main block.
        Instance_Create(base);
        Instance_OpenMain();
        // The socket path points where nobody listens, so the hand-over fails. A record that is
        // kept is nevertheless left in place.
        const QString record = QStringLiteral("%1\n%2\n%3")
                                   .arg(silent.pid())
                                   .arg(c.started)
                                   .arg(TestEnv::root() + QStringLiteral("/nobody-listens"));
        ASSERT_TRUE(Instance_Save(c.started ? record : QString::number(silent.pid())));

        EXPECT_FALSE(Instance_Start({QStringLiteral("/a.txt")}, true)) << c.what;
        QString text;
        ASSERT_TRUE(Instance_Read(text, TInstanceBlock::Main));
        // When a record is kept, Start does not listen and the main block still names the sleeper.
        // Otherwise this process records itself and listens.
        EXPECT_EQ(text == record || text == QString::number(silent.pid()), c.kept) << c.what;
        EXPECT_EQ(Instance_IsListening(), !c.kept) << c.what;
        EXPECT_EQ(Instance_OpenMain(), c.kept ? silent.pid() : ownPid()) << c.what;
    }
}

TEST_F(InstanceTest, RecordNamesThisProcessItsStartAndItsSocket)
{
    ASSERT_FALSE(Instance_Start({}, true));
    TInstanceRecord record;
    ASSERT_TRUE(Instance_ReadRecord(record));
    EXPECT_EQ(record.pid, ownPid());
    EXPECT_EQ(record.started, TMuExec::ProcessStamp(ownPid()));
    EXPECT_NE(record.started, 0u);
    EXPECT_EQ(record.server, Instance_ServerName(ownPid()));
    EXPECT_TRUE(Instance_RecordIsAlive(record));
}

TEST_F(InstanceTest, RunningInstanceTakesOnlyTheHandOverMessage)
{
    // Start without files records this process and begins listening.
    ASSERT_FALSE(Instance_Start({}, true));
    ASSERT_EQ(Instance_OpenMain(), ownPid());

    // A line is taken only when it is 1350, then 0 or 1, then a third number, with surrounding
    // spaces and a CR allowed. The second number becomes wParam. Any other first number, a second
    // number of 2, two fields, plain text or 200 bytes without a newline are refused with an empty
    // answer.
    const struct {
        QByteArray line;
        bool taken;
        int wParam;
    } cases[] = {
        {"1350 1 0\n", true, 1},  {"1350 0 0\n", true, 0},          {" 1350 1 7 \r\n", true, 1},
        {"1350 2 0\n", false, 0}, {"2029 0 0\n", false, 0},         {"2030 0 0\n", false, 0},
        {"1350 1\n", false, 0},   {"open /etc/passwd\n", false, 0}, {QByteArray(200, 'x'), false, 0},
    };
    for (const auto &c : cases) {
        log.entries.clear();
        // The instance posts a message it takes before it answers or hangs up.
        const QByteArray answer = sendLine(c.line);
        // Posted messages are delivered here, so the log is counted only after the instance has
        // handled the line.
        ASSERT_TRUE(AppTest::flushPosted());
        EXPECT_EQ(answer, c.taken ? QByteArray("1\n") : QByteArray()) << c.line.constData();
        ASSERT_EQ(log.entries.size(), c.taken ? 1 : 0) << c.line.constData();
        if (c.taken) {
            EXPECT_EQ(log.entries[0].message, UM_OPENFILE);
            EXPECT_EQ(log.entries[0].wParam, c.wParam);
        }
    }
}

TEST_F(InstanceTest, WithoutRunOnceEveryStartRunsAndTakesTheMainBlock)
{
    // A running instance that would take the hand-over.
    ASSERT_FALSE(Instance_Start({}, true));
    ASSERT_EQ(Instance_OpenMain(), ownPid());
    // The record is overwritten with an ended process's id before starting again.
    ASSERT_TRUE(Instance_SaveHandle(deadPid()));
    // Without run-once, Start never hands over and writes this process's id into the main block
    // again.
    EXPECT_FALSE(Instance_Start({QStringLiteral("/x.txt")}, false));
    EXPECT_EQ(Instance_OpenMain(), ownPid());
}

// Two real processes: this one runs, a copy of the program is the second start.
class HandOverProcessTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        // The copy carries the base name, so it computes the same key as this test.
        program = AppTest::programCopy(base);
        ASSERT_FALSE(program.isEmpty()) << "the program is not built";
        // This process becomes the running instance that the copy will find.
        ASSERT_FALSE(Instance_Start({}, true));
    }

    QString program;
};

TEST_F(HandOverProcessTest, SecondStartHandsItsFirstFileOverAbsoluteAndEnds)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("cwd"));
    // The copy runs in a fresh folder with two relative files. It must exit with 0 after handing
    // over only the first, joined to that folder.
    EXPECT_EQ(
        AppTest::runProgram(program, {QStringLiteral("docs/a b.txt"), QStringLiteral("second.txt")}, folder),
        0);
    ASSERT_TRUE(AppTest::waitFor([&] { return !log.entries.isEmpty(); }));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].message, UM_OPENFILE);
    // wParam is 1 when a file came with the start.
    EXPECT_EQ(log.entries[0].wParam, 1);
    QString file;
    ASSERT_TRUE(Instance_ReadFile(file));
    EXPECT_EQ(file, folder + QStringLiteral("/docs/a b.txt"));
    // This process still runs the show.
    EXPECT_EQ(Instance_OpenMain(), ownPid());
}

// Two desktop logins of one user share the blocks but not the runtime folder:
// a start in either reaches the instance at the socket path the block records.
TEST_F(HandOverProcessTest, StartsInAnotherLoginReachTheRecordedSocket)
{
    // The second login's runtime folder is fresh and private to its owner.
    const QByteArray firstLogin = qgetenv("XDG_RUNTIME_DIR");
    const QString secondLogin = TestEnv::freshDir(QStringLiteral("login2"));
    ASSERT_TRUE(QFile::setPermissions(secondLogin, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner));
    const struct {
        QByteArray runtime;
        QString file;
    } starts[] = {
        {QFile::encodeName(secondLogin), QStringLiteral("/second/login.txt")},
        {firstLogin, QStringLiteral("/first/login.txt")},
        {QFile::encodeName(secondLogin), QStringLiteral("/second/again.txt")},
    };
    // The starts alternate between the two logins, and each must find the socket path that the
    // main block records.
    for (const auto &start : starts) {
        log.entries.clear();
        // The variable is set only for the child and restored at once, so this process keeps its
        // own socket folder.
        qputenv("XDG_RUNTIME_DIR", start.runtime);
        const int code = AppTest::runProgram(program, {start.file});
        qputenv("XDG_RUNTIME_DIR", firstLogin);
        ASSERT_EQ(code, 0) << start.file.toStdString();
        ASSERT_TRUE(AppTest::waitFor([&] { return !log.entries.isEmpty(); }));
        QString file;
        ASSERT_TRUE(Instance_ReadFile(file));
        EXPECT_EQ(file, start.file);
        EXPECT_EQ(Instance_OpenMain(), ownPid());
    }
    // The second login's folder never got a socket.
    EXPECT_TRUE(QDir(secondLogin).isEmpty());
}

TEST_F(HandOverProcessTest, SecondStartWithoutFileOnlyBringsTheRunningOneForward)
{
    // A start without a file sends wParam 0 and leaves the earlier path in the File block
    // untouched.
    Instance_OpenFile();
    Instance_SaveFile(QStringLiteral("/earlier.txt"));
    EXPECT_EQ(AppTest::runProgram(program, {}), 0);
    ASSERT_TRUE(AppTest::waitFor([&] { return !log.entries.isEmpty(); }));
    EXPECT_EQ(log.entries[0].wParam, 0);
    QString file;
    ASSERT_TRUE(Instance_ReadFile(file));
    EXPECT_EQ(file, QStringLiteral("/earlier.txt"));
}

} // namespace
