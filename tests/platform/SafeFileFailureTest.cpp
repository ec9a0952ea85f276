// Why a save failed, each reason met for real: a read-only file, a read-only folder, a
// full disk, a folder that vanished; and an owner the saver may not give a new file is
// kept by writing into the file. Root may write anywhere and give files away, and a
// full disk needs a small file system: the test runs itself again in a private mount
// namespace (a 64 KiB tmpfs) without the powers that override modes and owners.
#include "platform/SafeFile.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kChildVariable[] = "MARLUNE_SAFEFILE_FAILURE_CHILD";

using SafeFile::TWriteFailure;

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// Fills the file system of dir until no byte is left.
void fill(const QString &dir)
{
    const int fd = ::open(bytesOf(dir + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);
}

struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
};

// Runs the current test in a child (with one more environment variable when given):
// its own mount namespace, no override of modes or owners; skipped where that cannot
// be had.
void runAsChild(const QString &extraName = {}, const QString &extraValue = {})
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system and dropped powers need root";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (unshare.isEmpty() || setpriv.isEmpty())
        GTEST_SKIP() << "unshare(1) or setpriv(1) is not installed";
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    if (!extraName.isEmpty())
        environment.insert(extraName, extraValue);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                          QStringLiteral("private"), setpriv, QStringLiteral("--bounding-set"),
                          QStringLiteral("-dac_override,-dac_read_search,-chown,-fowner"),
                          QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=%1.%2")
                              .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromUtf8(child.readAll());
    if (output.contains(QStringLiteral("unshare failed")) || output.contains(QStringLiteral("[  SKIPPED ]")))
        GTEST_SKIP() << "no private mount namespace here:\n" << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(SafeFileFailure, EachFailedSaveSaysWhy)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable)) {
        runAsChild();
        return;
    }
    const QString disk = TestEnv::freshDir(QStringLiteral("tmpfs"));
    if (::mount("tmpfs", bytesOf(disk).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    const Unmount unmount{bytesOf(disk)};

    const struct {
        const char *what;
        mode_t fileMode;
        mode_t folderMode;
        bool folderMissing;
        bool full;
        bool vanishes; // between the write and the commit
        TWriteFailure failure;
    } cases[] = {
        {"a read-only file", 0444, 0755, false, false, false, TWriteFailure::ReadOnlyFile},
        {"a read-only folder", 0644, 0555, false, false, false, TWriteFailure::ReadOnlyFolder},
        {"a folder missing from the start", 0644, 0755, true, false, false, TWriteFailure::Gone},
        {"a folder that vanished", 0644, 0755, false, false, true, TWriteFailure::Gone},
        {"a full disk", 0644, 0755, false, true, false, TWriteFailure::NoSpace},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = disk + QStringLiteral("/f%1").arg(++n);
        const QString path = folder + "/doc.txt";
        if (!c.folderMissing) {
            ASSERT_TRUE(QDir().mkpath(folder));
            TestEnv::writeBytes(path, "old text");
            ASSERT_EQ(::chmod(bytesOf(path).constData(), c.fileMode), 0);
            ASSERT_EQ(::chmod(bytesOf(folder).constData(), c.folderMode), 0);
        }
        if (c.full)
            fill(disk);
        SafeFile::Writer writer(path);
        bool saved = writer.open() && writer.write(QByteArray(8 * 1024, 'n'));
        if (saved && c.vanishes)
            QDir(folder).removeRecursively();
        saved = saved && writer.commit();
        EXPECT_FALSE(saved);
        EXPECT_EQ(writer.failure(), c.failure);
        if (!c.folderMissing && QFile::exists(path)) {
            EXPECT_EQ(TestEnv::readBytes(path), "old text");
        }
        ::chmod(bytesOf(folder).constData(), 0755);
        QFile::remove(disk + "/filler");
    }
}

// A file of another user that this one may write (through its group) cannot be
// replaced by a new file of the saver's: the text goes into the file itself, which
// keeps its owner, and no copy is left beside it.
TEST(SafeFileFailure, AnOwnerThatCannotBeGivenIsKept)
{
    const uid_t nobody = 65534;
    const QString given = qEnvironmentVariable("MARLUNE_SAFEFILE_OWNED");
    if (given.isEmpty()) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root gives a file to another user";
        // Made here: the child may not give a file away.
        const QString dir = TestEnv::freshDir(QStringLiteral("owned"));
        TestEnv::writeBytes(dir + "/owned.txt", "old text");
        ASSERT_EQ(::chown(bytesOf(dir + "/owned.txt").constData(), nobody, ::getegid()), 0);
        ASSERT_EQ(::chmod(bytesOf(dir + "/owned.txt").constData(), 0664), 0);
        runAsChild(QStringLiteral("MARLUNE_SAFEFILE_OWNED"), dir);
        return;
    }
    const QString dir = given;
    const QString path = dir + "/owned.txt";
    ASSERT_TRUE(SafeFile::writeWhole(path, QByteArray("the new text")));
    struct stat st {};
    ASSERT_EQ(::stat(bytesOf(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(TestEnv::readBytes(path), "the new text");
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"owned.txt"});
}

// A file with a second link takes the new text into itself, after a whole copy of its
// old text is made beside it: a disk without room for that copy fails the save as a
// full disk before a byte of the file changes, and leaves nothing beside it.
TEST(SafeFileFailure, NoRoomForACopyOfTheOldTextFailsBeforeTheFileChanges)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable)) {
        runAsChild();
        return;
    }
    const QString disk = TestEnv::freshDir(QStringLiteral("tmpfs"));
    if (::mount("tmpfs", bytesOf(disk).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    const Unmount unmount{bytesOf(disk)};
    const QString path = disk + "/doc.txt";
    const QByteArray old(40 * 1024, 'o');
    TestEnv::writeBytes(path, old);
    ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(disk + "/link.txt").constData()), 0);

    SafeFile::Writer writer(path);
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write(QByteArray(8 * 1024, 'n')));
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.failure(), TWriteFailure::NoSpace);
    EXPECT_EQ(TestEnv::readBytes(path), old);
    EXPECT_EQ(TestEnv::readBytes(disk + "/link.txt"), old);
    EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"doc.txt", "link.txt"}));
}

} // namespace
