/*
 * Checks how bookmark lists are read, converted, added to, saved, cleared and taken from a text
 * view. Each test gets a fresh folder holding the program's own bookmark file and an ini-backed
 * registry, set up by the fixture before the test runs. Stored lines are parsed back through
 * TMuFileInfo into a comparable Mark, so the tests check fields rather than exact text. File-mode
 * and registry-mode stores are built from the same fixture paths, and the view tests add a loaded
 * TMuViewText with fixed glyph metrics.
 */
#include "services/BookMark.h"

#include "core/MuConfig.h"
#include "core/Mufileinfo.h"
#include "core/MulibDate.h"
#include "platform/RegistryStore.h"
#include "services/MuOption.h"
#include "tests/support/TestEnv.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The separator of the old form; the conversion tests build old entries with it and then check
// that it is gone from the rewritten file.
const QString kOld = QString(QChar(5));

// The fields of one parsed entry, compared as a whole with the defaulted equality.
struct Mark {
    QStringList parts;
    int pos = 0;
    int size = 0;
    int lastPos = 0;
    QString memo;
    bool operator==(const Mark &) const = default;
};

// Lets gtest print a Mark in failure messages instead of dumping raw bytes.
void PrintTo(const Mark &m, std::ostream *os)
{
    *os << m.parts.join(u'|').toStdString() << " @" << m.pos << " size " << m.size << " last " << m.lastPos
        << " memo " << m.memo.toStdString();
}

// Parses one stored line; a line getSplit rejects adds a test failure naming the line but still
// returns the partly filled record.
TMuFileInfo recordOf(const QString &line)
{
    TMuFileInfo info;
    EXPECT_TRUE(getSplit(&info, line)) << line.toStdString();
    return info;
}

// Flattens a parsed line into a Mark; a line getSplit rejects is reported by recordOf, not here.
Mark markOf(const QString &line)
{
    TMuFileInfo info = recordOf(line);
    return {info.getFiles(), info.getPos(), info.getSize(), info.getLastPos(), info.getMemo()};
}

// getDate is seconds since the epoch, turned into a local calendar date so it can be compared with
// QDate values.
QDate dateOf(const QString &line)
{
    return QDateTime::fromSecsSinceEpoch(recordOf(line).getDate()).date();
}

class BookMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh folder per test, so no store left by one test leaks into the next.
        dir = TestEnv::freshDir(QStringLiteral("bookmark"));
        bookMarkFile = dir + QStringLiteral("/marlune.bmk");
        registry = std::make_unique<RegistryStore>(dir + QStringLiteral("/registry.ini"));
    }

    TBookMarkStore fileStore() const { return TBookMarkStore::File(bookMarkFile); }
    // A file store switched to registry mode; the registry pointer is borrowed from the fixture,
    // which must outlive the store.
    TBookMarkStore regStore() const
    {
        TBookMarkStore store = fileStore();
        store.regSave = true;
        store.registry = registry.get();
        return store;
    }

    void writeStore(const QString &text) { TestEnv::writeBytes(bookMarkFile, text.toUtf8()); }
    QString storedText() const { return QString::fromUtf8(TestEnv::readBytes(bookMarkFile)); }

    // Size is fixed at 1000 and the date is a fixed 14-digit stamp, so entries differ only by
    // spec, position and memo.
    static TBookMarkPlace place(const QString &spec, int pos, const QString &memo = QStringLiteral("memo"))
    {
        TBookMarkPlace p;
        p.spec = spec;
        p.position = pos;
        p.size = 1000;
        p.memo = memo;
        p.date = QStringLiteral("20240517210309");
        return p;
    }

    QString dir;
    std::unique_ptr<RegistryStore> registry;
    // The program's own bookmark list.
    QString bookMarkFile;
};

// ---- Reading the old forms ---------------------------------------------------------------

TEST_F(BookMarkTest, OldEntriesAreConvertedAndWrittenBack)
{
    struct Case {
        const char *name;
        QString stored;
        Mark expected;
        bool stamped; // the entry's own date, 2020-01-20
    };
    // Sizes come from position and percentage: 400 at 25% gives 1600, 300 at 50.0% gives 600, 50
    // at 10% gives 500; with no percentage 1% is assumed, so 7 gives 700.
    const Case cases[] = {
        {"percentage, no stamp",
         QStringLiteral("C:\\dir\\a.txt\t(25%)") + kOld + "400" + kOld + "the memo",
         {{"C:/dir/a.txt"}, 400, 1600, 400, "the memo"},
         false},
        {"levels and a stamp",
         QStringLiteral("C:\\b.zip/?x\\c.txt\t( 50.0% )") + kOld + "300" + kOld + "m" + kOld +
             "20200120101010",
         {{"C:/b.zip", "x/c.txt"}, 300, 600, 300, "m"},
         true},
        {"no percentage: 1%, size at least the position",
         QStringLiteral("C:\\d.txt") + kOld + "7",
         {{"C:/d.txt"}, 7, 700, 7, ""},
         false},
        // Position 0 is stored as "0", which the record reads as "none".
        {"missing fields", QStringLiteral("C:\\e.txt"), {{"C:/e.txt"}, -1, 0, 0, ""}, false},
        {"Book1= form",
         QStringLiteral("Book1=C:\\f.txt\t(10%)") + kOld + "50",
         {{"C:/f.txt"}, 50, 500, 50, ""},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The trailing blank lines must not produce extra entries, as the size check below
        // requires.
        writeStore(c.stored + QStringLiteral("\r\n\r\n"));
        const QStringList list = BookMark_Load(fileStore());
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(markOf(list.at(0)), c.expected);
        // Entries without a stamp of their own get today's date when converted.
        EXPECT_EQ(dateOf(list.at(0)), c.stamped ? QDate(2020, 1, 20) : QDate::currentDate());
        // Written back in the new form: a second read finds the same, nothing old.
        EXPECT_FALSE(storedText().contains(kOld));
        // The rewritten file must read back to exactly the same list, so conversion is stable.
        EXPECT_EQ(BookMark_Load(fileStore()), list);
    }
}

// A Book1= prefix on a line already in the new form is stripped on reading, an empty Book2= yields
// no entry, a plain line is kept as it is, and the file is left byte for byte unchanged.
TEST_F(BookMarkTest, Book1FormOfNewEntriesIsReadButNotRewritten)
{
    TBookMarkPlace p = place(QStringLiteral("/docs/a.txt"), 10);
    const QString line = BookMark_MakeLine(p);
    const QString stored = QStringLiteral("Book1=") + line + QStringLiteral("\nBook2=\nplain line\nBook3=") +
                           BookMark_MakeLine(place(QStringLiteral("/docs/b.txt"), 20)) + QStringLiteral("\n");
    writeStore(stored);
    const QStringList list = BookMark_Load(fileStore());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0), line);
    EXPECT_EQ(list.at(1), QStringLiteral("plain line"));
    EXPECT_EQ(markOf(list.at(2)).parts, QStringList({"/docs/b.txt"}));
    EXPECT_EQ(storedText(), stored);
}

// A new entry whose memo quotes a Windows path is no old entry: nothing is converted.
TEST_F(BookMarkTest, BackslashInAMemoConvertsNothing)
{
    // The first memo holds backslashes like an old Windows path, and ConvertList must still report
    // no change.
    const QStringList lines = {BookMark_MakeLine(place(QStringLiteral("/docs/a.txt"), 5, "see C:\\temp\\x")),
                               BookMark_MakeLine(place(QStringLiteral("/docs/b.txt"), 6))};
    QStringList list = lines;
    EXPECT_FALSE(BookMark_ConvertList(list));
    EXPECT_EQ(list, lines);
    EXPECT_EQ(markOf(list.at(0)).memo, QStringLiteral("see C:\\temp\\x"));
}

// Reading a store that does not exist gives no value, loading it gives an empty list, and loading
// creates no file.
TEST_F(BookMarkTest, MissingStoreReadsEmpty)
{
    EXPECT_FALSE(BookMark_ReadList(fileStore()).has_value());
    EXPECT_TRUE(BookMark_Load(fileStore()).isEmpty());
    EXPECT_FALSE(QFile::exists(bookMarkFile));
    EXPECT_FALSE(BookMark_ReadList(regStore()).has_value());
    EXPECT_TRUE(BookMark_Load(regStore()).isEmpty());
}

TEST_F(BookMarkTest, ReadsMarkedAndAnsiFiles)
{
    const QString line = BookMark_MakeLine(place(QStringLiteral("/책/가.txt"), 3, QStringLiteral("한글")));
    // UTF-16LE with its FF FE byte-order mark, built from the raw code units of the line.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    TestEnv::writeBytes(bookMarkFile, utf16);
    EXPECT_EQ(BookMark_Load(fileStore()), QStringList{line});
    // UTF-8 with its EF BB BF mark must read back to the same line.
    TestEnv::writeBytes(bookMarkFile, QByteArray("\xEF\xBB\xBF") + line.toUtf8());
    EXPECT_EQ(BookMark_Load(fileStore()), QStringList{line});
    // Without a mark the file is CP949: "가" is B0 A1.
    TestEnv::writeBytes(bookMarkFile, QByteArray("/x/\xB0\xA1.txt\r\n"));
    EXPECT_EQ(markOf(BookMark_Load(fileStore()).value(0)).parts, QStringList{QStringLiteral("/x/가.txt")});
}

// ---- Adding --------------------------------------------------------------------------------

TEST_F(BookMarkTest, SamePlaceTwiceKeepsOneEntryAtTheTop)
{
    // The list is newest first: the repeat of a.txt at 100 replaces its old entry and moves to the
    // top, while a.txt at 200 is a separate place.
    ASSERT_TRUE(AddBookMark(fileStore(), place(QStringLiteral("/docs/a.txt"), 100, "first")));
    ASSERT_TRUE(AddBookMark(fileStore(), place(QStringLiteral("/docs/b.txt"), 100)));
    ASSERT_TRUE(AddBookMark(fileStore(), place(QStringLiteral("/docs/a.txt"), 100, "again")));
    ASSERT_TRUE(AddBookMark(fileStore(), place(QStringLiteral("/docs/a.txt"), 200, "other row")));
    const QStringList list = BookMark_Load(fileStore());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(markOf(list.at(0)).memo, QStringLiteral("other row"));
    EXPECT_EQ(markOf(list.at(1)).memo, QStringLiteral("again"));
    EXPECT_EQ(markOf(list.at(2)).parts, QStringList{"/docs/b.txt"});
    // Find matches spec and position: b.txt at 100 is the last row, at 101 it is absent, and an
    // empty line matches nothing.
    EXPECT_EQ(BookMark_Find(list, BookMark_MakeLine(place(QStringLiteral("/docs/b.txt"), 100))), 2);
    EXPECT_EQ(BookMark_Find(list, BookMark_MakeLine(place(QStringLiteral("/docs/b.txt"), 101))), -1);
    EXPECT_EQ(BookMark_Find(list, QString()), -1);
}

// Disk files and members whose names differ only in case are each a place of their
// own, at the same row too; the very same place added again replaces its own entry.
TEST_F(BookMarkTest, NamesThatDifferOnlyInCaseAreTwoPlaces)
{
    const struct {
        const char *spec;
        const char *memo;
    } added[] = {
        {"/docs/A.txt", "file capitals"},           {"/docs/a.txt", "file small"},
        {"/DOCS/a.txt", "folder capitals"},         {"/docs/x.zip\tUPPER.TXT", "member capitals"},
        {"/docs/x.zip\tupper.txt", "member small"}, {"/docs/X.ZIP\tupper.txt", "archive capitals"},
        {"/docs/a.txt", "file small again"},        {"/docs/x.zip\tupper.txt", "member small again"},
    };
    // All at position 0, so only the case of names tells the places apart; the two repeats replace
    // their own entries, leaving six.
    for (const auto &a : added)
        ASSERT_TRUE(AddBookMark(fileStore(), place(QString::fromUtf8(a.spec), 0, QString::fromUtf8(a.memo))));
    const QStringList list = BookMark_Load(fileStore());
    QStringList memos;
    for (const QString &line : list)
        memos << markOf(line).memo;
    EXPECT_EQ(memos, QStringList({"member small again", "file small again", "archive capitals",
                                  "member capitals", "folder capitals", "file capitals"}));
    // File capitals was added first, so it sits last, at row 5; matching is case-sensitive, so the
    // all-capitals spec finds nothing.
    EXPECT_EQ(BookMark_Find(list, BookMark_MakeLine(place(QStringLiteral("/docs/A.txt"), 0))), 5);
    EXPECT_EQ(BookMark_Find(list, BookMark_MakeLine(place(QStringLiteral("/DOCS/A.TXT"), 0))), -1);

    // A stored list that holds twins keeps both when it is read and collapsed.
    EXPECT_EQ(BookMark_Collapse(list).size(), list.size());
}

TEST_F(BookMarkTest, AStoreWithoutAFolderLivesInTheProgramFolder)
{
    // A bare name is resolved to an absolute path ending in that name.
    TBookMarkStore store = TBookMarkStore::File(QStringLiteral("bare.bmk"));
    EXPECT_TRUE(store.filePath().endsWith(QStringLiteral("/bare.bmk")));
    EXPECT_TRUE(store.filePath().startsWith(u'/'));
}

TEST_F(BookMarkTest, RegistryModeKeepsTheListInTheValue)
{
    // In registry mode the list goes into the BookMark value under the program's key, and no file
    // is written.
    ASSERT_TRUE(AddBookMark(regStore(), place(QStringLiteral("/docs/a.txt"), 1)));
    ASSERT_TRUE(AddBookMark(regStore(), place(QStringLiteral("/docs/b.txt"), 2)));
    EXPECT_FALSE(QFile::exists(bookMarkFile));
    ASSERT_TRUE(registry->openKey(QStringLiteral("/SoftWare/marlune/App"), false));
    const QString value = registry->readString(QStringLiteral("BookMark")).value_or(QString());
    registry->closeKey();
    // Each of the two entries ends with CR LF inside the single value.
    EXPECT_EQ(value.count(QStringLiteral("\r\n")), 2);
    const QStringList list = BookMark_Load(regStore());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(markOf(list.at(0)).parts, QStringList{"/docs/b.txt"});

    // The last one removed empties the value: it does not come back.
    ASSERT_TRUE(BookMark_Clear(regStore()));
    EXPECT_TRUE(BookMark_Load(regStore()).isEmpty());
}

TEST_F(BookMarkTest, FailedWriteIsReportedAndTheOldStoreSurvives)
{
    writeStore(BookMark_MakeLine(place(QStringLiteral("/docs/a.txt"), 1)) + "\r\n");
    const QString before = storedText();
    bool added = true;
    {
        // The longer list stops half way through its write.
        TestEnv::FileSizeLimit limit(QFileInfo(bookMarkFile).size());
        added = AddBookMark(fileStore(), place(QStringLiteral("/docs/b.txt"), 2));
    }
    EXPECT_FALSE(added);
    // A failed write must leave the previous contents intact, not a truncated file.
    EXPECT_EQ(storedText(), before);

    QString message;
    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(BookMark_Save(TBookMarkStore::File(dir + QStringLiteral("/missing/x.bmk")), {"x"}));
}

TEST_F(BookMarkTest, ClearDeletesOnlyTheProgramsOwnFile)
{
    writeStore(QStringLiteral("x\r\n"));
    const QString chosen = dir + QStringLiteral("/chosen.bmk");
    TestEnv::writeBytes(chosen, "y\r\n");
    // A store the user chose is emptied but its file is kept.
    ASSERT_TRUE(BookMark_Clear(TBookMarkStore::File(chosen)));
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_TRUE(BookMark_Load(TBookMarkStore::File(chosen)).isEmpty());
    // The program's own store is removed outright when cleared.
    ASSERT_TRUE(BookMark_Clear(TBookMarkStore::Program(bookMarkFile, false)));
    EXPECT_FALSE(QFile::exists(bookMarkFile));
}

// ---- Taking a bookmark from a view ---------------------------------------------------------

class BookMarkViewTest : public BookMarkTest {
protected:
    // Writes the text as UTF-8 to doc.txt and loads it into a borderless view with 16-pixel bitmap
    // glyphs and a fixed size, so rows and positions do not depend on system fonts.
    std::unique_ptr<TMuViewText> viewOf(const QString &text)
    {
        const QString path = dir + QStringLiteral("/doc.txt");
        TestEnv::writeBytes(path, text.toUtf8());
        auto view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view->resize(800, 172);
        EXPECT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttUtf8, -888, -1));
        return view;
    }
};

TEST_F(BookMarkViewTest, ABlankTopRowTakesTheNextRowWithText)
{
    // Row 1 is empty and row 2 holds only a space and a tab, so the mark falls on row 3; the
    // trailing empty rows let the view put row 1 at its top, which the assert checks.
    auto view = viewOf(QStringLiteral("first\n\n \t\n  a\tb  \nlast") + QString(20, u'\n'));
    view->SetRow(1);
    ASSERT_EQ(view->Row(), 1);
    TBookMarkPlace p;
    ASSERT_TRUE(GetBookMarkInfo(view.get(), p));
    // The memo is the row's text trimmed, with inner white space shrunk to single spaces.
    EXPECT_EQ(p.memo, QStringLiteral("a b"));
    EXPECT_EQ(p.position, view->GetPos(3));
    // The position is the start of row 3, leading spaces included.
    EXPECT_EQ(view->GetText().mid(p.position, 3), QStringLiteral("  a"));
    EXPECT_EQ(p.size, view->GetTextSize());
    EXPECT_EQ(p.spec, view->GetFileName());
    EXPECT_EQ(p.date.size(), 14);
    // A row that already has text is returned unchanged.
    EXPECT_EQ(FindTextLine(view.get(), 4), 4);
}

TEST_F(BookMarkViewTest, BlankRowsAndNoDocument)
{
    auto view = viewOf(QStringLiteral("text\n\n\n"));
    // Nothing below: the nearest row above with text.
    EXPECT_EQ(FindTextLine(view.get(), 2), 0);
    // With no text anywhere, taking a bookmark still succeeds with an empty memo, and FindTextLine
    // returns the row it was given.
    auto blank = viewOf(QStringLiteral("\n \n\t\n"));
    TBookMarkPlace p;
    ASSERT_TRUE(GetBookMarkInfo(blank.get(), p));
    EXPECT_EQ(p.memo, QString());
    EXPECT_EQ(FindTextLine(blank.get(), 1), 1);
    // No view means no bookmark, and the place is left untouched.
    EXPECT_FALSE(GetBookMarkInfo(nullptr, p));
    EXPECT_TRUE(p.spec.isEmpty());
}

TEST_F(BookMarkViewTest, AddCommandStoresTheTopRowAndSaysSo)
{
    auto view = viewOf(QStringLiteral("one\ntwo\nthree\n") + QString(20, u'\n'));
    view->SetRow(1);
    QString message;
    // Row 1 is "two", which starts at position 4 after the four characters of "one" and its
    // newline.
    ASSERT_TRUE(BookMark_AddCommand(view.get(), fileStore(), message));
    // The command reports success with the Korean confirmation message.
    EXPECT_EQ(message, QStringLiteral("책갈피를 추가했습니다."));
    const QStringList list = BookMark_Load(fileStore());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(markOf(list.at(0)).memo, QStringLiteral("two"));
    EXPECT_EQ(markOf(list.at(0)).pos, 4);

    // Without a view the command fails and leaves the message empty.
    EXPECT_FALSE(BookMark_AddCommand(nullptr, fileStore(), message));
    EXPECT_TRUE(message.isEmpty());
}

} // namespace
