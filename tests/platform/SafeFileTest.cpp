#include "platform/SafeFile.h"
#include "platform/SharedMemory.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(SafeFile, WritesAndReplacesWholeFiles)
{
    const QString dir = TestEnv::freshDir();
    const QString path = dir + "/a.txt";
    ASSERT_TRUE(SafeFile::writeWhole(path, QByteArray("first version, longer")));
    ASSERT_TRUE(SafeFile::writeWhole(path, QByteArray("second")));
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("second"));
    ASSERT_TRUE(SafeFile::writeWhole(path, QByteArray()));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(entries(dir), QStringList{"a.txt"}); // no temporary file left
}

TEST(SafeFile, FailureLeavesTheOldFile)
{
    const QString dir = TestEnv::freshDir();
    const QString path = dir + "/keep.txt";
    TestEnv::writeBytes(path, "old");
    // A folder that cannot take the temporary file.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    const bool written = SafeFile::writeWhole(path, QByteArray("new"));
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_FALSE(written);
    }
    if (!written) {
        EXPECT_EQ(TestEnv::readBytes(path), QByteArray("old"));
    }

    EXPECT_FALSE(SafeFile::writeWhole(dir + "/missing/x.txt", QByteArray("x")));
    EXPECT_FALSE(SafeFile::writeWhole(dir, QByteArray("x"))); // a folder is no file
}

TEST(SafeFile, WritesWithExactPermissions)
{
    const QString path = TestEnv::freshDir() + "/secret";
    TestEnv::writeBytes(path, "old");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(SafeFile::writeWhole(path, QByteArray("new"), QFile::ReadOwner | QFile::WriteOwner));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others);
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("new"));
}

TEST(SafeFile, CopiesFilesOfAnySize)
{
    const QString dir = TestEnv::freshDir();
    QByteArray big(9 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    for (const QByteArray &bytes : {QByteArray(), QByteArray("small"), big}) {
        TestEnv::writeBytes(dir + "/src", bytes);
        ASSERT_TRUE(SafeFile::copyFile(dir + "/src", dir + "/dst"));
        EXPECT_EQ(TestEnv::readBytes(dir + "/dst"), bytes);
    }
    EXPECT_EQ(entries(dir), (QStringList{"dst", "src"}));
}

TEST(SafeFile, FailedCopyKeepsTheOldDestination)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/dst", "old destination");
    EXPECT_FALSE(SafeFile::copyFile(dir + "/missing", dir + "/dst"));
    EXPECT_FALSE(SafeFile::copyFile(dir, dir + "/dst")); // a folder cannot be read as a file
    EXPECT_EQ(TestEnv::readBytes(dir + "/dst"), QByteArray("old destination"));
    EXPECT_FALSE(SafeFile::copyFile(dir + "/dst", dir + "/no/such/folder/x"));
}

TEST(SafeFile, NewCopyTakesTheSourcePermissions)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/tool", "#!/bin/sh\n");
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                       QFile::WriteUser | QFile::ExeUser;
    QFile::setPermissions(dir + "/tool", perms);
    ASSERT_TRUE(SafeFile::copyFile(dir + "/tool", dir + "/copy"));
    EXPECT_TRUE(QFileInfo(dir + "/copy").permissions() & QFile::ExeOwner);
}

} // namespace

namespace {

TEST(SafeFile, WriterKeepsTheOldFileUntilItCommits)
{
    const QString dir = TestEnv::freshDir();
    const QString path = dir + "/doc.txt";
    TestEnv::writeBytes(path, "old");
    {
        SafeFile::Writer writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(QByteArray("new, not committed")));
        EXPECT_EQ(TestEnv::readBytes(path), QByteArray("old"));
    }
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("old"));
    EXPECT_EQ(entries(dir), QStringList{"doc.txt"});

    SafeFile::Writer writer(path, {.permissions = SafeFile::kOwnerOnly});
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write(QByteArray("ne")) && writer.write(QByteArray("w")));
    EXPECT_EQ(writer.written(), 3);
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("new"));
    EXPECT_EQ(entries(dir), QStringList{"doc.txt"});
    EXPECT_FALSE(writer.commit()); // once only
}

// A target reached through a link is written where the link points; the link stays.
TEST(SafeFile, WritesThroughALinkAtTheTargetItself)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/real.ini", "old");
    ASSERT_TRUE(QFile::link(dir + "/real.ini", dir + "/marlune.ini"));
    ASSERT_TRUE(SafeFile::writeWhole(dir + "/marlune.ini", QByteArray("new")));
    EXPECT_TRUE(QFileInfo(dir + "/marlune.ini").isSymLink());
    EXPECT_EQ(TestEnv::readBytes(dir + "/real.ini"), QByteArray("new"));
}

TEST(SafeFile, KeepsTheModeOfAnExistingFile)
{
    const QString path = TestEnv::freshDir() + "/tool";
    TestEnv::writeBytes(path, "old");
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                       QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup;
    QFile::setPermissions(path, perms);
    ASSERT_TRUE(SafeFile::writeWhole(path, QByteArray("new")));
    EXPECT_EQ(QFile::permissions(path), perms);
}

// What a save cut short left beside its target goes with the next save of that
// target, or with a sweep of the folder; what a running process writes stays.
TEST(SafeFile, LeftoverTemporariesOfSavesCutShortAreRemoved)
{
    const QString dir = TestEnv::freshDir();
    const qint64 pid = ::getpid();
    const QString own = QString::number(pid) + '-' + QString::number(SharedMemory::processStartTime(pid));
    const QString earlier =
        QString::number(pid) + '-' + QString::number(SharedMemory::processStartTime(pid) - 1);
    const auto plant = [&](const QString &name, bool dayOld = false) {
        TestEnv::writeBytes(dir + '/' + name, "a hidden copy of the document");
        if (dayOld) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * 24 * 3600, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(dir + '/' + name).constData(), times, 0);
        }
    };
    const QString mark = QStringLiteral(".marlune-tmp-");
    plant(".doc.txt" + mark + own + "-live1");            // this process: a live writer
    plant(".doc.txt" + mark + earlier + "-gone1");        // the id now names another process
    plant(".doc.txt" + mark + "999999999-12345-gone2");   // no such process
    plant(".doc.txt" + mark + "notours-1-2-3");           // not a temporary's name
    plant(".other.txt" + mark + "999999999-12345-gone3"); // another target's
    plant("doc.txt" + mark + "999999999-12345-visible");  // not hidden: not ours
    // Other programs' hidden copies, however old and however much they look like ours.
    plant(".doc.txt.tmp-k3j2h1", true);
    plant(".doc.txt.tmp-999999999-12345-gone4", true);
    plant(".notes.txt.tmp-1a2b", true);
    ASSERT_TRUE(SafeFile::writeWhole(dir + "/doc.txt", QByteArray("saved")));
    const QStringList kept{".doc.txt" + mark + own + "-live1",
                           ".doc.txt" + mark + "notours-1-2-3",
                           ".doc.txt.tmp-999999999-12345-gone4",
                           ".doc.txt.tmp-k3j2h1",
                           ".notes.txt.tmp-1a2b",
                           ".other.txt" + mark + "999999999-12345-gone3",
                           "doc.txt",
                           "doc.txt" + mark + "999999999-12345-visible"};
    EXPECT_EQ(entries(dir), kept);

    EXPECT_EQ(SafeFile::removeLeftoverTemporaries(dir), 1);
    QStringList swept = kept;
    swept.removeAll(".other.txt" + mark + "999999999-12345-gone3");
    EXPECT_EQ(entries(dir), swept);

    // A writer's own temporary file names this process, and so survives another
    // writer's sweep while it is open.
    SafeFile::Writer writer(dir + "/doc.txt");
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write("new"));
    EXPECT_EQ(SafeFile::removeLeftoverTemporaries(dir), 0);
    ASSERT_TRUE(SafeFile::writeWhole(dir + "/doc.txt", QByteArray("other")));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(TestEnv::readBytes(dir + "/doc.txt"), "new");
}

} // namespace
