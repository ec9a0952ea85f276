#include "core/MulibDisk.h"
#include "platform/ProgramFolder.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct EnvGuard {
    QByteArray name;
    bool wasSet;
    QByteArray saved;
    explicit EnvGuard(const char *n) : name(n), wasSet(qEnvironmentVariableIsSet(n)), saved(qgetenv(n)) {}
    ~EnvGuard()
    {
        if (wasSet)
            qputenv(name.constData(), saved);
        else
            qunsetenv(name.constData());
    }
};

void setMtime(const QString &path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

time_t mtimeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim.tv_sec;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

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
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(GetPathWithSlash(c.path), c.withSlash);
        EXPECT_EQ(GetPathNoSlash(c.path, false), c.noSlash);
        EXPECT_EQ(GetPathNoSlash(c.path, true), c.noSlashKeepRoot);
        EXPECT_EQ(GetPrevPath(c.path), c.prev);
        EXPECT_EQ(MuGetPath(c.path), c.muPath);
    }
    EXPECT_EQ(GetLastChar(""), "");
    EXPECT_EQ(GetLastChar("ab/"), "/");
}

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
    EXPECT_EQ(GetSpecialFolderName(5),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) + "/");
    EXPECT_EQ(GetSpecialFolderName(16),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)) + "/");
    EXPECT_EQ(GetSpecialFolderName(9999), "");
}

TEST(MulibDisk, TempPathFromTheEnvironment)
{
    EnvGuard temp("temp"), upper("TEMP"), tmpdir("TMPDIR"), own("MARLUNE_TEST_DIR");
    qunsetenv("TEMP");
    qputenv("temp", "/var/tmp/x/");
    EXPECT_EQ(GetTempPathA(""), "/var/tmp/x/");
    qputenv("temp", "/var//tmp");
    EXPECT_EQ(GetTempPathA("temp"), "/var/tmp/");

    qunsetenv("temp");
    qputenv("TEMP", "/upper");
    EXPECT_EQ(GetTempPathA(""), "/upper/"); // looked up upper-cased too
    qunsetenv("TEMP");
    qputenv("TMPDIR", "/private/tmp");
    EXPECT_EQ(GetTempPathA(""), "/private/tmp/");
    qunsetenv("TMPDIR");
    EXPECT_EQ(GetTempPathA("TMP"), "/tmp/");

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
        ASSERT_TRUE(file.resize(int64_t(5) << 30)); // sparse: takes no disk space
    }
    EXPECT_EQ(getfilesize(path), int64_t(5) << 30);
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
    EXPECT_EQ(MuGetFileAttr(dir + "/missing"), 0xFFFFFFFFu);

    EXPECT_TRUE(CheckFileAttr(dir + "/sub/", faDirectory));
    EXPECT_TRUE(CheckFileAttr(dir + "/.hidden", faHidden | faSysFile));
    EXPECT_FALSE(CheckFileAttr(dir + "/file", faDirectory | faHidden));
    EXPECT_FALSE(CheckFileAttr(dir + "/missing", 0xFFFFFFFF));
    EXPECT_TRUE(CheckSymLink(dir + "/linkdir"));
    EXPECT_TRUE(CheckSymLink(dir + "/dangling"));
    EXPECT_FALSE(CheckSymLink(dir + "/sub"));
}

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
    EXPECT_TRUE(MuFileCompare(src, dst));
    EXPECT_TRUE(MuFileCompare(src, dir + "/missing"));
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
    EXPECT_EQ(mtimeOf(dst), 1000001);

    // Mode 0 again: nothing to do.
    TestEnv::writeBytes(dst, "kept");
    setMtime(dst, 1000001);
    EXPECT_TRUE(MuFileCopy(dst, src, mfcIfNewer));
    EXPECT_EQ(TestEnv::readBytes(dst), QByteArray("kept"));

    // Any other mode always copies.
    EXPECT_TRUE(MuFileCopy(dst, src, static_cast<TMuFileCopyMode>(7)));
    EXPECT_EQ(TestEnv::readBytes(dst), QByteArray("new!"));

    // Missing folders of the destination are made.
    EXPECT_TRUE(MuFileCopy(dir + "/a/b/c/copy", src, mfcIfMissing));
    EXPECT_EQ(TestEnv::readBytes(dir + "/a/b/c/copy"), QByteArray("new!"));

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

    EXPECT_TRUE(FileDelete(dir + "/file", false));
    EXPECT_FALSE(QFileInfo::exists(dir + "/file"));
    EXPECT_TRUE(FileDelete(dir + "/link/", false)); // the link, not its target
    EXPECT_TRUE(FileDelete(dir + "/tree", false));
    EXPECT_FALSE(QFileInfo::exists(dir + "/tree"));
    EXPECT_EQ(TestEnv::readBytes(dir + "/kept/inside"), QByteArray("x"));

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
    const QStringList inTrash = QDir(trash).entryList({"trashme*"}, QDir::Files);
    ASSERT_EQ(inTrash.size(), 1) << trash.toStdString();
    EXPECT_EQ(TestEnv::readBytes(trash + "/" + inTrash.first()), QByteArray("keep me in the trash"));
}

TEST(MulibDisk, FindsEveryFileOnceEvenWithLinkLoops)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/a.txt", "x");
    TestEnv::writeBytes(dir + "/sub/b.txt", "x");
    TestEnv::writeBytes(dir + "/sub/deeper/.c", "x");
    QFile::link(dir, dir + "/sub/loop");

    QStringList list{"already there"};
    _FindFileFunc(&list, dir);
    EXPECT_EQ(sorted(list),
              sorted({"already there", dir + "/a.txt", dir + "/sub/b.txt", dir + "/sub/deeper/.c"}));

    QStringList withSlash;
    _FindFileFunc(&withSlash, dir + "/sub/");
    EXPECT_TRUE(withSlash.contains(dir + "/sub/b.txt"));

    QStringList none;
    _FindFileFunc(&none, dir + "/missing");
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
    ASSERT_TRUE(GetDirList(&folders, &files, dir, false, false));
    EXPECT_EQ(sorted(folders), QStringList{dir + "/sub/"});
    EXPECT_EQ(sorted(files), QStringList{dir + "/file.txt"});

    folders.clear();
    files.clear();
    ASSERT_TRUE(GetDirList(&folders, &files, dir + "/", true, true));
    EXPECT_EQ(sorted(folders), sorted({dir + "/../", dir + "/sub/", dir + "/.hiddensub/"}));
    EXPECT_EQ(sorted(files), sorted({dir + "/file.txt", dir + "/.hidden", dir + "/pipe"}));

    // A relative folder gets its "/" too; a null list is skipped.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir);
    files.clear();
    EXPECT_TRUE(GetDirList(nullptr, &files, "sub", false, false));
    ASSERT_TRUE(GetDirList(nullptr, &files, ".", false, false));
    QDir::setCurrent(saved);
    EXPECT_EQ(files, QStringList{"./file.txt"});

    EXPECT_FALSE(GetDirList(&folders, &files, dir + "/missing", true, true));
    EXPECT_FALSE(GetDirList(&folders, &files, dir + "/file.txt", true, true));
}

TEST(MulibDisk, SortIgnoresCaseAndKeepsEqualItemsInOrder)
{
    QStringList list{"b", "A", "a", "B"};
    SortStringList(&list, 0);
    EXPECT_EQ(list, (QStringList{"A", "a", "b", "B"}));
    list = {"b", "A", "a", "c"};
    SortStringList(&list, 1);
    EXPECT_EQ(list, (QStringList{"c", "b", "A", "a"}));
    SortStringList(nullptr, 0);
}

TEST(MulibDisk, StartUpEntryIsAPerUserDesktopEntry)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/autostart/My Reader.desktop";
    ASSERT_TRUE(
        AutoRun_Reg("My Reader", "/opt/my reader/marlune", {"--tray", "a \"b\" $HOME `x` 100%\\"}, 0));
    const QString text = QString::fromUtf8(TestEnv::readBytes(file));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nName=My Reader\n"));
    EXPECT_TRUE(
        text.contains(R"(Exec="/opt/my reader/marlune" "--tray" "a \\"b\\" \\$HOME \\`x\\` 100%%\\\\")"))
        << text.toStdString();

    EXPECT_FALSE(AutoRun_Reg("All Users", "/bin/true", {}, 1)); // machine-wide is refused
    EXPECT_TRUE(AutoRun_Del("My Reader", 0));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(AutoRun_Del("My Reader", 0)); // nothing left: done

    // An entry someone else wrote stays.
    TestEnv::writeBytes(file, "[Desktop Entry]\nType=Application\nExec=other\n");
    EXPECT_FALSE(AutoRun_Del("My Reader", 0));
    EXPECT_TRUE(QFileInfo::exists(file));
    QFile::remove(file);
}

TEST(MulibDisk, ShortcutIsADesktopLink)
{
    const QString dir = TestEnv::freshDir();
    EXPECT_FALSE(CreateShortCut("Reader", dir, "/opt/reader/marlune", "unused", false)); // no .pif
    EXPECT_FALSE(QFileInfo::exists(dir + "/Reader.desktop"));

    ASSERT_TRUE(CreateShortCut("Reader", dir, "/opt/my reader/marlune", "unused", true));
    const QString text = QString::fromUtf8(TestEnv::readBytes(dir + "/Reader.desktop"));
    EXPECT_EQ(text, "[Desktop Entry]\nType=Link\nName=Reader\nComment=Reader\n"
                    "URL=file:///opt/my%20reader/marlune\n");

    TestEnv::writeBytes(dir + "/Other.pif", "");
    EXPECT_TRUE(CreateShortCut("Other", dir + "/", "/x", "", false));
    EXPECT_FALSE(CreateShortCut("Reader", dir + "/missing", "/x", "", true));
}

TEST(MulibDisk, ShellExecWaitRunsTheProgramToItsEnd)
{
    const QString dir = TestEnv::freshDir();
    const QString out = dir + "/out file";
    bool timerFired = false;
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

    EXPECT_FALSE(ShellExecWait(nullptr, "/no/such/program", "", "", 1));
}

TEST(MulibDisk, WindowPlacement)
{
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
