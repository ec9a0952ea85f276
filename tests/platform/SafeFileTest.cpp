#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/RunLock.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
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
// target, or with a sweep of the folder; what a running instance writes stays, told
// by its lock and not by its process id, so an instance whose processes this one
// cannot see (another pid namespace sharing the folders) keeps its files.
TEST(SafeFile, LeftoverTemporariesOfSavesCutShortAreRemoved)
{
    const QString dir = TestEnv::freshDir();
    const QString own = TempFolder::instanceId();
    TestEnv::RunLock elsewhere(QStringLiteral("elsewhere1"), true); // a live run we cannot see
    TestEnv::RunLock crashed(QStringLiteral("crashed1"), false);    // a run that crashed
    TestEnv::RunLock crashedToo(QStringLiteral("crashed2"), false);
    ASSERT_TRUE(elsewhere.ready() && crashed.ready() && crashedToo.ready());
    const auto plant = [&](const QString &name, bool dayOld = false) {
        TestEnv::writeBytes(dir + '/' + name, "a hidden copy of the document");
        if (dayOld) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * 24 * 3600, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(dir + '/' + name).constData(), times, 0);
        }
    };
    const QString mark = QStringLiteral(".marlune-tmp-");
    plant(".doc.txt" + mark + own + "-live1", true);      // this run: a live writer
    plant(".doc.txt" + mark + "elsewhere1-live2", true);  // a live run in another pid namespace
    plant(".doc.txt" + mark + "nolock1-live3", true);     // a run without a lock we can see
    plant(".doc.txt" + mark + "crashed1-gone1");          // its run's lock is free
    plant(".doc.txt" + mark + "crashed2-gone2");
    plant(".doc.txt" + mark + "notours-1-2-3");           // not a temporary's name
    plant(".doc.txt" + mark + "999999999-12345-old");     // an older form: nobody's lock
    plant(".other.txt" + mark + "crashed1-gone3");        // another target's
    plant("doc.txt" + mark + "crashed1-visible");         // not hidden: not ours
    // Other programs' hidden copies, however old and however much they look like ours.
    plant(".doc.txt.tmp-k3j2h1", true);
    plant(".doc.txt.tmp-crashed1-gone4", true);
    plant(".notes.txt.tmp-1a2b", true);
    ASSERT_TRUE(SafeFile::writeWhole(dir + "/doc.txt", QByteArray("saved")));
    const QStringList kept{".doc.txt" + mark + "999999999-12345-old",
                           ".doc.txt" + mark + "elsewhere1-live2",
                           ".doc.txt" + mark + "nolock1-live3",
                           ".doc.txt" + mark + "notours-1-2-3",
                           ".doc.txt" + mark + own + "-live1",
                           ".doc.txt.tmp-crashed1-gone4",
                           ".doc.txt.tmp-k3j2h1",
                           ".notes.txt.tmp-1a2b",
                           ".other.txt" + mark + "crashed1-gone3",
                           "doc.txt",
                           "doc.txt" + mark + "crashed1-visible"};
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(entries(dir), expected);

    EXPECT_EQ(SafeFile::removeLeftoverTemporaries(dir), 1);
    expected.removeAll(".other.txt" + mark + "crashed1-gone3");
    EXPECT_EQ(entries(dir), expected);

    // A writer's own temporary file names this run, and so survives another
    // writer's sweep while it is open.
    SafeFile::Writer writer(dir + "/doc.txt");
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write("new"));
    EXPECT_EQ(SafeFile::removeLeftoverTemporaries(dir), 0);
    ASSERT_TRUE(SafeFile::writeWhole(dir + "/doc.txt", QByteArray("other")));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(TestEnv::readBytes(dir + "/doc.txt"), "new");
}

// The target as it stands when it is replaced rules, not as it stood when the write
// began: a file made read-only meanwhile keeps its bytes and its mode and the write
// fails; a file whose mode changed otherwise gets the new bytes with its new mode.
TEST(SafeFile, TheTargetIsJudgedWhereItIsReplaced)
{
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    const auto setMode = [](const QString &path, mode_t mode) {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const struct {
        const char *what;
        mode_t before;
        std::optional<mode_t> meanwhile; // set between the write and the commit
        bool opens;
        bool replaced;
        mode_t after;
        SafeFile::TWriteFailure failure;
    } cases[] = {
        {"made read-only while written", 0644, 0444, true, false, 0444, SafeFile::TWriteFailure::ReadOnlyFile},
        {"read-only from the start", 0444, std::nullopt, false, false, 0444, SafeFile::TWriteFailure::ReadOnlyFile},
        {"given group write while written", 0644, 0664, true, true, 0664, SafeFile::TWriteFailure::None},
        {"left alone", 0640, std::nullopt, true, true, 0640, SafeFile::TWriteFailure::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir();
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "old bytes");
        ASSERT_TRUE(setMode(path, c.before));
        {
            SafeFile::Writer writer(path);
            ASSERT_EQ(writer.open(), c.opens);
            if (c.opens) {
                ASSERT_TRUE(writer.write("new bytes"));
                if (c.meanwhile) {
                    ASSERT_TRUE(setMode(path, *c.meanwhile));
                }
                EXPECT_EQ(writer.commit(), c.replaced);
            }
            EXPECT_EQ(writer.failure(), c.failure);
        }
        EXPECT_EQ(TestEnv::readBytes(path), c.replaced ? "new bytes" : "old bytes");
        EXPECT_EQ(modeOf(path), c.after);
        EXPECT_EQ(entries(dir), QStringList{"doc.txt"}) << "no temporary file is left";
        setMode(path, 0644);
    }
}

// A save keeps what the old file was: its owner and group, its mode and its hard
// links (the other names see the new text; none keeps the old one), whether the new
// file can take its place (root gives it the owner) or the bytes go into the old file.
TEST(SafeFile, KeepsOwnerGroupModeAndLinks)
{
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    const struct {
        const char *what;
        bool otherOwner;
        bool link;
        const char *old;
        const char *fresh;
    } cases[] = {
        {"another owner", true, false, "old text", "the new, longer text"},
        {"a second link", false, true, "old text that is longer", "short"},
        {"another owner and a second link", true, true, "old", "new text"},
        {"an empty new text through a link", false, true, "old", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && !root)
            continue; // only root gives a file to another user
        const QString dir = TestEnv::freshDir();
        const QString path = dir + "/owned.txt";
        const QString link = dir + "/hardlink.txt";
        TestEnv::writeBytes(path, c.old);
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chmod(name.constData(), 0664), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(name.constData(), nobody, nobody), 0);
        }
        if (c.link) {
            ASSERT_EQ(::link(name.constData(), QFile::encodeName(link).constData()), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(name.constData(), &before), 0);
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000);
        {
            SafeFile::Writer writer(path);
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.write(c.fresh));
            ASSERT_TRUE(writer.commit(stamp));
        }
        struct stat after {};
        ASSERT_EQ(::stat(name.constData(), &after), 0);
        EXPECT_EQ(TestEnv::readBytes(path), c.fresh);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_mtim.tv_sec, stamp.toSecsSinceEpoch());
        if (c.link) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(TestEnv::readBytes(link), c.fresh);
        }
        QStringList names{"owned.txt"};
        if (c.link)
            names.prepend("hardlink.txt");
        EXPECT_EQ(entries(dir), names) << "no temporary file is left";
    }
}

// A write into a linked file that fails before its bytes are whole leaves the old
// text under every name.
TEST(SafeFile, AFailedWriteIntoALinkedFileKeepsTheOldText)
{
    const QString dir = TestEnv::freshDir();
    const QString path = dir + "/a.txt";
    TestEnv::writeBytes(path, "old text");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir + "/b.txt").constData()), 0);
    {
        const TestEnv::FileSizeLimit limit(4096);
        SafeFile::Writer writer(path);
        ASSERT_TRUE(writer.open());
        EXPECT_FALSE(writer.write(QByteArray(64 * 1024, 'x')) && writer.commit());
    }
    EXPECT_EQ(TestEnv::readBytes(path), "old text");
    EXPECT_EQ(TestEnv::readBytes(dir + "/b.txt"), "old text");
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "b.txt"}));
}

// A target another program changed while the bytes were written, found at the last look
// (before the rename, or before the copy into a file with another link), stays as that
// program left it; the new text waits whole for a name, which never replaces a file.
TEST(SafeFile, ATargetChangedAtTheLastLookIsKept)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "copied into the file" : "renamed over the file");
        const QString dir = TestEnv::freshDir();
        const QString path = dir + "/a.txt";
        TestEnv::writeBytes(path, "old text");
        TestEnv::writeBytes(dir + "/taken.txt", "another file");
        QStringList names = {"a.txt", "free.txt", "taken.txt"};
        if (linked) {
            ASSERT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(dir + "/b.txt").constData()),
                0);
            names.insert(1, "b.txt");
        }
        SafeFile::Writer writer(path, {.targetUnchanged = [&] {
                                    TestEnv::writeBytes(path, "changed elsewhere");
                                    return false;
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(QByteArray("new text")));
        EXPECT_FALSE(writer.commit());
        EXPECT_TRUE(writer.targetChanged());
        EXPECT_EQ(TestEnv::readBytes(path), "changed elsewhere");
        EXPECT_FALSE(writer.keepAs(QFile::encodeName(dir + "/taken.txt")));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(TestEnv::readBytes(dir + "/taken.txt"), "another file");
        ASSERT_TRUE(writer.keepAs(QFile::encodeName(dir + "/free.txt")));
        EXPECT_EQ(TestEnv::readBytes(dir + "/free.txt"), "new text");
        EXPECT_EQ(entries(dir), names) << "no copy or temporary is left";
    }
}

} // namespace
