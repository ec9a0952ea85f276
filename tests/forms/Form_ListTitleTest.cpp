/*
 * Checks TfrmTitleList, the window that scans the document in a TMuViewText with the title rules.
 * It lists what it finds by kind: ListBox1 holds all titles, ListBox2 board posts, ListBox3
 * downloads and ListBox4 mail. lbFileList holds archive members or book chapters. Each list entry
 * is a string that getSplit and TitleList_GetItemPos read back, and every kind list starts with an
 * entry for the current document position. The fixture writes three rules to the default store,
 * gives the view fixed bitmap metrics, and builds the window over a fake screen layout. `load`
 * opens an address, with a tab between container and member, and rebuilds the lists.
 */
#include "forms/Form_ListTitle.h"

#include "services/AppContext.h"

#include "core/Mufileinfo.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/controls/FakeScreens.h"
#include "tests/forms/TitleListTestRules.h"
#include "tests/support/TestEnv.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TitleListTest::rule;

// Collects each row's displayed text.
QStringList shownTexts(const TTitleListBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

// Collects the memo stored in each row's entry, which is the title text before any decoration for
// display.
QStringList memos(const TTitleListBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << getSplit(box->entry(i))->getMemo();
    return out;
}

// Only a key press is sent, straight to the widget, whatever has the focus.
void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &press);
}

class TitleListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::freshDir(QStringLiteral("titlelist"));
        TitleListTest::writeRules(ListType_DefaultStore(false),
                                  {rule(ltBoard, QStringLiteral("[게시판]"), 1),
                                   rule(ltDownload, QStringLiteral("자료"), -1, QStringLiteral("KB"), -1),
                                   rule(ltMail, QStringLiteral("From:"), 1, QString(), 0, 1)});
        main.setGeometry(100, 100, 800, 600);
        view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view->resize(800, 172);
        // The window takes the main widget, the context's title rules and settings, and a screen
        // layout with a panel at the bottom.
        window = std::make_unique<TfrmTitleList>(&main, context.TitleList(), context.Settings(),
                                                 FakeScreens::panelAtBottom());
    }

    void TearDown() override
    {
        window.reset();
        view.reset();
    }

    void load(const QString &address)
    {
        // A load that fails stops the test with the address shown. Otherwise the view is attached
        // and the lists are built.
        ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(address), ttAuto, -888, -1))
            << address.toStdString();
        window->SetView(view.get());
        window->makeList();
    }

    QString writeText(const QString &name, const QString &text)
    {
        const QString path = dir + u'/' + name;
        TestEnv::writeBytes(path, text.toUtf8());
        return path;
    }

    // A text of lines "line n" with a board header on every tenth line from 10 on.
    QString writeBoard(int lines)
    {
        QStringList out;
        for (int n = 0; n < lines; ++n)
            out << (n > 0 && n % 10 == 0 ? QStringLiteral("[게시판] post %1").arg(n)
                                         : QStringLiteral("line %1").arg(n));
        return writeText(QStringLiteral("board.txt"), out.join(u'\n'));
    }

    // Gives the character offset of the first occurrence of the line in the view's text.
    int posOf(const QString &line) const { return int(view->GetText().indexOf(line)); }

    QString dir;
    QWidget main;
    std::unique_ptr<TMuViewText> view;
    TAppContext context;
    std::unique_ptr<TfrmTitleList> window;
};

// Titles are listed in text order. The download rule matches "자료" anywhere on a line that also
// holds "KB". The indented second board line is listed trimmed, with its tab and runs of spaces
// made single spaces.
TEST_F(TitleListWindow, APlainDocumentListsItsTitlesByKindWithoutAFileTab)
{
    const QString path = writeText(QStringLiteral("plain.txt"), QStringLiteral("[게시판] first post\n"
                                                                               "body one\n"
                                                                               "x 자료 file 12KB\n"
                                                                               "body\n"
                                                                               "From: a@b\n"
                                                                               "Subject: hi\n"
                                                                               "  [게시판]   second\tpost\n"
                                                                               "tail\n"));
    load(path);

    const QString current = QStringLiteral("☞ 현재 문서 위치로 가기");
    EXPECT_EQ(memos(window->ListBox1),
              (QStringList{current, QStringLiteral("[게시판] first post"), QStringLiteral("x 자료 file 12KB"),
                           QStringLiteral("From: a@b"), QStringLiteral("[게시판] second post")}));
    // The board list holds the current entry and the two board posts.
    EXPECT_EQ(memos(window->ListBox2).size(), 3);
    EXPECT_EQ(memos(window->ListBox3), (QStringList{current, QStringLiteral("x 자료 file 12KB")}));
    EXPECT_EQ(memos(window->ListBox4), (QStringList{current, QStringLiteral("From: a@b")}));
    // The mail rule jumps to the line after its header.
    EXPECT_EQ(TitleList_GetItemPos(window->ListBox4->entry(1)), posOf(QStringLiteral("Subject: hi")));
    // Position 0 is stored as a missing position and still reads as 0.
    EXPECT_EQ(TitleList_GetItemPos(window->ListBox1->entry(0)), 0);
    EXPECT_EQ(TitleList_GetItemPos(window->ListBox1->entry(1)), 0);
    EXPECT_EQ(TitleList_GetItemPos(QString()), -1);
    EXPECT_EQ(getSplit(window->ListBox1->entry(1))->getFile(), path);

    // A plain file fills no file list, hides the file tab and leaves the all-titles list current.
    EXPECT_EQ(window->lbFileList->count(), 0);
    EXPECT_FALSE(window->fileTabVisible());
    EXPECT_EQ(window->currentList(), window->ListBox1);
    EXPECT_EQ(window->m_sListFile, view->GetFileName());
}

// With no document, each of the five lists holds a single empty entry and nothing can be selected.
TEST_F(TitleListWindow, WithoutADocumentOnlyTheCurrentEntriesStayEmpty)
{
    window->makeList();
    for (int i = TfrmTitleList::liAll; i <= TfrmTitleList::liMail; ++i)
        EXPECT_EQ(window->list(i)->entries(), QStringList{QString()});
    EXPECT_TRUE(window->m_sListFile.isEmpty());
    EXPECT_FALSE(window->selectTitleText());
}

// The three hundred images are listed together as one entry for the archive, after the entry for
// the opened text member.
TEST_F(TitleListWindow, AnArchiveOfThreeHundredImagesGivesOneFileEntry)
{
    std::vector<ArchiveFixtures::ZipEntry> entries{
        ArchiveFixtures::utf8(QStringLiteral("a.txt"), "[게시판] hello\nbody\n")};
    for (int i = 1; i <= 300; ++i)
        entries.push_back(
            ArchiveFixtures::utf8(QStringLiteral("img/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "x"));
    const QString zip = dir + QStringLiteral("/comic.zip");
    ArchiveFixtures::writeZip(zip, entries);
    load(zip + QStringLiteral("\ta.txt"));

    EXPECT_EQ(shownTexts(window->lbFileList),
              (QStringList{QStringLiteral("comic.zip#a.txt"), QStringLiteral("comic.zip")}));
    EXPECT_TRUE(window->fileTabVisible());
    EXPECT_EQ(window->currentList(), window->lbFileList);
    EXPECT_EQ(memos(window->ListBox2).size(), 2) << "the member's text is scanned by the rules";

    // Without a file opened from the list, the current document's entry is selected.
    window->selectCurrent();
    EXPECT_EQ(window->lbFileList->selectedIndex(), 0);

    QStringList opened;
    window->OnOpenFile = [&](TfrmTitleList *, const QString &entry) { opened << entry; };
    window->show();
    // A click opens the archive entry, and the entry opened is its first image. The double click
    // that follows opens nothing more.
    window->chooseEntry(window->lbFileList, 1, false);
    window->chooseEntry(window->lbFileList, 1, true);
    ASSERT_EQ(opened.size(), 1) << "the double click follows the click that opened the entry";
    EXPECT_EQ(getSplit(opened[0])->getFiles(), (QStringList{zip, QStringLiteral("img/p001.jpg")}));
    EXPECT_EQ(window->m_sLastFile, opened[0]);
    EXPECT_FALSE(window->isVisible()) << "choosing closes the window";

    // After the rebuild, the last opened entry is still selected rather than the current document.
    window->makeList();
    EXPECT_EQ(window->lbFileList->selectedIndex(), 1) << "the file opened last stays selected";
}

// Only the second and third chapters have headings, an h1 and an h2.
TEST_F(TitleListWindow, ABooksChaptersAreListedWithTheirLevels)
{
    const QByteArray items =
        "<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c2\" href=\"text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c3\" href=\"text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    const QByteArray refs = "<itemref idref=\"c1\"/>\n<itemref idref=\"c2\"/>\n<itemref idref=\"c3\"/>\n";
    const QString book = dir + QStringLiteral("/book.epub");
    EpubFixtures::writeBook(
        book, "OEBPS/content.opf", EpubFixtures::package(items, "", refs),
        {{QStringLiteral("OEBPS/text/c1.xhtml"), EpubFixtures::page("<p>no heading</p>")},
         {QStringLiteral("OEBPS/text/c2.xhtml"), EpubFixtures::page("<h1>Part</h1><p>two</p>")},
         {QStringLiteral("OEBPS/text/c3.xhtml"), EpubFixtures::page("<h2>Sub</h2><p>three</p>")}});
    // The book is opened at its second chapter.
    load(book + QStringLiteral("\tOEBPS/text/c2.xhtml"));

    // The untitled first chapter shows its name rather than an empty row.
    EXPECT_EQ(shownTexts(window->lbFileList),
              (QStringList{QStringLiteral("c1.xhtml"), QStringLiteral("▣ Part"), QStringLiteral(" └ Sub")}));
    EXPECT_EQ(getSplit(window->lbFileList->entry(2))->getFiles(),
              (QStringList{book, QStringLiteral("OEBPS/text/c3.xhtml")}));
    window->selectCurrent();
    // The chapter that was loaded is the one selected.
    EXPECT_EQ(window->lbFileList->selectedIndex(), 1);
}

// Board headers sit on rows 10, 20 and so on up to 190. Row 25 selects the post at row 20 (index
// 2), and row 199 selects the post at 190 (index 19). Row 5 lies above every title and keeps the
// index 1 chosen for row 10.
TEST_F(TitleListWindow, SelectCurrentPicksTheLastTitleAtOrAboveTheTopRow)
{
    load(writeBoard(200));
    ASSERT_EQ(window->ListBox1->count(), 20); // the current entry and posts 10 to 190
    struct Case {
        int row;
        int selected;
    } cases[] = {{25, 2}, {20, 2}, {199, 19}, {10, 1}, {5, 1}};
    for (const Case &c : cases) {
        view->SetRow(c.row);
        window->selectCurrent();
        // Above the first title nothing is chosen: the earlier selection stays.
        EXPECT_EQ(window->ListBox1->selectedIndex(), c.selected) << "row " << c.row;
    }
}

TEST_F(TitleListWindow, ChoosingATitleScrollsTheViewAndEnterClosesTheWindow)
{
    load(writeBoard(200));
    window->show();
    window->chooseEntry(window->ListBox1, 5, false);
    EXPECT_EQ(view->Row(), 50);
    EXPECT_TRUE(window->isVisible());

    window->ListBox1->selectIndex(3);
    // Return on index 3 scrolls to row 30 and closes the window.
    sendKey(window->ListBox1, Qt::Key_Return);
    EXPECT_EQ(view->Row(), 30);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TitleListWindow, TheWindowsKeysReachTheMainWindowOrAreSwallowed)
{
    load(writeBoard(30));
    int closed = 0, shownMain = 0, rules = 0;
    window->OnCloseDocument = [&](TfrmTitleList *) { ++closed; };
    window->OnShowMain = [&](TfrmTitleList *) { ++shownMain; };
    window->OnEditRules = [&](TfrmTitleList *) { ++rules; };
    // Four key presses give one close, two show-main and one edit-rules call. Each is passed to
    // the host rather than handled in the list.
    sendKey(window->ListBox2, Qt::Key_C);
    sendKey(window->ListBox2, Qt::Key_T);
    sendKey(window->lbFileList, Qt::Key_QuoteLeft);
    sendKey(window->ListBox2, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shownMain, 2);
    EXPECT_EQ(rules, 1);

    window->show();
    sendKey(window->ListBox1, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TitleListWindow, CopyAndDeleteWorkOnOnePost)
{
    const QString first = QStringLiteral("[게시판] one\nbody one\n");
    const QString second = QStringLiteral("[게시판] two\nbody two\n");
    load(writeText(QStringLiteral("posts.txt"), QStringLiteral("intro\n") + first + second));
    window->showList(TfrmTitleList::liBoard);

    // Copying the list puts every board title on the clipboard, each ending in CRLF.
    window->mnuTitleList_CopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("[게시판] one\r\n[게시판] two\r\n"));

    window->ListBox2->selectIndex(0);
    EXPECT_FALSE(window->selectTitleText()) << "the current-position entry is no post";

    // Ctrl+C copies one post, from its header up to the next header.
    window->ListBox2->selectIndex(1);
    sendKey(window->ListBox2, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), first);

    // Deleting removes the selected post's text and marks the view modified. The board list is
    // rebuilt and stays current, with index 1 now holding the remaining post.
    window->mnuTitleList_DelClick();
    EXPECT_EQ(view->GetText(), QStringLiteral("intro\n") + second);
    EXPECT_TRUE(view->GetModified());
    EXPECT_EQ(window->currentList(), window->ListBox2);
    EXPECT_EQ(memos(window->ListBox2).size(), 2);
    EXPECT_EQ(window->ListBox2->selectedIndex(), 1);

    // The last post reaches to the end of the text.
    sendKey(window->ListBox2, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), second);
}

TEST_F(TitleListWindow, RefreshMovesTheCurrentEntriesToTheTopRow)
{
    load(writeBoard(100));
    int reloaded = 0;
    window->OnReloaded = [&](TfrmTitleList *) { ++reloaded; };
    view->SetRow(42);
    // Reload calls OnReloaded once. It also points entry 0 of every list at the view's top row,
    // row 42.
    window->mnuTitleList_ReloadClick();
    EXPECT_EQ(reloaded, 1);
    for (int i = TfrmTitleList::liAll; i <= TfrmTitleList::liMail; ++i)
        EXPECT_EQ(TitleList_GetItemPos(window->list(i)->entry(0)), view->GetPos(42));
}

TEST_F(TitleListWindow, ThePositionOptionPlacesTheWindowAndIsStored)
{
    const QRect mainFrame = main.frameGeometry();
    // Option 3 places the window against the right edge of the main frame, level with its top.
    window->choosePosition(3);
    EXPECT_EQ(window->pos(), QPoint(mainFrame.right() + 1, mainFrame.top()));

    bool fullScreen = true;
    window->OnGetHost = [&](TfrmTitleList *, TTitleListHost &host) { host.fullScreen = fullScreen; };
    // With the host in full screen, the timer moves the window to the top right corner of the fake
    // screen, which ends at 1920.
    window->PosTimerTimer();
    EXPECT_EQ(window->pos(), QPoint(1920 - window->frameGeometry().width() - 1, 0));

    // Option 0 keeps wherever the user moved the window.
    window->choosePosition(0);
    window->move(300, 200);
    fullScreen = false;
    window->PosTimerTimer();
    EXPECT_EQ(window->pos(), QPoint(300, 200)) << "a user-defined place stays";

    window->mnuTitleList_TrimSpace->setChecked(false);
    // Destroying the window saves the position mode, place and trim option to the default store.
    // The three rules are kept alongside them.
    window.reset();
    TTitleListRules stored;
    ListType_Load(stored, ListType_DefaultStore(false), true);
    EXPECT_EQ(stored.option.posMode, 0);
    EXPECT_EQ(stored.option.left, 300);
    EXPECT_EQ(stored.option.top, 200);
    EXPECT_FALSE(stored.option.trimSpace);
    EXPECT_EQ(stored.types.total(), 3) << "the rules survive the options' save";
}

// Only entries[0] through entries[3] are searched. Whole path parts are compared: first for an
// exact match, then ignoring case. Within each pass, index 1 onward is tried before index 0, so
// the case-insensitive "/d/a.ZIP\tX.txt" lands on 3 rather than 0.
TEST(TitleListHelpers, IndexOfFileComparesPathPartsExactlyThenIgnoringCase)
{
    const QStringList entries{QStringLiteral("/d/A.zip\tx.txt\t\x01") + QStringLiteral("0\t"),
                              QStringLiteral("not a line\x01x"), QStringLiteral("/d/a.zip\tY.txt\t"),
                              QStringLiteral("/d/a.zip\tx.txt\t")};
    EXPECT_EQ(TitleList_IndexOfFile(entries, QStringLiteral("/d/a.ZIP\tX.txt")), 3)
        << "entries from 1 come first";
    EXPECT_EQ(TitleList_IndexOfFile(entries, QStringLiteral("/d/a.zip\ty.TXT")), 2);
    EXPECT_EQ(TitleList_IndexOfFile(entries, QStringLiteral("/d/b.zip")), -1);
    EXPECT_EQ(TitleList_IndexOfFile(entries, QString()), -1);
    EXPECT_EQ(TitleList_IndexOfFile({entries[0]}, QStringLiteral("/d/a.zip\tx.txt")), 0);

    // Names that differ only in case: each finds its own entry, wherever it stands.
    const QStringList twins{QStringLiteral("/d/T.txt\t"), QStringLiteral("/d/t.txt\t"),
                            QStringLiteral("/d/T.txt\t")};
    // An exact match beats a case-insensitive one anywhere in the list. That is why "/d/T.txt"
    // finds 2 in the full list, and finds 0 when only the first two entries are given.
    EXPECT_EQ(TitleList_IndexOfFile(twins, QStringLiteral("/d/t.txt")), 1);
    EXPECT_EQ(TitleList_IndexOfFile(twins, QStringLiteral("/d/T.txt")), 2);
    EXPECT_EQ(TitleList_IndexOfFile({twins[0], twins[1]}, QStringLiteral("/d/T.txt")), 0);
}

// "_$_" plus a level digit marks a contents title. Level 0 shows as "▣ " and level 2 as " └ ".
// Without a digit the text is shown as it is.
TEST(TitleListHelpers, ContentsTitlesShowTheirLevel)
{
    EXPECT_EQ(TitleList_ShownText(QStringLiteral("_$_0Title")), QStringLiteral("▣ Title"));
    EXPECT_EQ(TitleList_ShownText(QStringLiteral("_$_2Deep")), QStringLiteral(" └ Deep"));
    EXPECT_EQ(TitleList_ShownText(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(TitleList_ShownText(QStringLiteral("_$_")), QStringLiteral("_$_"));
}

} // namespace
