/*
 * Unit tests for the MulibDisk helpers: path and name strings, special and temp folders, 64-bit
 * sizes, attribute flags, compare and copy modes, deleting directly or to a trash, listing and
 * sorting, desktop entries for start-up and shortcuts, waiting on a child program, and window
 * placement. Tests that touch the disk build their files under a TestEnv fresh folder and check
 * the results through Qt or raw POSIX calls. Helpers in the anonymous namespace restore
 * environment variables, set and read modification times, and read and write files by the raw
 * bytes of their names. Trash tests find their entries by content and by the path in the info
 * file, not by the entry's name.
 */
#include "core/MulibDisk.h"
#include "core/FileNameBytes.h"
#include "platform/ProgramFolder.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts one environment variable back when it goes out of scope: the constructor records whether it
// was set and its value, and the destructor restores that value or unsets the variable.
struct EnvGuard {
    QByteArray name;
    bool wasSet;
    QByteArray saved;
    explicit EnvGuard(const char *n) : name(n), wasSet(qEnvironmentVariableIsSet(n)), saved(qgetenv(n)) {}
    ~EnvGuard()
    {
        // wasSet tells an unset variable from one set to an empty string, which qgetenv alone
        // returns the same way.
        if (wasSet)
            qputenv(name.constData(), saved);
        else
            qunsetenv(name.constData());
    }
};

// Sets both the access and modification time to a whole second, so later comparisons do not depend
// on the clock.
void setMtime(const QString &path, time_t seconds)
{
    // The first timespec is the access time and the second the modification time; flag 0 follows
    // symlinks.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Only the seconds of the modification time are returned; st starts zeroed, so a path that cannot
// be stat'ed gives 0.
time_t mtimeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim.tv_sec;
}

// Takes the list by value and sorts the copy, so comparisons ignore the order a listing produced.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Each row gives a path and what five helpers must return. Going by the rows, slashes are only
// added or trimmed on absolute paths, while MuGetPath also gives the relative "docs" a slash. For
// "/", GetPathNoSlash gives "" unless its flag is true, which keeps the root.
TEST(MulibDisk, PathHelpers)
{
    const struct {
        QString path;
        QString withSlash, noSlash, noSlashKeepRoot, prev, muPath;
    } cases[] = {
        {"", "", "", "", "", ""},
        {"/", "/", "", "/", "/", "/"},
        {"/share", "/share/", "/share", "/share", "/", "/share/"},
        {"/a/b/", "/a/b/", "/a/b", "/a/b", "/a/", "/a/b/"},
        {"/a/b", "/a/b/", "/a/b", "/a/b", "/a/", "/a/b/"},
        {"docs", "docs", "docs", "docs", "docs", "docs/"},
        {"docs/sub/", "docs/sub/", "docs/sub/", "docs/sub/", "docs/sub/", "docs/sub/"},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE names the row behind a failing expectation.
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(GetPathWithSlash(c.path), c.withSlash);
        EXPECT_EQ(GetPathNoSlash(c.path, false), c.noSlash);
        EXPECT_EQ(GetPathNoSlash(c.path, true), c.noSlashKeepRoot);
        EXPECT_EQ(GetPrevPath(c.path), c.prev);
        EXPECT_EQ(MuGetPath(c.path), c.muPath);
    }
    // The last character comes back as a string; an empty path gives an empty string.
    EXPECT_EQ(GetLastChar(""), "");
    EXPECT_EQ(GetLastChar("ab/"), "/");
}

// The rows split a path at its last slash and last dot. A leading dot belongs to the name (".txt"
// has no extension), a dot in a folder name is ignored, a trailing dot is dropped with an empty
// extension, and Hangul shows the split counts characters, not bytes.
TEST(MulibDisk, NameAndExtension)
{
    const struct {
        QString path, name, ext;
    } cases[] = {
        {"/a/b.tar.gz", "b.tar", "gz"},
        {".txt", ".txt", ""},
        {"/a/.txt", ".txt", ""},
        {"/a.b/noext", "noext", ""},
        {"name.", "name", ""},
        {"한글.텍스트", "한글", "텍스트"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MuExtractFileName(c.path), c.name) << c.path.toStdString();
        EXPECT_EQ(MuExtractFileExt(c.path), c.ext) << c.path.toStdString();
    }
}

TEST(MulibDisk, ShellFoldersEndWithASlash)
{
    // The test expects id 5 to give the documents folder and id 16 the desktop, each cleaned and
    // ending in "/", and an unknown id to give "".
    EXPECT_EQ(GetSpecialFolderName(5),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) + "/");
    EXPECT_EQ(GetSpecialFolderName(16),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)) + "/");
    EXPECT_EQ(GetSpecialFolderName(9999), "");
}

TEST(MulibDisk, TempPathFromTheEnvironment)
{
    // All four variables are guarded first, so each step starts from the state it sets up and the
    // process environment is left as it was found.
    EnvGuard temp("temp"), upper("TEMP"), tmpdir("TMPDIR"), own("MARLUNE_TEST_DIR");
    qunsetenv("TEMP");
    qputenv("temp", "/var/tmp/x/");
    // An empty name finds the value of temp, and a value already ending in "/" is returned
    // unchanged.
    EXPECT_EQ(GetTempPathA(""), "/var/tmp/x/");
    qputenv("temp", "/var//tmp");
    // "/var//tmp" is cleaned to "/var/tmp" and given its slash.
    EXPECT_EQ(GetTempPathA("temp"), "/var/tmp/");

    qunsetenv("temp");
    qputenv("TEMP", "/upper");
    EXPECT_EQ(GetTempPathA(""), "/upper/"); // looked up upper-cased too
    qunsetenv("TEMP");
    qputenv("TMPDIR", "/private/tmp");
    // With temp and TEMP unset, TMPDIR is the next source.
    EXPECT_EQ(GetTempPathA(""), "/private/tmp/");
    qunsetenv("TMPDIR");
    EXPECT_EQ(GetTempPathA("TMP"), "/tmp/");

    // For this variable the program folder plus "/" is returned, whether it is unset or set to
    // "/".
    EXPECT_EQ(GetTempPathA("MARLUNE_TEST_DIR"), ProgramFolder::folder() + "/");
    qputenv("MARLUNE_TEST_DIR", "/");
    EXPECT_EQ(GetTempPathA("MARLUNE_TEST_DIR"), ProgramFolder::folder() + "/");
}

TEST(MulibDisk, FileSizesAre64Bit)
{
    const QString path = TestEnv::freshDir() + "/sparse";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 5 << 30 is 5368709120 bytes, beyond what 32 bits hold; the braces close the file before
        // its size is read.
        ASSERT_TRUE(file.resize(int64_t(5) << 30)); // sparse: takes no disk space
    }
    EXPECT_EQ(getfilesize(path), int64_t(5) << 30);
    // A missing path and an empty path both give -1.
    EXPECT_EQ(getfilesize(path + ".missing"), -1);
    EXPECT_EQ(getfilesize(""), -1);
}

TEST(MulibDisk, FileAttributes)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/file", "x");
    TestEnv::writeBytes(dir + "/.hidden", "x");
    TestEnv::writeBytes(dir + "/locked", "x");
    ::chmod(QFile::encodeName(dir + "/locked").constData(), 0444);
    QDir().mkpath(dir + "/sub");
    QFile::link(dir + "/sub", dir + "/linkdir");
    QFile::link(dir + "/nowhere", dir + "/dangling");
    ::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600);

    // Rows: a plain file is faArchive; a dot name adds faHidden; a read-only file adds faReadOnly;
    // a folder is faDirectory alone; a link to a folder is faDirectory plus faSymLink; a dangling
    // link is faSymLink alone; a fifo is faSysFile.
    const struct {
        const char *name;
        uint32_t attributes;
    } cases[] = {
        {"file", faArchive},  {".hidden", faArchive | faHidden},    {"locked", faArchive | faReadOnly},
        {"sub", faDirectory}, {"linkdir", faDirectory | faSymLink}, {"dangling", faSymLink},
        {"pipe", faSysFile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MuGetFileAttr(dir + "/" + c.name), c.attributes) << c.name;
    // A missing path gives all 32 bits set rather than 0.
    EXPECT_EQ(MuGetFileAttr(dir + "/missing"), 0xFFFFFFFFu);

    // CheckFileAttr is true when any bit of the mask is set: ".hidden" passes with faHidden though
    // it lacks faSysFile, and a trailing slash still finds the folder.
    EXPECT_TRUE(CheckFileAttr(dir + "/sub/", faDirectory));
    EXPECT_TRUE(CheckFileAttr(dir + "/.hidden", faHidden | faSysFile));
    EXPECT_FALSE(CheckFileAttr(dir + "/file", faDirectory | faHidden));
    // A missing path fails even against the all-ones mask, so its all-ones attribute value is not
    // taken as a match.
    EXPECT_FALSE(CheckFileAttr(dir + "/missing", 0xFFFFFFFF));
    EXPECT_TRUE(CheckSymLink(dir + "/linkdir"));
    // A dangling link still counts, so the check looks at the link itself, not its target.
    EXPECT_TRUE(CheckSymLink(dir + "/dangling"));
    EXPECT_FALSE(CheckSymLink(dir + "/sub"));
}

// True means the destination should be copied over. "same" and "size" are both 4 bytes, so only
// size and modification time decide, never the bytes.
TEST(MulibDisk, CompareDecidesWhetherToCopy)
{
    const QString dir = TestEnv::freshDir();
    const QString src = dir + "/src", dst = dir + "/dst";
    TestEnv::writeBytes(src, "same");
    TestEnv::writeBytes(dst, "size");
    setMtime(src, 1000000);
    setMtime(dst, 1000000);
    EXPECT_FALSE(MuFileCompare(src, dst));
    setMtime(dst, 999999);
    EXPECT_TRUE(MuFileCompare(src, dst)); // destination older
    setMtime(dst, 1000001);
    EXPECT_FALSE(MuFileCompare(src, dst)); // destination newer
    TestEnv::writeBytes(dst, "other size");
    // Rewriting dst makes it newer than src, yet the different size alone asks for a copy.
    EXPECT_TRUE(MuFileCompare(src, dst));
    EXPECT_TRUE(MuFileCompare(src, dir + "/missing"));
    // A missing destination asks for a copy; a missing source never does.
    EXPECT_FALSE(MuFileCompare(dir + "/missing", dst));
}

TEST(MulibDisk, CopyModes)
{
    const QString dir = TestEnv::freshDir();
    const QString src = dir + "/src", dst = dir + "/dst";
    TestEnv::writeBytes(src, "new!");
    TestEnv::writeBytes(dst, "old!");
    setMtime(dst, 1000000);
    setMtime(src, 1000001);

    // Mode 1: the destination exists, nothing copied.
    EXPECT_TRUE(MuFileCopy(dst, src, mfcIfMissing));
    EXPECT_EQ(TestEnv::readBytes(dst), QByteArray("old!"));

    // Mode 0: a one second newer source of equal size is copied, with its time.
    EXPECT_TRUE(MuFileCopy(dst, src, mfcIfNewer));
    EXPECT_EQ(TestEnv::readBytes(dst), QByteArray("new!"));
    // The copy takes the source's modification time, 1000001, not the time of copying.
    EXPECT_EQ(mtimeOf(dst), 1000001);

    // Mode 0 again: nothing to do.
    TestEnv::writeBytes(dst, "kept");
    // "kept" is also 4 bytes, and with equal times mfcIfNewer finds nothing to do.
    setMtime(dst, 1000001);
    EXPECT_TRUE(MuFileCopy(dst, src, mfcIfNewer));
    EXPECT_EQ(TestEnv::readBytes(dst), QByteArray("kept"));

    // Any other mode always copies.
    EXPECT_TRUE(MuFileCopy(dst, src, static_cast<TMuFileCopyMode>(7)));
    EXPECT_EQ(TestEnv::readBytes(dst), QByteArray("new!"));

    // Missing folders of the destination are made.
    EXPECT_TRUE(MuFileCopy(dir + "/a/b/c/copy", src, mfcIfMissing));
    EXPECT_EQ(TestEnv::readBytes(dir + "/a/b/c/copy"), QByteArray("new!"));

    // A missing source fails even in the mode that always copies.
    EXPECT_FALSE(MuFileCopy(dst, dir + "/missing", mfcAlways));
}

TEST(MulibDisk, FailedCopyKeepsTheOldDestination)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/dst", "old destination");
    EXPECT_FALSE(MuFileCopy(dir + "/dst", dir, mfcAlways)); // a folder is no file to copy
    EXPECT_EQ(TestEnv::readBytes(dir + "/dst"), QByteArray("old destination"));
    TestEnv::writeBytes(dir + "/src", "x");
    QDir().mkpath(dir + "/taken");
    EXPECT_FALSE(MuFileCopy(dir + "/taken", dir + "/src", mfcAlways)); // a folder is in the way
    EXPECT_TRUE(QFileInfo(dir + "/taken").isDir());
    // QDir::Hidden is included so a leftover dot-named temporary file from a failed copy would
    // show up; only the two files made here may remain.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"dst", "src"}));
}

TEST(MulibDisk, DeletesFilesFoldersAndLinks)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/file", "x");
    TestEnv::writeBytes(dir + "/tree/a/b/deep", "x");
    TestEnv::writeBytes(dir + "/kept/inside", "x");
    QFile::link(dir + "/kept", dir + "/link");
    QFile::link(dir + "/kept", dir + "/tree/link-out");

    // False deletes directly; the trash tests pass true.
    EXPECT_TRUE(FileDelete(dir + "/file", false));
    EXPECT_FALSE(QFileInfo::exists(dir + "/file"));
    EXPECT_TRUE(FileDelete(dir + "/link/", false)); // the link, not its target
    // The tree holds a link to "kept"; deleting it must remove the link without following it into
    // kept/inside.
    EXPECT_TRUE(FileDelete(dir + "/tree", false));
    EXPECT_FALSE(QFileInfo::exists(dir + "/tree"));
    EXPECT_EQ(TestEnv::readBytes(dir + "/kept/inside"), QByteArray("x"));

    // A path that is already gone counts as deleted, while "", "/" and "//" are refused.
    EXPECT_TRUE(FileDelete(dir + "/missing", false));
    EXPECT_FALSE(FileDelete("", false));
    EXPECT_FALSE(FileDelete("/", false));
    EXPECT_FALSE(FileDelete("//", true));
}

TEST(MulibDisk, DeletesToTheTrash)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/trashme.txt", "keep me in the trash");
    ASSERT_TRUE(FileDelete(dir + "/trashme.txt", true));
    EXPECT_FALSE(QFileInfo::exists(dir + "/trashme.txt"));
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    // Entries are matched by prefix so a renamed entry in the trash is still found.
    const QStringList inTrash = QDir(trash).entryList({"trashme*"}, QDir::Files);
    ASSERT_EQ(inTrash.size(), 1) << trash.toStdString();
    EXPECT_EQ(TestEnv::readBytes(trash + "/" + inTrash.first()), QByteArray("keep me in the trash"));
}

QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// Files by the bytes of their names: Qt's own names cannot hold one that is not UTF-8.
bool writeRaw(const QByteArray &path, const QByteArray &content)
{
    // O_EXCL refuses an existing name, so a setup step never overwrites an earlier file unnoticed.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure, and so does a failing close.
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

// Reads at most 4096 bytes in one read, enough for the short contents these tests write; an
// unopenable path gives an empty array.
QByteArray readRaw(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray content(4096, '\0');
    const ssize_t n = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    // read returns -1 on error, which is clamped to 0 so the result is empty rather than truncated
    // to a negative size.
    content.truncate(std::max<ssize_t>(n, 0));
    return content;
}

// The trash entry holding exactly these bytes, with its info file naming the original
// path; empty when there is none.
QByteArray trashedAs(const QByteArray &original, const QByteArray &content)
{
    const QByteArray files = bytesOf(trashFolder() + "/files");
    DIR *dir = ::opendir(files.constData());
    if (!dir)
        return {};
    QByteArray found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || readRaw(files + '/' + name) != content)
            continue;
        const QByteArray info = readRaw(bytesOf(trashFolder()) + "/info/" + name + ".trashinfo");
        if (info.contains("\nPath=" + original.toPercentEncoding("/") + "\n"))
            found = name;
    }
    ::closedir(dir);
    return found;
}

// FileDelete to the trash on a thread of its own: the test fails, rather than hangs,
// when it never returns.
std::optional<bool> trashWithin(const QString &path, std::chrono::seconds ceiling)
{
    // The promise sits in a shared_ptr copied into the thread, so it stays alive even when the
    // test gives up waiting and returns first.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([done, path] { done->set_value(FileDelete(path, true)); }).detach();
    // On timeout the detached thread is left running and nullopt tells the caller it never
    // returned.
    if (result.wait_for(ceiling) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

// Every name reaches the trash and comes back out of it by its info file: names of 246
// to 255 bytes (too long for "<name>.trashinfo") under a shortened name, names that are
// not UTF-8, and names an entry without an info file already holds there, which stays.
TEST(MulibDisk, TheTrashTakesEveryNameAndLosesNoEntry)
{
    const QString dir = TestEnv::freshDir();
    // 82 Hangul syllables of 3 bytes each: the rows give 246 + 4 = 250 bytes and 246 + 5 + 4 = 255
    // bytes.
    const QByteArray hangul = QString(82, QChar(0xAC00)).toUtf8(); // 246 bytes
    const QByteArray files = bytesOf(trashFolder() + "/files/");
    ASSERT_TRUE(QDir().mkpath(trashFolder() + "/files"));
    const struct {
        const char *what;
        QByteArray name;
        bool orphanInFiles; // an earlier entry there without its info file
    } cases[] = {
        {"a UTF-8 name of 250 bytes", hangul + ".txt", false},
        {"the same long name again", hangul + ".txt", false},
        {"a UTF-8 name of 255 bytes", hangul + "a.txt" + QByteArray(4, 'b'), false},
        {"a name that is not UTF-8 over an orphan", QByteArray("or\xE9.txt"), true},
        {"a UTF-8 name over an orphan", QByteArray("orphan.txt"), true},
    };
    // n gives every case its own content, so trashedAs picks the right entry even when the same
    // name is trashed twice.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = bytesOf(dir) + '/' + c.name;
        const QByteArray content = "content " + QByteArray::number(++n);
        ASSERT_TRUE(writeRaw(path, content)) << path.size();
        const QByteArray orphan = "an earlier entry " + QByteArray::number(n);
        if (c.orphanInFiles) {
            ASSERT_TRUE(writeRaw(files + c.name, orphan));
        }
        const std::optional<bool> deleted =
            trashWithin(FileNameBytes::decode(path), std::chrono::seconds(60));
        ASSERT_TRUE(deleted.has_value()) << "the trash never returned";
        EXPECT_TRUE(*deleted);
        struct stat st {};
        // lstat must fail: the original name is gone, even as a dangling link.
        EXPECT_NE(::lstat(path.constData(), &st), 0);
        const QByteArray entry = trashedAs(path, content);
        EXPECT_FALSE(entry.isEmpty());
        // 10 is the length of ".trashinfo", so the entry's info file name also fits in 255 bytes.
        EXPECT_LE(entry.size() + 10, 255);
        if (c.orphanInFiles) {
            // The earlier entry without an info file keeps its bytes under its own name.
            EXPECT_EQ(readRaw(files + c.name), orphan);
        }
    }
}

// What the trash at the top of a file system holds after the file went there: the
// entry's bytes, and the path its info file names.
struct TopTrashEntry {
    QByteArray content;
    QByteArray infoPath;
};

// Pulls the value of the "Path=" line out of the entry's info file; 6 is the length of "\nPath=".
// For "...\nPath=sub%20dir/doc%201.txt\n" it yields "sub%20dir/doc%201.txt", and when either
// marker is missing it yields an empty path.
TopTrashEntry topTrashEntry(const QString &trash, const QString &entry)
{
    const QByteArray info = TestEnv::readBytes(trash + "/info/" + entry + ".trashinfo");
    const qsizetype start = info.indexOf("\nPath=");
    const qsizetype end = info.indexOf('\n', start + 1);
    return {TestEnv::readBytes(trash + "/files/" + entry),
            start < 0 || end < 0 ? QByteArray() : info.mid(start + 6, end - start - 6)};
}

// Permission, setuid, setgid and sticky bits of the path itself, not a link's target; -1 when
// lstat fails.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(bytesOf(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The choice of trash at the top of a file system, with a folder standing in for the
// top: the shared sticky .Trash when it is sound, else the user's own .Trash-<uid>,
// never a link or another user's folder; refused, the file kept, when neither will do.
TEST(MulibDisk, TheTopOfAFileSystemHasItsTrash)
{
    // The effective uid names both trash folders: shared is ".Trash/<uid>" and own is
    // ".Trash-<uid>".
    const QString uid = QString::number(::geteuid());
    const QString shared = ".Trash/" + uid;
    const QString own = ".Trash-" + uid;
    const bool canChown = ::geteuid() == 0;
    const auto mkdirMode = [](const QString &path, int mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(bytesOf(path).constData(), mode_t(mode)), 0);
    };
    const auto chownAway = [](const QString &path) {
        // lchown gives the path to uid and gid 4242, an owner other than the test user; only root
        // may do this, hence canChown.
        ASSERT_EQ(::lchown(bytesOf(path).constData(), 4242, 4242), 0);
    };
    const struct {
        const char *what;
        bool needsRoot; // to give a folder to another user
        std::function<void(const QString &top)> setUp;
        QString trash; // where the file lands; empty: refused
        // The name the entry takes in the trash's files folder.
        QString entry;
    } cases[] = {
        {"a sticky .Trash", false, [&](const QString &top) { mkdirMode(top + "/.Trash", 01777); }, shared,
         "doc 1.txt"},
        {"a sticky .Trash holding my folder already", false,
         [&](const QString &top) {
             mkdirMode(top + "/.Trash", 01777);
             mkdirMode(top + "/" + shared, 0700);
         },
         shared, "doc 1.txt"},
        {"no .Trash: .Trash-<uid> is made", false, [](const QString &) {}, own, "doc 1.txt"},
        {".Trash without the sticky bit", false,
         [&](const QString &top) { mkdirMode(top + "/.Trash", 0777); }, own, "doc 1.txt"},
        {".Trash a link to a sticky folder", false,
         [&](const QString &top) {
             mkdirMode(top + "/elsewhere", 01777);
             ASSERT_TRUE(QFile::link(top + "/elsewhere", top + "/.Trash"));
         },
         own, "doc 1.txt"},
        {".Trash/<uid> a link", false,
         [&](const QString &top) {
             mkdirMode(top + "/.Trash", 01777);
             mkdirMode(top + "/elsewhere", 0700);
             ASSERT_TRUE(QFile::link(top + "/elsewhere", top + "/" + shared));
         },
         own, "doc 1.txt"},
        {".Trash/<uid> of another user", true,
         [&](const QString &top) {
             mkdirMode(top + "/.Trash", 01777);
             mkdirMode(top + "/" + shared, 0700);
             chownAway(top + "/" + shared);
         },
         own, "doc 1.txt"},
        {"an orphan in .Trash-<uid>/files stays", false,
         [&](const QString &top) {
             mkdirMode(top + "/" + own, 0700);
             TestEnv::writeBytes(top + "/" + own + "/files/doc 1.txt", "orphan");
         },
         own, "doc 1.txt.1"},
        {".Trash-<uid> a link, no .Trash", false,
         [&](const QString &top) {
             mkdirMode(top + "/elsewhere", 0700);
             ASSERT_TRUE(QFile::link(top + "/elsewhere", top + "/" + own));
         },
         QString(), QString()},
        {".Trash-<uid>/files a link", false,
         [&](const QString &top) {
             mkdirMode(top + "/elsewhere", 0700);
             mkdirMode(top + "/" + own, 0700);
             ASSERT_TRUE(QFile::link(top + "/elsewhere", top + "/" + own + "/files"));
         },
         QString(), QString()},
        {".Trash-<uid> of another user, .Trash without the sticky bit", true,
         [&](const QString &top) {
             mkdirMode(top + "/.Trash", 0777);
             mkdirMode(top + "/" + own, 0700);
             chownAway(top + "/" + own);
         },
         QString(), QString()},
        {".Trash-<uid> is a file", false,
         [&](const QString &top) { TestEnv::writeBytes(top + "/" + own, "x"); }, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases needing another owner are skipped when not running as root.
        if (c.needsRoot && !canChown)
            continue;
        const QString top = TestEnv::freshDir("top");
        const QString path = top + "/sub dir/doc 1.txt";
        TestEnv::writeBytes(path, c.what);
        c.setUp(top);
        // A failing ASSERT inside setUp only returns from the lambda, so the test checks for a
        // fatal failure here and stops.
        if (::testing::Test::HasFatalFailure())
            return;

        // The folder is passed as the top explicitly, so no real mount is needed.
        const TTrashFailure why = MoveToTopTrash(path, top);
        if (c.trash.isEmpty()) {
            EXPECT_EQ(why, TTrashFailure::NoTrashOnItsDisk);
            EXPECT_EQ(TestEnv::readBytes(path), c.what);
            // "elsewhere" is where every link in the setups points; it must stay empty, so nothing
            // was written through a link.
            EXPECT_TRUE(QDir(top + "/elsewhere").isEmpty()) << "nothing through a link";
            continue;
        }
        EXPECT_EQ(why, TTrashFailure::None);
        EXPECT_FALSE(QFileInfo::exists(path));
        const TopTrashEntry entry = topTrashEntry(top + "/" + c.trash, c.entry);
        EXPECT_EQ(entry.content, c.what);
        // The info path is relative to the top and percent-encoded, e.g. the blank in "sub dir"
        // becomes "%20".
        EXPECT_EQ(entry.infoPath, "sub%20dir/doc%201.txt") << "relative to the top";
        // The chosen trash folder ends at mode 0700, whether it was made now or already existed.
        EXPECT_EQ(modeOf(top + "/" + c.trash), 0700);
        EXPECT_TRUE(QDir(top + "/elsewhere").isEmpty()) << "nothing through a link";
        // With the orphan holding "doc 1.txt", the new entry took "doc 1.txt.1" and the orphan
        // keeps its bytes.
        if (c.entry != "doc 1.txt") {
            EXPECT_EQ(TestEnv::readBytes(top + "/" + own + "/files/doc 1.txt"), "orphan");
        }
    }
}

// Every disk has its trash: a file on a second file system (a tmpfs of the test's own)
// goes to the trash at that file system's top, never across to the user's trash; when
// that disk has no trash the user may use, the file stays and the reason is told.
TEST(MulibDisk, AFileOnAnotherDiskGoesToThatDisksTrash)
{
    ScratchMount disk(TestEnv::freshDir("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system here";
    const QString top = disk.folder();
    const QString own = top + "/.Trash-" + QString::number(::geteuid());
    TestEnv::writeBytes(top + "/books/far.txt", "far away");
    EXPECT_EQ(FileSystemTop(top + "/books/far.txt"), top);

    // why starts as Other so the test sees FileDelete really wrote None.
    TTrashFailure why = TTrashFailure::Other;
    ASSERT_TRUE(FileDelete(top + "/books/far.txt", true, &why));
    EXPECT_EQ(why, TTrashFailure::None);
    const TopTrashEntry entry = topTrashEntry(own, "far.txt");
    EXPECT_EQ(entry.content, "far away");
    EXPECT_EQ(entry.infoPath, "books/far.txt");
    EXPECT_EQ(modeOf(own), 0700);
    // The file must not also land in the user's own trash.
    EXPECT_FALSE(QFileInfo::exists(trashFolder() + "/files/far.txt"));

    TestEnv::writeBytes(top + "/books/kept.txt", "kept");
    QDir(own).removeRecursively();
    // The user's trash on this disk is replaced by a link into books, which must be refused rather
    // than followed.
    ASSERT_TRUE(QFile::link(top + "/books", own));
    EXPECT_FALSE(FileDelete(top + "/books/kept.txt", true, &why));
    EXPECT_EQ(why, TTrashFailure::NoTrashOnItsDisk);
    EXPECT_EQ(TestEnv::readBytes(top + "/books/kept.txt"), "kept");
    // Only kept.txt remains in books, so nothing was moved there through the link.
    EXPECT_EQ(QDir(top + "/books").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"kept.txt"})
        << "nothing through the link";
}

// The loop link points back at dir; each file must still appear once and the walk must end.
TEST(MulibDisk, FindsEveryFileOnceEvenWithLinkLoops)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/a.txt", "x");
    TestEnv::writeBytes(dir + "/sub/b.txt", "x");
    TestEnv::writeBytes(dir + "/sub/deeper/.c", "x");
    QFile::link(dir, dir + "/sub/loop");

    QStringList list{"already there"};
    // Results are appended: the entry already in the list stays, and the hidden ".c" is found too.
    _FindFileFunc(&list, dir);
    EXPECT_EQ(sorted(list),
              sorted({"already there", dir + "/a.txt", dir + "/sub/b.txt", dir + "/sub/deeper/.c"}));

    QStringList withSlash;
    // A trailing slash on the folder still gives paths with a single "/".
    _FindFileFunc(&withSlash, dir + "/sub/");
    EXPECT_TRUE(withSlash.contains(dir + "/sub/b.txt"));

    QStringList none;
    _FindFileFunc(&none, dir + "/missing");
    // A missing folder adds nothing, and a null list is accepted.
    _FindFileFunc(nullptr, dir);
    EXPECT_TRUE(none.isEmpty());
}

TEST(MulibDisk, ListsOneFolder)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/file.txt", "x");
    TestEnv::writeBytes(dir + "/.hidden", "x");
    QDir().mkpath(dir + "/sub");
    QDir().mkpath(dir + "/.hiddensub");
    ::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600);

    QStringList folders, files;
    // With both flags false only the visible folder, with its trailing "/", and the visible
    // regular file are listed; the fifo is left out.
    ASSERT_TRUE(GetDirList(&folders, &files, dir, false, false));
    EXPECT_EQ(sorted(folders), QStringList{dir + "/sub/"});
    EXPECT_EQ(sorted(files), QStringList{dir + "/file.txt"});

    folders.clear();
    files.clear();
    // With both flags true the "../" entry, the hidden entries and the fifo are listed too, while
    // "." never is.
    ASSERT_TRUE(GetDirList(&folders, &files, dir + "/", true, true));
    EXPECT_EQ(sorted(folders), sorted({dir + "/../", dir + "/sub/", dir + "/.hiddensub/"}));
    EXPECT_EQ(sorted(files), sorted({dir + "/file.txt", dir + "/.hidden", dir + "/pipe"}));

    // A relative folder gets its "/" too; a null list is skipped.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir);
    files.clear();
    // "sub" is empty, so only the "." call adds a file, listed as "./file.txt".
    EXPECT_TRUE(GetDirList(nullptr, &files, "sub", false, false));
    ASSERT_TRUE(GetDirList(nullptr, &files, ".", false, false));
    QDir::setCurrent(saved);
    EXPECT_EQ(files, QStringList{"./file.txt"});

    // A missing path and a path naming a file both fail.
    EXPECT_FALSE(GetDirList(&folders, &files, dir + "/missing", true, true));
    EXPECT_FALSE(GetDirList(&folders, &files, dir + "/file.txt", true, true));
}

TEST(MulibDisk, SortIgnoresCaseAndKeepsEqualItemsInOrder)
{
    // Mode 0 sorts ascending without regard to case, and equal items keep their input order: "A"
    // stays before "a" and "b" before "B".
    QStringList list{"b", "A", "a", "B"};
    SortStringList(&list, 0);
    EXPECT_EQ(list, (QStringList{"A", "a", "b", "B"}));
    list = {"b", "A", "a", "c"};
    // Mode 1 sorts descending, still keeping "A" before "a" as in the input.
    SortStringList(&list, 1);
    EXPECT_EQ(list, (QStringList{"c", "b", "A", "a"}));
    SortStringList(nullptr, 0);
}

TEST(MulibDisk, StartUpEntryIsAPerUserDesktopEntry)
{
    // A per-user start-up entry is expected at "<config>/autostart/<name>.desktop".
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/autostart/My Reader.desktop";
    ASSERT_TRUE(
        AutoRun_Reg("My Reader", "/opt/my reader/marlune", {"--tray", "a \"b\" $HOME `x` 100%\\"}, 0));
    const QString text = QString::fromUtf8(TestEnv::readBytes(file));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nName=My Reader\n"));
    // Each argument is put in double quotes; a quote, "$", backquote or backslash gets a
    // backslash, and that backslash is doubled again in the file, while "%" becomes "%%".
    EXPECT_TRUE(
        text.contains(R"(Exec="/opt/my reader/marlune" "--tray" "a \\"b\\" \\$HOME \\`x\\` 100%%\\\\")"))
        << text.toStdString();

    // The last argument 0 asks for the current user; 1, for all users, is refused.
    EXPECT_FALSE(AutoRun_Reg("All Users", "/bin/true", {}, 1)); // machine-wide is refused
    EXPECT_TRUE(AutoRun_Del("My Reader", 0));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(AutoRun_Del("My Reader", 0)); // nothing left: done

    // An entry someone else wrote stays.
    TestEnv::writeBytes(file, "[Desktop Entry]\nType=Application\nExec=other\n");
    // An entry not made by AutoRun_Reg is left in place and AutoRun_Del reports false.
    EXPECT_FALSE(AutoRun_Del("My Reader", 0));
    EXPECT_TRUE(QFileInfo::exists(file));
    QFile::remove(file);
}

TEST(MulibDisk, ShortcutIsADesktopLink)
{
    const QString dir = TestEnv::freshDir();
    // When the last argument is false a "<name>.pif" must already exist in the folder; here none
    // does, so nothing is written.
    EXPECT_FALSE(CreateShortCut("Reader", dir, "/opt/reader/marlune", "unused", false)); // no .pif
    EXPECT_FALSE(QFileInfo::exists(dir + "/Reader.desktop"));

    ASSERT_TRUE(CreateShortCut("Reader", dir, "/opt/my reader/marlune", "unused", true));
    const QString text = QString::fromUtf8(TestEnv::readBytes(dir + "/Reader.desktop"));
    EXPECT_EQ(text, "[Desktop Entry]\nType=Link\nName=Reader\nComment=Reader\n"
                    "URL=file:///opt/my%20reader/marlune\n");

    TestEnv::writeBytes(dir + "/Other.pif", "");
    // Other.pif exists, so the same call now succeeds, and the folder's trailing "/" is accepted.
    EXPECT_TRUE(CreateShortCut("Other", dir + "/", "/x", "", false));
    EXPECT_FALSE(CreateShortCut("Reader", dir + "/missing", "/x", "", true));
}

TEST(MulibDisk, ShellExecWaitRunsTheProgramToItsEnd)
{
    const QString dir = TestEnv::freshDir();
    const QString out = dir + "/out file";
    bool timerFired = false;
    // The timer can only fire if ShellExecWait handles events while it waits; the script waits for
    // the "go" file the timer writes.
    QTimer::singleShot(10, [&] {
        timerFired = true;
        TestEnv::writeBytes(dir + "/go", "");
    });
    const QString script = dir + "/write \"it\".sh";
    // The program ends once this process's timer has fired (or after 20 s): events
    // were handled while waiting however slow the machine.
    TestEnv::writeBytes(script,
                        "d=$(dirname \"$1\"); n=0\n"
                        "while [ ! -e \"$d/go\" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
                        "echo done > \"$1\"\n");
    // argument1 and argument2 arrive as they are, blanks and quotes included.
    EXPECT_TRUE(ShellExecWait(nullptr, "/bin/sh", script, out, 1));
    EXPECT_EQ(TestEnv::readBytes(out), QByteArray("done\n"));
    EXPECT_TRUE(timerFired);

    // A program that cannot be started gives false.
    EXPECT_FALSE(ShellExecWait(nullptr, "/no/such/program", "", "", 1));
}

TEST(MulibDisk, WindowPlacement)
{
    // Rows: over a visible main window the new window is centred on it, e.g. 100 + (600 - 200) / 2
    // = 300 and 100 + (400 - 100) / 2 = 250. A hidden main window centres it on the screen, (1920
    // - 400) / 2 = 760. A position off the screen is clamped, e.g. 1700 to 1920 - 400 = 1520 and
    // -50 to 0. Odd differences truncate, (400 - 201) / 2 = 99.
    const struct {
        int width, height;
        QRect main;
        bool visible;
        QSize screen;
        QPoint expected;
    } cases[] = {
        {400, 300, QRect(50, 20, 200, 200), true, QSize(1920, 1080), QPoint(0, 0)},
        {400, 300, QRect(50, 20, 200, 200), false, QSize(1920, 1080), QPoint(760, 390)},
        {200, 100, QRect(100, 100, 600, 400), true, QSize(1920, 1080), QPoint(300, 250)},
        {400, 300, QRect(1800, 1000, 200, 200), true, QSize(1920, 1080), QPoint(1520, 780)},
        {201, 101, QRect(0, 0, 400, 200), true, QSize(1920, 1080), QPoint(99, 49)},
    };
    for (const auto &c : cases) {
        QPoint point;
        GetWinRect(point, c.width, c.height, c.main, c.visible, c.screen);
        EXPECT_EQ(point, c.expected) << c.width << "x" << c.height;
    }
}

} // namespace
