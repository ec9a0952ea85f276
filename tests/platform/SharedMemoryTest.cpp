/*
 * Exercises SharedMemory against the POSIX shared memory names it builds: how a kind and a key
 * become one name, how holders in one process share a block and finally remove it, and which
 * blocks open refuses or starts over. The helpers reach the same names through shm_open with
 * SharedMemory::systemName. That lets a test plant a block the way another process would leave it,
 * and check from outside whether a name still exists. Every test takes a fresh random key, so
 * tests and parallel runs never meet on one name.
 */
#include "platform/SharedMemory.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used both for planted blocks and for opens, so the size check passes unless a test picks a
// smaller block on purpose.
constexpr std::size_t kSize = 64 * 1024;
const QByteArrayView kKind = "test";

QString uniqueKey()
{
    // A new UUID on each call keeps every test's block name apart from other tests and from
    // concurrent runs.
    return QStringLiteral("key-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool nameExists(const QString &key)
{
    // Opens without O_CREAT, so it only tells whether the name is still linked and never makes
    // one.
    const int fd = ::shm_open(SharedMemory::systemName(kKind, key).constData(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A block as a crashed process leaves it: named, filled, held by nobody.
void leaveBlockBehind(const QString &key, mode_t mode, const char *content)
{
    const QByteArray name = SharedMemory::systemName(kKind, key);
    // O_EXCL makes the assertion fail on a name that already exists instead of reusing that block.
    const int fd = ::shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0);
    // The umask cuts the mode given to shm_open; fchmod sets exactly the mode asked, such as 0644
    // for the test of loose permissions.
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    // The text lands at offset 0, which is where the test of a block that starts over looks for
    // zeros.
    ASSERT_EQ(::write(fd, content, std::strlen(content)), static_cast<ssize_t>(std::strlen(content)));
    ::close(fd);
}

// Clears names that open refused and so left in place; a failing unlink is ignored.
void removeName(const QString &key)
{
    ::shm_unlink(SharedMemory::systemName(kKind, key).constData());
}

TEST(SharedMemory, NameCarriesUserProgramAndKindAndStaysOneLevel)
{
    // The expected name keeps '$' and escapes '/', '.' and '\\' as %2F, %2E and %5C; the accented
    // letter becomes its two UTF-8 bytes, each escaped.
    const QByteArray name = SharedMemory::systemName("exec", QStringLiteral("a$b/c.d\\\u00e9"));
    EXPECT_EQ(name, "/marlune." + QByteArray::number(::geteuid()) + ".exec.a$b%2Fc%2Ed%5C%C3%A9");
    // The leading slash is the only one, so the name stays a single path level.
    EXPECT_EQ(name.count('/'), 1);

    const QString longKey = QString(300, QLatin1Char('x'));
    const QByteArray a = SharedMemory::systemName("exec", longKey + QLatin1Char('1'));
    const QByteArray b = SharedMemory::systemName("exec", longKey + QLatin1Char('2'));
    // The two keys differ only past the cut, yet the names still differ, and '~' marks where the
    // cut was made.
    EXPECT_LE(a.size(), 256);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.contains('~'));

    // A cut never splits an escape.
    const QByteArray escaped = SharedMemory::systemName("exec", QString(200, QLatin1Char('.')));
    const qsizetype tilde = escaped.indexOf('~');
    ASSERT_GT(tilde, 0);
    EXPECT_TRUE(escaped.left(tilde).endsWith("%2E"));
}

TEST(SharedMemory, HoldersShareOneBlockAndTheLastRemovesIt)
{
    const QString key = uniqueKey();
    SharedMemory first;
    ASSERT_TRUE(first.open(kKind, key, kSize)) << first.errorString().toStdString();
    // Six bytes copy the terminator too, so the later string reads stop inside the block.
    std::memcpy(first.data(), "hello", 6);

    struct stat st {};
    const int fd = ::shm_open(SharedMemory::systemName(kKind, key).constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    // Masking with 0777 drops the file-type bits that fstat also reports in st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    SharedMemory second;
    ASSERT_TRUE(second.open(kKind, key, kSize, SharedMemory::Mode::AttachExisting));
    EXPECT_STREQ(static_cast<const char *>(second.data()), "hello");

    // The name outlives the first holder while the second still has the block; closing the last
    // holder unlinks it.
    first.close();
    EXPECT_TRUE(nameExists(key));
    EXPECT_STREQ(static_cast<const char *>(second.data()), "hello");
    second.close();
    EXPECT_FALSE(nameExists(key));
}

TEST(SharedMemory, BlockLeftBehindStartsOverEmpty)
{
    const QString key = uniqueKey();
    // The planted block has the right owner, mode and size, so only its being held by nobody
    // decides how open treats it.
    leaveBlockBehind(key, 0600, "stale text");
    SharedMemory block;
    ASSERT_TRUE(block.open(kKind, key, kSize)) << block.errorString().toStdString();
    const auto *bytes = static_cast<const unsigned char *>(block.data());
    // Sixteen bytes cover the ten of the stale text.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0u) << i;
}

TEST(SharedMemory, AttachingFindsNoBlockThatNobodyHolds)
{
    const QString key = uniqueKey();
    SharedMemory block;
    EXPECT_FALSE(block.open(kKind, key, kSize, SharedMemory::Mode::AttachExisting));
    EXPECT_FALSE(block.isOpen());

    // This time a block is planted under the name; after the refused attach that name is gone as
    // well.
    leaveBlockBehind(key, 0600, "stale");
    EXPECT_FALSE(block.open(kKind, key, kSize, SharedMemory::Mode::AttachExisting));
    EXPECT_FALSE(nameExists(key));
}

TEST(SharedMemory, RefusesBlocksOpenToOthers)
{
    const QString key = uniqueKey();
    leaveBlockBehind(key, 0644, "planted");
    SharedMemory block;
    EXPECT_FALSE(block.open(kKind, key, kSize));
    // A refusal carries a reason in errorString.
    EXPECT_FALSE(block.errorString().isEmpty());
    removeName(key);
}

TEST(SharedMemory, RefusesBlocksOfAnotherUser)
{
    // Handing a block to another uid with fchown needs root; every other user skips.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a block of another user needs root";
    const QString key = uniqueKey();
    leaveBlockBehind(key, 0600, "planted");
    const int fd = ::shm_open(SharedMemory::systemName(kKind, key).constData(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    ::close(fd);
    SharedMemory block;
    EXPECT_FALSE(block.open(kKind, key, kSize));
    removeName(key);
}

TEST(SharedMemory, RefusesABlockSmallerThanAsked)
{
    const QString key = uniqueKey();
    SharedMemory small;
    ASSERT_TRUE(small.open(kKind, key, 4096));
    SharedMemory big;
    // A second holder that asks for more than the block holds is refused, while one that asks for
    // the same size shares it.
    EXPECT_FALSE(big.open(kKind, key, kSize));
    SharedMemory same;
    EXPECT_TRUE(same.open(kKind, key, 4096));
}

TEST(SharedMemory, ProcessLiveness)
{
    EXPECT_TRUE(SharedMemory::isProcessAlive(QCoreApplication::applicationPid()));
    EXPECT_FALSE(SharedMemory::isProcessAlive(0));
    EXPECT_FALSE(SharedMemory::isProcessAlive(-1));
    // A value of 2^40 does not fit in a pid_t, so it cannot name a process.
    EXPECT_FALSE(SharedMemory::isProcessAlive(qint64(1) << 40));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    // Unreaped, the child is a zombie: gone for our purposes. Waits for it to end
    // while leaving it unreaped.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(SharedMemory::isProcessAlive(child));
    int status = 0;
    ::waitpid(child, &status, 0);
    // Once waitpid has reaped the child its pid names no process, and that must read as not alive
    // too.
    EXPECT_FALSE(SharedMemory::isProcessAlive(child));
}

} // namespace
