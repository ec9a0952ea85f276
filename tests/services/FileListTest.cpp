/*
 * Tests the recent-documents and favourite-folders lists: how stored entries are parsed, how
 * adding, removing and looking up a document changes the list, how a position and size are stored
 * and derived, and how a text view saves its place and gets it back. Each test starts from a fresh
 * TAppContext and works on its TRecentLists, either directly or through a TMuViewText whose client
 * asks the list for its start position. The last test writes the options file, rebuilds the
 * context and checks that order, favourites and places come back.
 */
#include "services/FileList.h"

#include "services/AppContext.h"

#include "core/DocAddress.h"
#include "core/Mufileinfo.h"
#include "services/MuOption.h"
#include "tests/support/TestEnv.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

// Lets failure messages show tabs and the two control characters that split entry fields as
// visible marks, so two entries that differ only there can be told apart.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"'
        << QString(s)
               .replace(u'\t', QStringLiteral("<TAB>"))
               .replace(QChar(1), QStringLiteral("<01>"))
               .replace(QChar(5), QStringLiteral("<05>"))
               .toStdString()
        << '"';
}

namespace {

const QString kTab = QStringLiteral("\t");
// Marks where the fields of a file-info line start; ParseItem cases show the position right after
// it and the size in the next tab-separated field.
const QString kField = QString(QChar(1));
// Separates the path and optional "(n%)" part of an old-form entry from its position.
const QString kOldPos = QString(QChar(5));

// A recent-file entry read back: its whole address (levels joined by "|"), position and size.
struct Entry {
    QString address;
    int pos = 0;
    int size = 0;
    bool operator==(const Entry &) const = default;
};

void PrintTo(const Entry &e, std::ostream *os)
{
    *os << e.address.toStdString() << " @" << e.pos << " size " << e.size;
}

// Reads a stored line back through getSplit, and fails the test if the line cannot be read.
Entry entryOf(const QString &line)
{
    TMuFileInfo info;
    EXPECT_TRUE(getSplit(&info, line)) << line.toStdString();
    // Levels of a chained address are joined with "|" so a member inside a container reads as
    // "/docs/x.zip|b.txt"; a negative position is reported as 0.
    return {info.getFiles().join(u'|'), std::max(info.getPos(), 0), info.getSize()};
}

// A fresh process as far as the lists go.
class FileListTest : public ::testing::Test {
protected:
    // A new start of the program: only its files carry over.
    void reset() { program.emplace(); }

    QStringList &files() { return context.Lists().Files; }
    QStringList &folders() { return context.Lists().Folders; }

    // Declared before context and lists, because members are built in declaration order and both
    // references take their object from it.
    std::optional<TAppContext> program{std::in_place};
    TAppContext &context = *program;
    TRecentLists &lists = context.Lists();
};

// ---- Reading entries --------------------------------------------------------------------

TEST_F(FileListTest, ParseItemReadsBothForms)
{
    // One row per entry form: the expected path (the disk file), the full file, the display text,
    // the percentage text and the position.
    struct Case {
        const char *name;
        QString entry;
        QString path, file, display, percent;
        int pos;
    };
    const Case cases[] = {
        {"old entry with percentage and position", "C:\\a.txt\t(12.5%)" + kOldPos + "300", "C:\\a.txt",
         "C:\\a.txt", "C:\\a.txt", "12.5%", 300},
        {"old chain: the path is the disk file", " C:\\x.zip/?b.txt \t ( 3% ) " + kOldPos + "10 ",
         "C:\\x.zip", "C:\\x.zip/?b.txt", "C:\\x.zip/?b.txt", "3%", 10},
        {"old entry, negative position", "C:\\a.txt" + kOldPos + "-5", "C:\\a.txt", "C:\\a.txt", "C:\\a.txt",
         "", 0},
        {"old entry, position not a number", "C:\\a.txt\t(1%)" + kOldPos + "x1", "C:\\a.txt", "C:\\a.txt",
         "C:\\a.txt", "1%", 0},
        {"plain Windows path", "  C:\\docs\\a.txt  ", "C:\\docs\\a.txt", "C:\\docs\\a.txt", "C:\\docs\\a.txt",
         "", 0},
        {"level mark without a backslash", "/home/u/x.zip/?a.txt", "/home/u/x.zip", "/home/u/x.zip/?a.txt",
         "/home/u/x.zip/?a.txt", "", 0},
        {"file-info line", "/docs/x.zip\ta.txt\t" + kField + "250\t1000\t0\t\t250\t0\t0\t0\t", "/docs/x.zip",
         "/docs/x.zip", "/docs/x.zip", "25.0", 250},
        {"file-info line without a size", "/docs/a.txt\t" + kField + "250\t0\t", "/docs/a.txt", "/docs/a.txt",
         "/docs/a.txt", "0.0", 250},
        {"position past the size", "/docs/a.txt\t" + kField + "2000\t1000\t", "/docs/a.txt", "/docs/a.txt",
         "/docs/a.txt", "0.0", 2000},
        {"no position", "/docs/a.txt\t" + kField, "/docs/a.txt", "/docs/a.txt", "/docs/a.txt", "0.0", 0},
        {"a backslash in the memo keeps the line a file-info line",
         "/docs/a.txt\t" + kField + "5\t10\t0\tsee c:\\notes\t", "/docs/a.txt", "/docs/a.txt", "/docs/a.txt",
         "50.0", 5},
        {"plain path", "/docs/a.txt", "/docs/a.txt", "/docs/a.txt", "/docs/a.txt", "0.0", 0},
    };
    // For a file-info line all three strings are the disk file alone, while an old chain keeps the
    // member in file and display; the percentage is position over size with one decimal, e.g. 250
    // of 1000 gives "25.0".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path, file, display, percent;
        // Starts from a value no case expects, so each case proves the position is written and not
        // left over.
        int pos = -7;
        EXPECT_EQ(FileList_ParseItem(c.entry, path, file, display, pos, percent), c.display);
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(pos, c.pos);
    }
}

// Unreadable means empty, "0", or a file-info line with an empty path; the display and return
// value are the entry itself, and every other output keeps its old value.
TEST_F(FileListTest, ParseItemOfAnUnreadableEntryOnlySetsTheDisplay)
{
    for (const QString &entry : {QString(), QStringLiteral("0"), "\t" + kField + "5\t"}) {
        SCOPED_TRACE(entry.toStdString());
        QString path = "p", file = "f", display, percent = "x";
        int pos = 9;
        EXPECT_EQ(FileList_ParseItem(entry, path, file, display, pos, percent), entry);
        EXPECT_EQ(display, entry);
        EXPECT_EQ(path, "p");
        EXPECT_EQ(file, "f");
        EXPECT_EQ(percent, "x");
        EXPECT_EQ(pos, 9);
    }
}

// ---- Adding, removing and looking up documents --------------------------------------------

TEST_F(FileListTest, AddingAgainMovesTheDocumentToTheTopWithItsNewPlace)
{
    // Each add goes to the top, so b is above a after these two calls.
    FileList_Add(lists, TDocAddress::parse("/docs/a.txt"));
    FileList_Add(lists, TDocAddress::parse("/docs/b.txt"));
    ASSERT_EQ(files().size(), 2);
    EXPECT_EQ(entryOf(files().at(0)).address, "/docs/b.txt");
    EXPECT_EQ(entryOf(files().at(1)), (Entry{"/docs/a.txt", 0, 0}));

    // Without a percentage the size is derived as if 1% had been read: 500 * 100 / 1 = 50000.
    FileList_AddPos(lists, "/docs/a.txt", QString(), 500);
    ASSERT_EQ(files().size(), 2);
    EXPECT_EQ(entryOf(files().at(0)), (Entry{"/docs/a.txt", 500, 50000}));
    EXPECT_EQ(entryOf(files().at(1)).address, "/docs/b.txt");
    // FileList_First returns the top line as stored, not a parsed address.
    EXPECT_EQ(FileList_First(lists), files().at(0));

    // A spec that carries its own place keeps it when no position is given.
    FileList_Add(lists, TDocAddress::parse(files().at(1)));
    EXPECT_EQ(entryOf(files().at(0)).address, "/docs/b.txt");
    // The spec's own position 700 and size 9000 are stored as given, since no position is passed.
    FileList_Add(lists, TDocAddress::parse("/docs/a.txt\t" + kField + "700\t9000\t"));
    EXPECT_EQ(entryOf(files().at(0)), (Entry{"/docs/a.txt", 700, 9000}));
}

// Old-form specs are rewritten into file-info lines: backslashes become slashes, the old position
// mark disappears, and a chain is stored as levels.
TEST_F(FileListTest, OldFormsAreStoredAsFileInfoLines)
{
    struct Case {
        const char *name;
        QString spec;
        QString percent;
        int position;
        Entry stored;
    };
    // A percentage inside the spec wins over the one passed in: 300 at 12.5% gives 300 * 100 /
    // 12.5 = 2400, and the passed "(90%)" is ignored; a passed position of 400 wins over the
    // spec's 300, giving 400 * 100 / 50 = 800.
    const Case cases[] = {
        {"plain Windows path", "C:\\docs\\a.txt", "", 0, {"C:/docs/a.txt", 0, 0}},
        {"plain Windows path with a position", "C:\\docs\\a.txt", "", 500, {"C:/docs/a.txt", 500, 50000}},
        {"old entry: its own place and percentage",
         "C:\\a.txt\t(12.5%)" + kOldPos + "300",
         "(90%)",
         0,
         {"C:/a.txt", 300, 2400}},
        {"old entry: a given position wins",
         "C:\\a.txt\t(50%)" + kOldPos + "300",
         "",
         400,
         {"C:/a.txt", 400, 800}},
        {"old chain",
         "C:\\x.zip/?sub/b.txt\t(10.0%)" + kOldPos + "20",
         "",
         0,
         {"C:/x.zip|sub/b.txt", 20, 200}},
        {"old entry without a percentage", "C:\\a.txt" + kOldPos + "30", "", 0, {"C:/a.txt", 30, 3000}},
        {"level marks of this system", "/home/u/x.zip/?a.txt", "", 9, {"/home/u/x.zip|a.txt", 9, 900}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList list;
        // The spec goes into a local list, so the app's own lists play no part in these checks.
        StrList_AddFile(lists, &list, c.spec, c.percent, c.position);
        ASSERT_EQ(list.size(), 1);
        EXPECT_FALSE(list.at(0).contains(u'\\'));
        EXPECT_FALSE(list.at(0).contains(kOldPos));
        EXPECT_EQ(entryOf(list.at(0)), c.stored);
    }
}

// The size is position * 100 / percent, with parentheses, spaces and the percent sign ignored:
// 1000 at 50% gives 2000, and 100 at 25% gives 400.
TEST_F(FileListTest, SizeIsDerivedFromThePercentageWhenTheRecordHasNone)
{
    struct Case {
        QString percent;
        int position;
        int size;
    };
    // A percentage that is empty, not above 0 or not a number counts as 1, so 10 gives 1000; a
    // result too large for an int32 is capped, as 2e9 at 0.0001% shows.
    const Case cases[] = {
        {"(50.0%)", 1000, 2000},
        {"", 1000, 100000},
        {" ( 25 % ) ", 100, 400},
        {"(0%)", 10, 1000},                                          // not above 0: counts as 1
        {"(-3%)", 10, 1000},                                         // the same
        {"(abc%)", 10, 1000},                                        // not a number: the same
        {"(50.0%)", 0, 0},                                           // nothing read yet
        {"0.0001", 2000000000, std::numeric_limits<int32_t>::max()}, // kept within a record's size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent.toStdString());
        QStringList list;
        StrList_AddFile(lists, &list, "/docs/a.txt", c.percent, c.position);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(entryOf(list.at(0)).size, c.size);
    }

    // A record with a size of its own keeps it.
    QStringList list;
    // The record's own size 77 is kept even though 1000 at 50% would give 2000.
    StrList_AddFile(lists, &list, "/docs/a.txt\t" + kField + "5\t77\t", "(50%)", 1000);
    EXPECT_EQ(entryOf(list.at(0)), (Entry{"/docs/a.txt", 1000, 77}));
}

// Members of one container share a single entry, so reading another member replaces the first
// one's entry instead of adding a line.
TEST_F(FileListTest, OneEntryPerDiskFile)
{
    FileList_Add(lists, TDocAddress::parse("/docs/x.zip\ta.txt"));
    FileList_Add(lists, TDocAddress::parse("/docs/other.txt"));
    FileList_AddPos(lists, "/docs/x.zip\tb.txt", QString(), 40);
    ASSERT_EQ(files().size(), 2);
    EXPECT_EQ(entryOf(files().at(0)).address, "/docs/x.zip|b.txt"); // the member read last
    EXPECT_EQ(entryOf(files().at(1)).address, "/docs/other.txt");

    // The saved place belongs to the whole address: another member of the container has none.
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/x.zip\ta.txt")), 0);
    // The old "/?" level mark finds the same entry as the tab form.
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/x.zip/?b.txt")), 40);
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/x.zip")), 0);

    // Removal matches on the disk file alone, so any member name removes the container's entry.
    FileList_Remove(lists, TDocAddress::parse("/docs/x.zip\tanything.txt"));
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(entryOf(files().at(0)).address, "/docs/other.txt");
}

// Names that differ only in case are two files, and two members: each keeps its own
// entry and place, and a lookup or removal in other case finds none of them.
TEST_F(FileListTest, NamesThatDifferOnlyInCaseAreEachThemselves)
{
    FileList_AddPos(lists, "/docs/A.txt", QString(), 10);
    FileList_AddPos(lists, "/docs/a.txt", QString(), 20);
    FileList_AddPos(lists, "/Docs/a.txt", QString(), 30);
    FileList_AddPos(lists, "/docs/x.zip\tUPPER.TXT", QString(), 40);
    FileList_AddPos(lists, "/docs/X.ZIP\tupper.txt", QString(), 50);
    // Five different names give five entries; none replaced another.
    ASSERT_EQ(files().size(), 5);

    const struct {
        const char *address;
        int position;
    } cases[] = {
        {"/docs/A.txt", 10},
        {"/docs/a.txt", 20},
        {"/Docs/a.txt", 30},
        {"/DOCS/A.TXT", 0},
        {"/docs/x.zip\tUPPER.TXT", 40},
        {"/docs/x.zip\tupper.txt", 0},
        {"/docs/X.ZIP\tupper.txt", 50},
        {"/docs/X.ZIP\tUPPER.TXT", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse(QString::fromUtf8(c.address))), c.position);
    }

    // Adding one again replaces its own entry only.
    FileList_AddPos(lists, "/docs/a.txt", QString(), 21);
    ASSERT_EQ(files().size(), 5);
    EXPECT_EQ(entryOf(files().at(0)), (Entry{"/docs/a.txt", 21, 2100}));
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/A.txt")), 10);

    // Removal in other case matches nothing and leaves the count at 5.
    FileList_Remove(lists, TDocAddress::parse("/DOCS/A.TXT"));
    EXPECT_EQ(files().size(), 5);
    FileList_Remove(lists, TDocAddress::parse("/docs/A.txt"));
    ASSERT_EQ(files().size(), 4);
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/A.txt")), 0);
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/a.txt")), 21);
}

// Unlike text members, another picture in the same container gets the position saved for the one
// read.
TEST_F(FileListTest, SavedPositionOfAPictureIsThatOfItsContainer)
{
    FileList_AddPos(lists, "/comics/x.cbz\tp01.jpg", QString(), 77);
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/comics/x.cbz\tp02.jpg")), 77);
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/comics/x.cbz\tp01.jpg")), 77);
}

// GetPos and Remove walk from the end of the list and drop every unreadable entry they pass before
// reaching the one they look for.
TEST_F(FileListTest, UnreadableEntriesAreDroppedByTheWalks)
{
    files() = {"/docs/a.txt\t" + kField + "3\t", "0", "\t" + kField + "5\t",
               "/docs/b.txt\t" + kField + "4\t"};
    // Walking from the end, "\t<01>5\t" and "0" are dropped, while b is passed over and kept,
    // leaving a and b.
    EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse("/docs/a.txt")),
              3); // found after the walk from the end passed the others
    EXPECT_EQ(files().size(), 2);

    files() = {"/docs/a.txt\t" + kField + "3\t", "", "/docs/b.txt\t" + kField + "4\t"};
    FileList_Remove(lists, TDocAddress::parse("/docs/b.txt"));
    // b is the last line, so the walk found it first and never reached the empty entry above it.
    EXPECT_EQ(files(), QStringList({"/docs/a.txt\t" + kField + "3\t", ""})); // the walk stopped at b
    // This walk passes the empty entry and drops it before removing a, so nothing is left.
    FileList_Remove(lists, TDocAddress::parse("/docs/a.txt"));
    EXPECT_TRUE(files().isEmpty());
}

// Empty, "0", blank, or an empty path: adding, removing and looking up such a spec leaves the list
// as it was and finds no place.
TEST_F(FileListTest, UnreadableSpecChangesNothing)
{
    FileList_Add(lists, TDocAddress::parse("/docs/a.txt"));
    const QStringList before = files();
    for (const QString &spec :
         {QString(), QStringLiteral("0"), "\t" + kField + "5\t", QStringLiteral("   ")}) {
        SCOPED_TRACE(spec.toStdString());
        FileList_Add(lists, TDocAddress::parse(spec));
        FileList_Remove(lists, TDocAddress::parse(spec));
        EXPECT_EQ(FileList_GetPos(lists, TDocAddress::parse(spec)), 0);
        EXPECT_EQ(files(), before);
    }
}

// After five adds only the newest entries up to the maximum are kept; 0 keeps none, while a
// negative maximum, or one above the count, keeps all five.
TEST_F(FileListTest, MaximumCutsTheOldestEntries)
{
    struct Case {
        int maximum;
        QStringList kept;
    };
    const Case cases[] = {
        {3, {"/d/5.txt", "/d/4.txt", "/d/3.txt"}},
        {1, {"/d/5.txt"}},
        {0, {}},
        {-1, {"/d/5.txt", "/d/4.txt", "/d/3.txt", "/d/2.txt", "/d/1.txt"}},
        {30, {"/d/5.txt", "/d/4.txt", "/d/3.txt", "/d/2.txt", "/d/1.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maximum);
        // The file list takes its maximum from the settings, while StrList_AddFolder is also
        // passed it directly below.
        context.Settings().Set(&TMuOption::FileMax, c.maximum);
        context.Settings().Set(&TMuOption::FolderMax, c.maximum);
        QStringList list, folderList;
        for (int i = 1; i <= 5; ++i) {
            StrList_AddFile(lists, &list, QStringLiteral("/d/%1.txt").arg(i), QString(), 0);
            // Each folder is stored with a trailing slash and follows the same rule for the
            // maximum as the files.
            StrList_AddFolder(&folderList, QStringLiteral("/f%1").arg(i), c.maximum);
        }
        QStringList kept;
        for (const QString &line : list)
            kept << entryOf(line).address;
        EXPECT_EQ(kept, c.kept);
        QStringList keptFolders;
        for (const QString &file : c.kept)
            keptFolders << "/f" + file.mid(3, 1) + "/";
        EXPECT_EQ(folderList, keptFolders);
    }
}

// By default, adding a document puts its folder at the top of the favourites, whichever list took
// it; a member inside a container gives the container's folder.
TEST_F(FileListTest, DocumentFoldersBecomeFavouritesWhenAsked)
{
    QStringList other;
    StrList_AddFile(lists, &other, "/books/novel/a.txt", QString(), 0);
    StrList_AddFile(lists, &other, "/comics/x.cbz\tp1.jpg", QString(), 0);
    EXPECT_EQ(folders(), QStringList({"/comics/", "/books/novel/"})); // whatever list took the document

    // With FolderAddAuto off, an added document leaves the favourites alone.
    context.Settings().Set(&TMuOption::FolderAddAuto, false);
    FileList_Add(lists, TDocAddress::parse("/elsewhere/b.txt"));
    EXPECT_EQ(folders(), QStringList({"/comics/", "/books/novel/"}));

    // A document without a folder part adds no favourite.
    context.Settings().Set(&TMuOption::FolderAddAuto, true);
    FileList_Add(lists, TDocAddress::parse("c.txt"));
    EXPECT_EQ(folders().size(), 2);
}

// A null list pointer, or a null view, makes each call do nothing and return an empty answer, and
// the app's own lists stay empty.
TEST_F(FileListTest, AbsentListsStayAbsent)
{
    StrList_AddFile(lists, nullptr, "/docs/a.txt", "(5%)", 5);
    StrList_RemoveFile(nullptr, TDocAddress::parse("/docs/a.txt"));
    StrList_AddFolder(nullptr, "/docs", 30);
    StrList_RemoveFolder(nullptr, "/docs");
    EXPECT_EQ(StrList_GetFilePos(nullptr, TDocAddress::parse("/docs/a.txt")), 0);
    EXPECT_EQ(StrList_First(nullptr), QString());
    FileList_SaveView(lists, nullptr);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(folders().isEmpty());
}

// ---- Favourites ---------------------------------------------------------------------------

TEST_F(FileListTest, FavouritesAreUnique)
{
    // Each folder is stored with a trailing slash, so "/media/Books" and "/media/Books/" are one
    // favourite.
    FolderList_Add(lists, "/media/Books");
    FolderList_Add(lists, "/home/me");
    FolderList_Add(lists, "/media/Books/");
    EXPECT_EQ(folders(), QStringList({"/media/Books/", "/home/me/"}));

    // Adding an existing folder, after trimming spaces, moves it to the top instead of adding it
    // again.
    FolderList_Add(lists, "  /home/me  ");
    EXPECT_EQ(folders(), QStringList({"/home/me/", "/media/Books/"}));

    // A blank or empty folder is ignored.
    FolderList_Add(lists, "   ");
    FolderList_Add(lists, QString());
    EXPECT_EQ(folders().size(), 2);

    // Folders whose names differ only in case are two folders.
    FolderList_Add(lists, "/MEDIA/BOOKS/");
    EXPECT_EQ(folders(), QStringList({"/MEDIA/BOOKS/", "/home/me/", "/media/Books/"}));
    // Removal trims and adds the slash too, but compares in exact case, so "/media/books/" matches
    // neither entry.
    FolderList_Remove(lists, " /media/books ");
    EXPECT_EQ(folders().size(), 3);
    FolderList_Remove(lists, "/MEDIA/BOOKS");
    EXPECT_EQ(folders(), QStringList({"/home/me/", "/media/Books/"}));

    // A folder written the way another system wrote it is kept as handed in.
    FolderList_Add(lists, "d:\\Books");
    EXPECT_EQ(folders().first(), "d:\\Books");
    FolderList_Remove(lists, "d:\\Books");
    FolderList_Remove(lists, " /media/Books ");
    EXPECT_EQ(folders(), QStringList({"/home/me/"}));

    FolderList_Clear(lists);
    EXPECT_TRUE(folders().isEmpty());
    FileList_Add(lists, TDocAddress::parse("/a/b.txt"));
    FileList_Clear(lists);
    EXPECT_TRUE(files().isEmpty());
}

// ---- Views --------------------------------------------------------------------------------

TEST_F(FileListTest, ViewStartPositionComesFromTheList)
{
    // Saves position 120 for member a, so the view lookups below have a saved place to find.
    FileList_AddPos(lists, "/docs/x.zip\ta.txt", QString(), 120);
    const QString address = "/docs/x.zip\ta.txt\t" + kField + "-1\t";
    struct Case {
        int asked;
        int given;
    };
    // Any other negative request is replaced by the saved position; 0 and positive values, -888
    // and -999 are left as asked.
    for (const Case c :
         {Case{-888, -888}, Case{-999, -999}, Case{-1, 120}, Case{-5, 120}, Case{0, 0}, Case{7, 7}}) {
        SCOPED_TRACE(c.asked);
        int pos = c.asked;
        FileList_ViewGetPos(lists, nullptr, address, pos);
        EXPECT_EQ(pos, c.given);
    }
    int pos = -1;
    // A member without its own entry gets 0 when a saved place is asked for.
    FileList_ViewGetPos(lists, nullptr, "/docs/x.zip\tb.txt", pos);
    EXPECT_EQ(pos, 0);
}

// Adds a real view, on files written to a fresh folder, so saving and restoring a place goes
// through LoadFromFile and the view client.
class FileListViewTest : public FileListTest {
protected:
    // The window's answer to a view's question for its start position.
    struct StartPlace final : TMuViewClient {
        // Holds the lists by reference; it is built from context.Lists(), which the base class has
        // already built.
        explicit StartPlace(TRecentLists &lists) : lists(lists) {}
        // Called by the view while it loads, so a request of -1 is answered from the list the same
        // way FileList_ViewGetPos answers it directly.
        void viewGetPos(TMuViewText *sender, const QString &fileInfo, int &position) override
        {
            FileList_ViewGetPos(lists, sender, fileInfo, position);
        }
        TRecentLists &lists;
    };
    StartPlace startPlace{context.Lists()};

    void SetUp() override
    {
        FileListTest::SetUp();
        dir = TestEnv::freshDir(QStringLiteral("filelist"));
    }

    // A view of 10 rows per page measuring with the 16-dot cells.
    std::unique_ptr<TMuViewText> makeView()
    {
        // The fixed 16-dot metrics and the 172-dot height make the page 10 rows high, which the
        // tests check with GetPageRows.
        auto view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view->resize(800, 172);
        // Without this client the view would have no one to ask for a saved start position.
        view->SetClient(&startPlace);
        return view;
    }

    // A text file of numbered lines.
    QString writeLines(const QString &name, int count)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("line %1").arg(i);
        const QString path = dir + u'/' + name;
        // Lines are joined without a trailing newline, so a file of 50 lines has exactly 50 rows.
        TestEnv::writeBytes(path, lines.join(u'\n').toUtf8());
        return path;
    }

    QString dir;
};

TEST_F(FileListViewTest, SaveViewStoresThePlaceInView)
{
    const QString path = writeLines(QStringLiteral("a.txt"), 50);
    auto view = makeView();
    // Opens without asking for a saved place; the position to save is set by SetRow next.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    ASSERT_EQ(view->GetPageRows(), 10);
    view->SetRow(20);
    FileList_SaveView(lists, view.get());
    ASSERT_EQ(files().size(), 1);
    // The stored position is the text offset of the top row, and the stored size is the view's
    // text size.
    const int place = view->GetPos(20);
    EXPECT_EQ(entryOf(files().at(0)), (Entry{path, place, view->GetTextSize()}));
    // Saving also adds the document's folder, with a trailing slash, as a favourite.
    EXPECT_EQ(folders(), QStringList({dir + u'/'}));

    // Opened at its saved place, then read back to the very top: the top is what is kept.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -1, -1));
    EXPECT_EQ(view->Row(), 20);
    view->SetRow(0);
    FileList_SaveView(lists, view.get());
    EXPECT_EQ(entryOf(files().at(0)).pos, 0);

    // Opened at the end: the place of the last page is kept, not the request.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -999, -1));
    FileList_SaveView(lists, view.get());
    EXPECT_EQ(entryOf(files().at(0)).pos, view->GetPos(40));

    // A view without a document adds nothing.
    TMuViewText empty;
    FileList_SaveView(lists, &empty);
    EXPECT_EQ(files().size(), 1);
}

// What the program does at exit and at the next start: the places of the last documents
// come back.
TEST_F(FileListViewTest, PositionsSurviveARestart)
{
    // Points the options home at a fresh folder so the saved file lands there; RestoreHome puts
    // the old value back when the test returns, also after a failed ASSERT.
    const QByteArray oldHome = qgetenv("MARLUNE_HOME");
    const QString home = TestEnv::freshDir(QStringLiteral("home"));
    qputenv("MARLUNE_HOME", home.toUtf8());
    struct RestoreHome {
        QByteArray value;
        ~RestoreHome() { qputenv("MARLUNE_HOME", value); }
    } restore{oldHome};

    const QString a = writeLines(QStringLiteral("a.txt"), 50);
    const QString b = writeLines(QStringLiteral("b.txt"), 80);
    const QString c = writeLines(QStringLiteral("c.txt"), 30);
    {
        reset();
        TMuOptionWindow window;
        context.LoadOptions(window);
        // c is added first, then a and b are saved in turn, so the list order is b, a, c.
        FileList_Add(lists, TDocAddress::parse(c)); // read long ago, never scrolled
        auto viewA = makeView();
        auto viewB = makeView();
        ASSERT_TRUE(viewA->LoadFromFile(TDocAddress::parse(a), ttAuto, -1, -1));
        ASSERT_TRUE(viewB->LoadFromFile(TDocAddress::parse(b), ttAuto, -1, -1));
        viewA->SetRow(12);
        viewB->SetRow(33);
        FileList_SaveView(lists, viewA.get());
        FileList_SaveView(lists, viewB.get());
        // Writes the lists, with the rest of the options, to marlune.ini in the home folder.
        ASSERT_TRUE(context.SaveOptions(window));
    }
    ASSERT_TRUE(QFile::exists(home + QStringLiteral("/marlune.ini")));

    // A fresh context has empty lists, so everything read next comes from the saved file.
    reset();
    TMuOptionWindow window;
    context.LoadOptions(window);
    QStringList order;
    for (const QString &line : files())
        order << entryOf(line).address;
    EXPECT_EQ(order, QStringList({b, a, c}));
    EXPECT_EQ(folders(), QStringList({dir + u'/'}));

    struct Case {
        QString path;
        int row;
    };
    // c was never scrolled, so its saved place is 0 and it opens at row 0.
    for (const Case &cs : {Case{a, 12}, Case{b, 33}, Case{c, 0}}) {
        SCOPED_TRACE(cs.path.toStdString());
        auto view = makeView();
        ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(cs.path), ttAuto, -1, -1));
        EXPECT_EQ(view->Row(), cs.row);
    }
}

} // namespace
