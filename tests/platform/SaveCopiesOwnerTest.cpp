// Whose are the two whole texts a copy into a file leaves beside it when the copy is cut
// short: the file's, to be named when it is opened and removed by its next save that ends,
// or another's, never to be named or removed for it.
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/FileBirth.h"
#include "tests/support/LoopDisk.h"
#include "tests/support/RunLock.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

using SafeFile::TCopyStep;
using SafeFile::TWriteFailure;

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

void linkTo(const QString &path, const QString &link)
{
    ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(link).constData()), 0) << link.toStdString();
}

// Saves into path, which has another hard link, and stops the copy into the file with
// another program's append after its first block: the file is torn, and the two copies
// it keeps (old text, new text) are returned by their names.
QStringList stoppedCopy(const QString &path, SafeFile::Options options = {})
{
    int blocks = 0;
    options.onCopyStep = [&](TCopyStep at) {
        if (at != TCopyStep::Copying || blocks++ != 0)
            return;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write("appended by another program\n");
    };
    SafeFile::Writer writer(path, options);
    EXPECT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("the new text\n"));
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.failure(), TWriteFailure::ChangedWhileCopying);
    return {QFileInfo(QFile::decodeName(writer.keptOldText())).fileName(),
            QFileInfo(QFile::decodeName(writer.keptNewText())).fileName()};
}

// A hard-linked file torn by a stopped copy, both its names removed, and a new file made
// under the same name on its inode number, with a second hard link of its own: the new
// file is born after the copies, so they are the removed file's, whatever the name says.
// Its open names none of them, and its save, a copy into it, leaves both.
TEST(SaveCopiesOwner, ANewFileOnAFreedNumberUnderTheSameNameIsNotToldOfTheRemovedFilesCopies)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("reborn"));
    const QString path = dir + "/doc.txt";
    TestEnv::writeBytes(path, "the old text\n");
    linkTo(path, dir + "/link.txt");
    const QByteArray key = TestEnv::fileKey(path);
    QStringList copies = stoppedCopy(path);
    ASSERT_EQ(copies.size(), 2);
    ASSERT_TRUE(TestEnv::waitUntilBornAfter(dir + '/' + copies[1]))
        << "the file system keeps when files were made";
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::remove(dir + "/link.txt"));

    QString reborn = TestEnv::makeFileOnKey(dir, key, QStringLiteral("doc.txt"));
    if (reborn.isEmpty()) {
        std::cout << "(the inode number did not come back: the copies take the new file's)\n";
        reborn = path;
        TestEnv::writeBytes(reborn, "made\n");
        for (QString &copy : copies) {
            const QString renamed = QString(copy).replace(QString::fromLatin1(key),
                                                          QString::fromLatin1(TestEnv::fileKey(reborn)));
            ASSERT_TRUE(QFile::rename(dir + '/' + copy, dir + '/' + renamed));
            copy = renamed;
        }
    }
    linkTo(reborn, dir + "/second.txt");

    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(reborn).any());
    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(dir + "/second.txt").any());
    ASSERT_TRUE(SafeFile::writeWhole(reborn, "the new file, saved\n"));
    EXPECT_EQ(TestEnv::readBytes(dir + "/second.txt"), "the new file, saved\n") << "copied into";
    for (const QString &copy : copies)
        EXPECT_TRUE(QFile::exists(dir + '/' + copy)) << copy.toStdString();
}

// The identity of the file system at path as a copy's key keeps it (statfs's f_fsid, in
// base 36); none where the file system gives none.
std::optional<QByteArray> diskIdentity(const QString &path)
{
    struct statfs disk {};
    if (::statfs(bytesOf(path).constData(), &disk) != 0)
        return std::nullopt;
    const quint64 id = quint64(uint32_t(disk.f_fsid.__val[0])) | quint64(uint32_t(disk.f_fsid.__val[1]))
                                                                     << 32;
    return id != 0 ? std::optional<QByteArray>(QByteArray::number(id, 36)) : std::nullopt;
}

std::optional<dev_t> deviceOf(const QString &path)
{
    struct stat st {};
    return ::stat(bytesOf(path).constData(), &st) == 0 ? std::optional<dev_t>(st.st_dev) : std::nullopt;
}

// Copies keyed with the file's inode under another device number are the file's only
// when the key's file system identity is the one the file is on (its disk came back under
// a new number); a key with another identity, or none, is another disk's. And a key with
// the file's own device number but another identity is another disk that had the number.
TEST(SaveCopiesOwner, ACopyUnderAnotherDeviceNumberIsTheFilesOnlyByItsDisksOwnIdentity)
{
    const QString endedRun = QStringLiteral("endedrun");
    const TestEnv::RunLock ended(endedRun, false);
    ASSERT_TRUE(ended.ready());
    const QString probe = TestEnv::freshDir(QStringLiteral("probe"));
    const std::optional<QByteArray> identity = diskIdentity(probe);
    if (!identity)
        GTEST_SKIP() << "the file system here tells no identity of its own";
    const QByteArray otherIdentity = QByteArray::number(identity->toULongLong(nullptr, 36) ^ 1, 36);
    const struct {
        const char *what;
        bool ownDevice;
        std::optional<QByteArray> identity;
        bool own;
    } cases[] = {
        {"another device number, the disk's own identity", false, identity, true},
        {"another device number, another disk's identity", false, otherIdentity, false},
        {"another device number, no identity", false, std::nullopt, false},
        {"the file's device number, another disk's identity", true, otherIdentity, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("renumbered"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "the file\n");
        ASSERT_TRUE(TestEnv::waitUntilBornAfter(path)) << "the file system keeps when files were made";
        struct stat st {};
        ASSERT_EQ(::stat(bytesOf(path).constData(), &st), 0);
        const quint64 device = c.ownDevice ? quint64(st.st_dev) : quint64(st.st_dev) + 1;
        const QString copy =
            QStringLiteral(".doc.txt.marlune-old-%1-r1-%2_%3_1%4")
                .arg(endedRun, QString::number(device, 36), QString::number(quint64(st.st_ino), 36),
                     c.identity ? "_f" + QString::fromLatin1(*c.identity) : QString());
        TestEnv::writeBytes(dir + '/' + copy, "an old text\n");

        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(path);
        EXPECT_EQ(found.oldText, c.own ? QStringList{copy} : QStringList());
        EXPECT_FALSE(found.mayBelong);
        ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
        EXPECT_EQ(QFile::exists(dir + '/' + copy), !c.own);
    }
}

// A hard-linked file on an ext4 disk torn by a stopped copy, the disk mounted again
// through another loop device, so under another device number: the file opened by its
// name, or by its other link in another folder, names the copies, and its next save
// removes them. Where the disk keeps no birth times, nothing tells its file from that of
// another disk with the same identity (an image copy): the copies may belong, and stay.
TEST(SaveCopiesOwner, TheCopiesAreFoundWhenTheirDiskComesBackUnderAnotherDeviceNumber)
{
    const struct {
        const char *what;
        bool byLink;
        int inodeSize;
        bool sure;
    } cases[] = {
        {"opened by its name", false, 256, true},
        {"opened by its other link in another folder", true, 256, true},
        {"on a disk that keeps no birth times", false, 128, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString mount = TestEnv::freshDir(QStringLiteral("disk"));
        TestEnv::LoopDisk disk(TestEnv::freshDir(QStringLiteral("image")) + "/ext4.img", mount, c.inodeSize);
        if (!disk.mounted())
            GTEST_SKIP() << "an ext4 disk on a loop device needs mkfs.ext4, losetup and the right to mount";
        const QString dir = mount + "/docs";
        const QString path = dir + "/x.txt";
        const QString link = mount + "/elsewhere/link.txt";
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QDir().mkpath(mount + "/elsewhere"));
        TestEnv::writeBytes(path, "the old text\n");
        linkTo(path, link);
        const QStringList kept = stoppedCopy(path);
        ASSERT_EQ(kept.size(), 2);
        const std::optional<dev_t> before = deviceOf(path);
        ASSERT_TRUE(disk.remount());
        if (deviceOf(path) == before)
            GTEST_SKIP() << "the disk came back under the same device number";
        const QString opened = c.byLink ? link : path;

        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(opened);
        EXPECT_EQ(found.oldText, QStringList{kept[0]});
        EXPECT_EQ(found.newText, QStringList{kept[1]});
        EXPECT_EQ(found.mayBelong, !c.sure);
        EXPECT_FALSE(found.saveLeavesSome);
        if (c.byLink) {
            EXPECT_EQ(QFileInfo(found.folder), QFileInfo(dir));
        }
        ASSERT_TRUE(SafeFile::writeWhole(opened, "saved\n"));
        EXPECT_EQ(TestEnv::readBytes(path), "saved\n");
        for (const QString &copy : kept)
            EXPECT_EQ(QFile::exists(dir + '/' + copy), !c.sure) << copy.toStdString();
    }
}

// Copies their disk would not lock, of a copy stopped by another program's change: their
// writer marks them as of a save that has ended when it returns, so once their run has
// ended normally (its lock file gone, which would leave a save of it in doubt), the open
// says no save of them may still run, and the next save removes both.
TEST(SaveCopiesOwner, UnlockedCopiesOfAStoppedCopyGoWithTheNextSaveAfterTheirRunEnded)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("unlocked"));
    const QString path = dir + "/doc.txt";
    TestEnv::writeBytes(path, "the old text\n");
    linkTo(path, dir + "/link.txt");
    const QStringList kept = stoppedCopy(path, {.lockCopies = false});
    ASSERT_EQ(kept.size(), 2);
    // As the copies of a run that has ended, whose lock file a normal exit removed.
    const QString ownRun = '-' + TempFolder::instanceId() + '-';
    QStringList copies;
    for (const QString &copy : kept) {
        EXPECT_FALSE(copy.contains(QStringLiteral("_l"))) << copy.toStdString();
        const QString moved = QString(copy).replace(ownRun, QStringLiteral("-gonerun-"));
        ASSERT_NE(moved, copy);
        ASSERT_TRUE(QFile::rename(dir + '/' + copy, dir + '/' + moved));
        copies << moved;
    }

    const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(path);
    EXPECT_EQ(found.oldText + found.newText, copies);
    EXPECT_FALSE(found.saveLeavesSome);
    ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
    EXPECT_EQ(TestEnv::readBytes(dir + "/link.txt"), "saved\n");
    for (const QString &copy : copies)
        EXPECT_FALSE(QFile::exists(dir + '/' + copy)) << copy.toStdString();
}

} // namespace
