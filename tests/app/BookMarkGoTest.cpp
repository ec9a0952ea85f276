// Going to a bookmark through the real window, offscreen: from the keys that add the
// place and open the bookmark window to the view standing at the place again, for an
// open and a closed document, a member of an archive and a chapter of a book; and what
// becomes of the bookmark window afterwards.

#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "forms/Form_BookMark.h"
#include "forms/Form_LineMove.h"
#include "services/BookMark.h"
#include "services/MainText.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

enum class Go { Enter, Button, DoubleClick };

class BookMarkGoTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        // A fresh folder for each test, so the long text written by one test never meets
        // another's.
        dir = TestEnv::freshDir(QStringLiteral("bmkgo"));
    }
    // The program's bookmarks are the test's own.
    void TearDown() override
    {
        // This runs before the base TearDown, so the store is emptied while the window and its
        // context still stand; with no window made there is nothing to clear.
        if (window)
            BookMark_Clear(context.BookMarkStore());
        AppTest::MainWindowTest::TearDown();
    }

    // The store is emptied only after the window is shown, so each test starts from no bookmarks;
    // the first test relies on this when it expects exactly one entry after a single Alt+Z.
    TMarlune &make()
    {
        TMarlune &w = showWindow();
        BookMark_Clear(context.BookMarkStore());
        return w;
    }

    // A text of 3000 numbered lines in the test's folder.
    QString longText()
    {
        const QString path = dir + QStringLiteral("/long.txt");
        // 3000 lines, so every row the tests use (300, 500, 700, 999) lies well inside the text.
        AppTest::writeNumberedText(path, 3000);
        return path;
    }

    TMuViewText &view() { return *window->State().CurView(); }

    void focusView()
    {
        window->activateWindow();
        view().setFocus();
        // The keys that follow are read as the main window's only once the view holds focus; the
        // test stops here if focus never arrives.
        ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
    }

    // Ctrl+G, line 1000, OK: the go-to dialog answered as a user does.
    void goToLine(int line)
    {
        focusView();
        // The answer is set up before Ctrl+G is pressed, since the dialog is modal and the press
        // returns only after it closes.
        TestEnv::whileModal<TfrmMove>([line](TfrmMove *d) {
            // Index 0 is picked and its click handler is run by hand, so the form settles on that
            // kind of move before the number is typed.
            d->SetItemIndex(0);
            d->rgLineMoveTypeClick();
            d->edLineNo->setText(QString::number(line));
            d->btnOk->click();
        });
        QTest::keyClick(&view(), Qt::Key_G, Qt::ControlModifier);
    }

    // Z on the view: the bookmark window, shown and active.
    TfrmBookMark *openBookMarks()
    {
        focusView();
        // A plain Z opens the bookmark window; Alt+Z, in the first test, adds a bookmark instead.
        QTest::keyClick(&view(), Qt::Key_Z);
        TfrmBookMark *found = nullptr;
        // The window can appear only after the event loop turns, so its presence and visibility
        // are polled.
        const bool shown = AppTest::waitFor([&] {
            found = window->findChild<TfrmBookMark *>();
            return found && found->isVisible();
        });
        // EXPECT rather than ASSERT, since this helper returns a value; callers assert on the null
        // pointer themselves.
        EXPECT_TRUE(shown);
        if (found) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(found, 60000));
        }
        return found;
    }

    static void go(TfrmBookMark &bookMarks, Go how)
    {
        switch (how) {
        case Go::Enter:
            // Return reaches the list only while the list holds focus.
            bookMarks.lvBookMark->setFocus();
            QTest::keyClick(bookMarks.lvBookMark, Qt::Key_Return);
            break;
        case Go::Button:
            QTest::mouseClick(bookMarks.btnBookMark_Go, Qt::LeftButton);
            break;
        case Go::DoubleClick: {
            QTreeView *list = bookMarks.lvBookMark;
            // The point clicked is the centre of the selected row, so the double click lands on
            // the bookmark the window chose.
            const QRect row = list->visualRect(list->model()->index(bookMarks.SelectedIndex(), 0));
            // A single click comes first, as a user's double click begins with one, and both use
            // the same point.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
            break;
        }
        }
    }

    QString dir;
};

const char *name(Go how)
{
    // Only used to name the way in failure messages.
    return how == Go::Enter ? "Enter" : how == Go::Button ? "go button" : "double click";
}

TEST_F(BookMarkGoTest, EnterTheGoButtonAndADoubleClickTakeTheViewBackToThePlace)
{
    const QString path = longText();
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    goToLine(1000);
    ASSERT_EQ(view().Row(), 999);
    focusView();
    QTest::keyClick(&view(), Qt::Key_Z, Qt::AltModifier);
    ASSERT_EQ(BookMark_Load(context.BookMarkStore()).size(), 1);

    // Each way is tried twice: once with the document still open and once after it has been
    // closed.
    for (const Go how : {Go::Enter, Go::Button, Go::DoubleClick}) {
        // The document open, read on to its top.
        focusView();
        // Ctrl+Home moves to row 0, so reaching 999 afterwards can only come from the go.
        QTest::keyClick(&view(), Qt::Key_Home, Qt::ControlModifier);
        ASSERT_EQ(view().Row(), 0);
        TfrmBookMark *bookMarks = openBookMarks();
        ASSERT_NE(bookMarks, nullptr);
        // It holds nothing of the main window (Alt+X and the reading keys act).
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        go(*bookMarks, how);
        EXPECT_EQ(view().Row(), 999) << name(how) << ", open document";
        // Left open on top; the keys are the main window's again.
        EXPECT_TRUE(bookMarks->isVisible());
        EXPECT_TRUE(bookMarks->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000)) << name(how);
        EXPECT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); })) << name(how);
        // Z brings back the window that is open, no second one.
        EXPECT_EQ(openBookMarks(), bookMarks);
        bookMarks->close();
        // The next step waits until the window object is gone, not merely hidden, so the following
        // openBookMarks finds a new one.
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->findChild<TfrmBookMark *>(); }));

        // The document closed at its top: it opens at the bookmark, not where it was left.
        focusView();
        QTest::keyClick(&view(), Qt::Key_Home, Qt::ControlModifier);
        ASSERT_EQ(view().Row(), 0);
        ASSERT_TRUE(w.Commands().Run("actFileClose"));
        // With no view left, the go must open the document itself.
        ASSERT_FALSE(w.HasView());
        bookMarks = openBookMarks();
        ASSERT_NE(bookMarks, nullptr);
        go(*bookMarks, how);
        ASSERT_TRUE(w.HasView()) << name(how);
        EXPECT_EQ(view().Row(), 999) << name(how) << ", closed document";
        bookMarks->close();
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->findChild<TfrmBookMark *>(); }));
    }
}

TEST_F(BookMarkGoTest, WithTheWindowLeftOpenAltXEndsTheProgram)
{
    const QString path = longText();
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    // The bookmark is made at row 300, then the view goes back to 0, so the go shows a real move.
    view().SetRow(300);
    ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
    view().SetRow(0);
    TfrmBookMark *bookMarks = openBookMarks();
    ASSERT_NE(bookMarks, nullptr);
    go(*bookMarks, Go::Button);
    ASSERT_EQ(view().Row(), 300);
    ASSERT_TRUE(bookMarks->isVisible());
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
    QList<int> endCodes;
    // Every EndProcess code is collected; the expectation below wants exactly one emission,
    // carrying 0.
    QObject::connect(&w, &TMarlune::EndProcess, [&endCodes](int code) { endCodes.append(code); });
    QTest::keyClick(&view(), Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(endCodes, QList<int>{0});
}

TEST_F(BookMarkGoTest, WithBookMarkCloseTheWindowClosesAfterTheGo)
{
    const QString path = longText();
    context.Settings().Set(&TMuOption::BookMarkClose, true);
    TMarlune &w = make();
    // Set again once the window is made, so the option stands true however the window's start
    // treats the settings.
    context.Settings().Set(&TMuOption::BookMarkClose, true);
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    view().SetRow(500);
    ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
    view().SetRow(0);
    TfrmBookMark *bookMarks = openBookMarks();
    ASSERT_NE(bookMarks, nullptr);
    go(*bookMarks, Go::Enter);
    EXPECT_EQ(view().Row(), 500);
    // With BookMarkClose on, the window is deleted after the go, so no child of the main window
    // remains.
    ASSERT_TRUE(AppTest::waitFor([&] { return !window->findChild<TfrmBookMark *>(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
}

TEST_F(BookMarkGoTest, AMemberOfAnArchiveAndAChapterOfABookAreFoundAgain)
{
    const QString zip = dir + QStringLiteral("/set.zip");
    ArchiveFixtures::writeZip(zip,
                              {ArchiveFixtures::utf8(QStringLiteral("a.txt"), AppTest::numberedLines(2000)),
                               ArchiveFixtures::utf8(QStringLiteral("b.txt"), "other member\n")});
    const QString book = dir + QStringLiteral("/book.epub");
    AppTest::writeTwoChapterBook(book, "<p>first chapter</p>", 2000);
    TMarlune &w = make();

    // In each case, place is the member to bookmark and elsewhere is another member of the same
    // file; text is looked for on the row the go returns to.
    const struct {
        QString place;
        QString elsewhere;
        const char *text;
    } cases[] = {
        {zip + QStringLiteral("\ta.txt"), zip + QStringLiteral("\tb.txt"), "line 801 "},
        {book + QStringLiteral("\tOEBPS/c2.xhtml"), book + QStringLiteral("\tOEBPS/c1.xhtml"), ""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(w.Open(TOpenRequest::of(c.place))) << c.place.toStdString();
        ASSERT_TRUE(waitForLoads(w));
        // More than 1000 lines, so row 800 exists.
        ASSERT_GT(view().GetLineCount(), 1000);
        view().SetRow(800);
        // The row is read back rather than taken as 800, and the go must return to that very row.
        const int row = view().Row();
        ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
        // Another member of the same file in the same tab.
        ASSERT_TRUE(w.Open(TOpenRequest::of(c.elsewhere)));
        ASSERT_TRUE(waitForLoads(w));
        // Fewer than 10 lines shows the other member now fills the view.
        ASSERT_LT(view().GetLineCount(), 10);

        TfrmBookMark *bookMarks = openBookMarks();
        ASSERT_NE(bookMarks, nullptr);
        // Row 0 is the only bookmark, since the store was emptied in make().
        ASSERT_EQ(bookMarks->SelectedIndex(), 0);
        const int entries = w.DocTabs().OpenCount();
        go(*bookMarks, Go::Enter);
        ASSERT_TRUE(waitForLoads(w));
        // Following the bookmark adds one entry to the open count, not two.
        EXPECT_EQ(w.DocTabs().OpenCount(), entries + 1) << "the bookmark's document enters the open path once";
        EXPECT_GT(view().GetLineCount(), 1000) << c.place.toStdString();
        EXPECT_EQ(view().Row(), row) << c.place.toStdString();
        int length = 0;
        // The returned pointer comes with its length; a null pointer gives an empty line, which
        // then fails the check.
        const char16_t *data = view().Line_GetData(view().Row(), length);
        const QString top = data ? QString::fromUtf16(data, length) : QString();
        EXPECT_TRUE(top.contains(QLatin1String(c.text))) << top.toStdString();
        bookMarks->close();
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->findChild<TfrmBookMark *>(); }));
    }
}

TEST_F(BookMarkGoTest, WithoutFileReadPosTheBookmarkStillGivesThePlace)
{
    const QString path = longText();
    TMarlune &w = make();
    // Switched off after the window is made, so the row checked below can come only from the
    // bookmark.
    context.Settings().Set(&TMuOption::FileReadPos, false);
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    view().SetRow(700);
    ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
    ASSERT_TRUE(w.Commands().Run("actFileClose"));
    TfrmBookMark *bookMarks = openBookMarks();
    ASSERT_NE(bookMarks, nullptr);
    go(*bookMarks, Go::Button);
    ASSERT_TRUE(w.HasView());
    EXPECT_EQ(view().Row(), 700);
    bookMarks->close();
}

// The status bar counts rows up to the end of the page, so a short chapter reads 100 at
// once; the bookmark window keeps the reading place's share of the text.
TEST_F(BookMarkGoTest, TheStatusBarCountsRowsAndTheBookmarkWindowKeepsThePlacesShare)
{
    const QString book = dir + QStringLiteral("/book.epub");
    AppTest::writeTwoChapterBook(book, "<p>one</p><p>two</p><p>three</p>", 600);
    TMarlune &w = make();
    // The number in the line button's "(12.5%)".
    const auto barPercent = [&] {
        const QString text = w.StatusBar->btnStatus_LineInfo->text();
        const qsizetype open = text.lastIndexOf(u'(');
        // The text between the last "(" and the closing ")": for "x (12.5%)", open is 2 and mid(3,
        // 9 - 2 - 2) gives "12.5%". Without either bracket it returns an empty string.
        return open < 0 || !text.endsWith(u')') ? QString() : text.mid(open + 1, text.size() - open - 2);
    };

    ASSERT_TRUE(w.Open(TOpenRequest::of(book + QStringLiteral("\tOEBPS/c1.xhtml"))));
    ASSERT_TRUE(waitForLoads(w));
    // The first chapter's rows all fit on one page, so the bar reads 100% at once.
    EXPECT_TRUE(AppTest::waitFor([&] { return barPercent() == QStringLiteral("100%"); }))
        << w.StatusBar->btnStatus_LineInfo->text().toStdString();

    ASSERT_TRUE(w.Open(TOpenRequest::of(book + QStringLiteral("\tOEBPS/c2.xhtml"))));
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_GT(view().GetLineCount(), 500);
    view().SetRow(333);
    // Row 333 counts from 0, so it is passed as 334.
    const QString rows = StatusBar_PercentText(334, view().GetPageRows(), view().GetLineCount());
    EXPECT_TRUE(AppTest::waitFor([&] { return w.StatusBar->btnStatus_LineInfo->text().endsWith(rows); }))
        << w.StatusBar->btnStatus_LineInfo->text().toStdString() << " / " << rows.toStdString();
    // The share is measured by text position, not by rows. The next assertion makes sure the two
    // differ, so the check at the end tells which one the window shows.
    const QString share =
        ReadingPercentNumber(view().GetPos(333), view().GetTextSize()) + QStringLiteral("%");
    ASSERT_NE(QStringLiteral(" (") + share + QStringLiteral(")"), rows) << "the fixture tells the two apart";
    ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));

    TfrmBookMark *bookMarks = openBookMarks();
    ASSERT_NE(bookMarks, nullptr);
    // Column 2 of the first row holds the share.
    EXPECT_EQ(bookMarks->lvBookMark->model()->index(0, 2).data().toString().trimmed(), share);
    bookMarks->close();
}

} // namespace
