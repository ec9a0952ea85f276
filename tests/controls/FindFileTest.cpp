/*
 * Checks TFindFile, which collects files matching a name.extension mask in a folder and, if asked,
 * in its subfolders. The static SplitFileName and FileNameComp are checked on tables of their own.
 * The other tests build real trees in a fresh folder, run Find() and inspect its count, FileList
 * and FolderList. FileList holds full paths while folders are shown and bare names after
 * SetFolder(false). OnFolder is asked before a folder is searched and can refuse it. Hidden names,
 * named pipes, links and unreadable folders are covered too.
 */
#include "controls/FindFile.h"
#include "platform/ProgramFolder.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Takes a copy and sorts it, so the checks do not depend on the order the directory returns.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A folder holding the given files (paths relative to it, "/" makes subfolders).
QString makeTree(const QStringList &files)
{
    // The trailing slash lets the file paths be appended directly.
    const QString dir = TestEnv::freshDir(QStringLiteral("find")) + QLatin1Char('/');
    for (const QString &file : files)
        TestEnv::writeBytes(dir + file, "x");
    return dir;
}

// Searches only the one folder and returns bare names, sorted.
QStringList findNames(const QString &dir, const QString &mask)
{
    TFindFile finder;
    finder.SetDir(dir);
    finder.SetExt(mask);
    finder.SetFolder(false);
    finder.Find();
    return sorted(finder.FileList);
}

} // namespace

TEST(FindFileTest, SplitsAtTheLastDot)
{
    const struct {
        const char *text, *name, *ext;
    } cases[] = {{"a.b.txt", "a.b", "txt"}, {".x", "", "x"}, {"readme", "readme", ""}, {"a.", "a", ""}};
    for (const auto &c : cases) {
        QString name, ext;
        TFindFile::SplitFileName(QString::fromUtf8(c.text), name, ext);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(ext, QString::fromUtf8(c.ext)) << c.text;
    }
}

TEST(FindFileTest, MaskPartsMatchExactPrefixOrAnything)
{
    const struct {
        const char *text, *mask;
        bool match;
    } cases[] = {
        {"anything", "*", true}, {"", "*", true},        {"x", "", false},      {"", "", false},
        {"LNG", "lng", true},    {"lngx", "lng", false}, {"han", "h*", true},   {"H24", "h*", true},
        {"xh", "h*", false},     {"abc", "ab*", true},   {"ABX", "ab*", true},  {"xab", "ab*", false},
        {"a*b", "a*b*", true},   {"axb", "a*b*", false}, {"abz", "ab*z", true}, {"a?c", "a?c", true},
        {"abc", "a?c", false},   {"", "ab*", false},
    };
    // The table expects "*" to match anything, even empty text, and an empty mask to match
    // nothing. Case is ignored, "?" is an ordinary character, and a mask ending in a star needs
    // its text before the last star as a prefix, so "axb" fails "a*b*".
    for (const auto &c : cases)
        EXPECT_EQ(TFindFile::FileNameComp(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.match)
            << c.text << " vs " << c.mask;
}

TEST(FindFileTest, DirectoryAndMaskSetters)
{
    TFindFile finder;
    EXPECT_EQ(finder.Directory(), "/");
    EXPECT_EQ(finder.Ext(), "*.*");
    EXPECT_TRUE(finder.ShowArchive());
    EXPECT_TRUE(finder.ShowFolder());
    EXPECT_FALSE(finder.ShowHidden());
    EXPECT_FALSE(finder.FindSubFolder);

    finder.SetDir(QStringLiteral("/usr/share"));
    // SetDir adds a missing trailing slash and does not double one; an empty folder falls back to
    // the program folder, and an empty mask to "*.*".
    EXPECT_EQ(finder.Directory(), "/usr/share/");
    EXPECT_EQ(finder.Path(), "/usr/share/");
    finder.SetDir(QStringLiteral("/usr/"));
    EXPECT_EQ(finder.Directory(), "/usr/");
    finder.SetDir(QString());
    EXPECT_EQ(finder.Directory(), ProgramFolder::folder() + "/");
    finder.SetExt(QString());
    EXPECT_EQ(finder.Ext(), "*.*");
}

TEST(FindFileTest, MasksSelectFiles)
{
    // The names mix upper case, a double extension (ko.lng.bak) and near misses such as x.lngx and
    // xab.txt.
    const QString dir = makeTree({"de.lng", "KO.LNG", "ko.lng.bak", "x.lngx", "a.han", "b.h24", "c.htm",
                                  "d.txt", "abc.txt", "ABX.TXT", "xab.txt", "readme"});
    const struct {
        const char *mask;
        QStringList expected;
    } cases[] = {
        {"*.lng", {"KO.LNG", "de.lng"}},
        {"*.h*", {"a.han", "b.h24", "c.htm"}},
        {"ab*.txt", {"ABX.TXT", "abc.txt"}},
        {"*", {}},
        {"readme", {}},
        {"readme.", {}}, // an empty extension mask matches nothing
        {"*.*",
         {"ABX.TXT", "KO.LNG", "a.han", "abc.txt", "b.h24", "c.htm", "d.txt", "de.lng", "ko.lng.bak",
          "readme", "x.lngx", "xab.txt"}},
    };
    // "*" and "readme" have no extension part, and an empty extension mask matches nothing; "*.*"
    // also takes readme because "*" matches an empty extension, while "*.lng" drops ko.lng.bak,
    // whose last extension is bak.
    for (const auto &c : cases)
        EXPECT_EQ(findNames(dir, QString::fromUtf8(c.mask)), c.expected) << c.mask;
}

TEST(FindFileTest, WithoutSubfoldersListsThemButNotTheirFiles)
{
    const QString dir = makeTree({"top.txt", "one/a.txt", "two/b.txt"});
    TFindFile finder;
    finder.SetDir(dir);
    int asked = 0;
    finder.OnFolder = [&](QObject *sender, const QString &, bool &) {
        EXPECT_EQ(sender, &finder);
        ++asked;
    };
    // Find() returns the number of files. FolderList holds the start folder first, then the
    // subfolders it saw without searching them.
    EXPECT_EQ(finder.Find(), 1);
    EXPECT_EQ(finder.FileList, QStringList{dir + "top.txt"});
    ASSERT_EQ(finder.FolderList.size(), 3);
    EXPECT_EQ(finder.FolderList.first(), dir);
    EXPECT_EQ(sorted(finder.FolderList.mid(1)), (QStringList{dir + "one/", dir + "two/"}));
    EXPECT_EQ(asked, 1); // only the start folder is asked
}

TEST(FindFileTest, SubfolderSearchIsDepthFirstAndAsksEachFolder)
{
    const QString dir =
        makeTree({"top.txt", "one/a.txt", "one/deep/c.txt", "one/b.txt", "two/d.txt", "two/e.txt"});
    TFindFile finder;
    finder.SetDir(dir);
    finder.FindSubFolder = true;
    QStringList asked;
    finder.OnFolder = [&](QObject *, const QString &folder, bool &accept) {
        EXPECT_TRUE(accept);
        asked << folder;
    };
    // Six files in four folders. OnFolder receives accept already true, and the folders are listed
    // in the order they were asked.
    EXPECT_EQ(finder.Find(), 6);
    EXPECT_EQ(finder.FolderList, asked);
    EXPECT_EQ(finder.FolderList.first(), dir);
    EXPECT_EQ(sorted(finder.FolderList), (QStringList{dir, dir + "one/", dir + "one/deep/", dir + "two/"}));
    // Depth first: the files below one subfolder stand together in the list.
    for (const QString &folder : {dir + "one/", dir + "one/deep/", dir + "two/"}) {
        const auto inside = [&](const QString &file) { return file.startsWith(folder); };
        const auto first = std::find_if(finder.FileList.begin(), finder.FileList.end(), inside);
        const auto end = std::find_if_not(first, finder.FileList.end(), inside);
        EXPECT_EQ(std::count_if(finder.FileList.begin(), finder.FileList.end(), inside), end - first)
            << folder.toStdString();
    }

    finder.SetFolder(false);
    finder.Find();
    EXPECT_EQ(sorted(finder.FileList), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "top.txt"}));
}

TEST(FindFileTest, RefusedFoldersAreNeitherListedNorSearched)
{
    const QString dir = makeTree({"top.txt", "one/a.txt", "one/deep/c.txt", "two/d.txt"});
    TFindFile finder;
    finder.SetDir(dir);
    finder.FindSubFolder = true;
    finder.OnFolder = [&](QObject *, const QString &folder, bool &accept) {
        // Refusing one/ also drops one/deep/, which is never reached; refusing every folder, the
        // start included, gives zero and two empty lists.
        accept = folder != dir + "one/";
    };
    EXPECT_EQ(finder.Find(), 2);
    EXPECT_EQ(sorted(finder.FileList), (QStringList{dir + "top.txt", dir + "two/d.txt"}));
    EXPECT_EQ(sorted(finder.FolderList), (QStringList{dir, dir + "two/"}));

    finder.OnFolder = [](QObject *, const QString &, bool &accept) { accept = false; };
    EXPECT_EQ(finder.Find(), 0);
    EXPECT_TRUE(finder.FileList.isEmpty());
    EXPECT_TRUE(finder.FolderList.isEmpty());
}

TEST(FindFileTest, HiddenAndSystemEntriesNeedTheirFlags)
{
    const QString dir = makeTree({"seen.txt", ".hidden.txt", ".secret/inside.txt", "open/in.txt"});
    // A named pipe is neither a plain file nor a folder, so it should appear only after
    // SetSystem(true).
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "pipe.txt").constData(), 0600), 0);
    TFindFile finder;
    finder.SetDir(dir);
    finder.FindSubFolder = true;
    finder.SetFolder(false);
    finder.Find();
    // Names starting with a dot count as hidden, so .secret is neither searched nor listed until
    // SetHidden(true).
    EXPECT_EQ(sorted(finder.FileList), (QStringList{"in.txt", "seen.txt"}));
    EXPECT_FALSE(finder.FolderList.contains(dir + ".secret/"));

    finder.SetHidden(true);
    finder.Find();
    EXPECT_EQ(sorted(finder.FileList), (QStringList{".hidden.txt", "in.txt", "inside.txt", "seen.txt"}));
    EXPECT_TRUE(finder.FolderList.contains(dir + ".secret/"));

    finder.SetSystem(true);
    finder.Find();
    EXPECT_TRUE(finder.FileList.contains("pipe.txt"));
}

TEST(FindFileTest, LinkCyclesEndAndLinkedFoldersAreSearchedOnce)
{
    const QString dir = makeTree({"a.txt", "sub/b.txt", "other/c.txt"});
    ASSERT_TRUE(QFile::link(dir, dir + "sub/back"));         // back to the start: a cycle
    ASSERT_TRUE(QFile::link(dir + "sub", dir + "sub/self")); // a folder linked to itself
    ASSERT_TRUE(QFile::link(dir + "other", dir + "alias"));  // the same folder under two names
    ASSERT_TRUE(QFile::link(dir + "missing", dir + "dangling.txt"));
    TFindFile finder;
    finder.SetDir(dir);
    finder.FindSubFolder = true;
    finder.SetFolder(false);
    // Despite the cycle, the self-link and the alias, each real file is found once and only three
    // folders are listed; the dangling link adds no file.
    EXPECT_EQ(finder.Find(), 3);
    EXPECT_EQ(sorted(finder.FileList), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(finder.FolderList.size(), 3);
}

TEST(FindFileTest, MissingAndUnreadableFoldersGiveNothing)
{
    TFindFile finder;
    finder.FindSubFolder = true;
    finder.SetDir(TestEnv::freshDir() + "/missing");
    EXPECT_EQ(finder.Find(), 0);
    // A missing folder gives no files but stays in FolderList as the start folder.
    EXPECT_EQ(finder.FolderList, QStringList{finder.Directory()});

    const QString dir = makeTree({"a.txt", "locked/b.txt"});
    ASSERT_EQ(chmod(QFile::encodeName(dir + "locked").constData(), 0), 0);
    const bool stillReadable = QDir(dir + "locked").isReadable(); // the super-user reads anyway
    finder.SetDir(dir);
    finder.SetFolder(false);
    finder.Find();
    EXPECT_TRUE(finder.FolderList.contains(dir + "locked/"));
    // The file check only applies when the system really refuses the read.
    if (!stillReadable) {
        EXPECT_EQ(finder.FileList, QStringList{"a.txt"});
    }
    // Restores the permissions so the folder can be read and removed again.
    chmod(QFile::encodeName(dir + "locked").constData(), 0700);
}
