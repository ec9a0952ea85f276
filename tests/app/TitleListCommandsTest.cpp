/*
 * Drives the main window's title-list commands and the title-list window they create. Each test
 * starts from a fresh main window whose default rule store holds a single list rule, so lines in a
 * document that begin with that rule's prefix become entries of the list. `document` writes files
 * with two such lines, and `titles` reads the entries back. `mark` plants a fixed entry in the
 * all-entries list, and `markerKept` checks for it: the entry disappears when the list is rebuilt
 * and survives when the list is only kept. The tests rely on this to tell a rebuild from a refresh
 * that leaves the list alone.
 */
#include "app/TitleListCommands.h"

#include "app/CommandTable.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "controls/DoviAutoPos.h"
#include "core/Mufileinfo.h"
#include "forms/Form_ListSet.h"
#include "forms/Form_ListTitle.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/controls/FakeScreens.h"
#include "tests/forms/TitleListTestRules.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TitleListTest::rule;

// The test documents never produce this entry. If it is still present after a refresh, the list
// was left as built; if it is gone, the list was rebuilt.
const QString kMarker = QStringLiteral("marker\t0\tnot rebuilt");

class TitleListCommandsTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first because it provides the `context` that the window is built
        // from below.
        AppTest::MainWindowTest::SetUp();
        dir = TestEnv::freshDir(QStringLiteral("titlelistcmd"));
        // The single rule is written before the window exists, so the window's store holds it from
        // the start. Every title the tests expect begins with this rule's prefix.
        TitleListTest::writeRules(ListType_DefaultStore(false),
                                  {rule(ltBoard, QStringLiteral("[게시판]"), 1)});
        window = std::make_unique<TMarlune>(context);
        // The screens are replaced before any test makes the title list, so the list is always
        // placed against these fake screens.
        commands().Screens = FakeScreens::panelAtBottom();
    }

    TTitleListCommands &commands() { return window->TitleListCommands(); }
    // Stays nullptr until the first command that shows the list creates it.
    TfrmTitleList *list() { return commands().TitleList(); }

    QString document(const QString &name, const QString &firstTitle)
    {
        // Each test gets its own fresh folder from SetUp, so names such as "a.txt" never collide
        // between tests.
        const QString path = dir + QLatin1Char('/') + name;
        // The first and third lines carry the rule's prefix, which gives two titles per file; only
        // the first title differs between files.
        const QString text =
            QStringLiteral("[게시판] ") + firstTitle + QStringLiteral("\nbody\n[게시판] more\n");
        // Written as UTF-8 with a leading byte order mark.
        TestEnv::writeBytes(path, "\xEF\xBB\xBF" + text.toUtf8());
        return path;
    }

    // The board list's memos.
    QStringList titles()
    {
        // Entries for which getSplit yields nothing are skipped rather than added empty.
        QStringList out;
        for (const QString &entry : list()->list(TfrmTitleList::liAll)->entries())
            if (const auto info = getSplit(entry))
                out << info->getMemo();
        return out;
    }
    // Looks only in the all-entries list, the same list that `mark` writes to.
    bool markerKept() { return list()->list(TfrmTitleList::liAll)->entries().contains(kMarker); }
    void mark() { list()->list(TfrmTitleList::liAll)->addEntry(kMarker); }

    QString dir;
};

} // namespace

TEST_F(TitleListCommandsTest, TheCommandShowsAndHidesTheWindowMadeOnFirstUse)
{
    // The list window does not exist before its command first runs.
    EXPECT_EQ(list(), nullptr);
    // The first run both creates the window and shows it. With no document open it has no view and
    // no list file.
    ASSERT_TRUE(window->Commands().Run("actListTitle"));
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->View(), nullptr) << "no document open";
    EXPECT_TRUE(list()->m_sListFile.isEmpty());

    // The second run of the same command hides the window. The object stays alive and keeps its
    // contents.
    window->Commands().Run("actListTitle");
    EXPECT_FALSE(list()->isVisible()) << "hidden, not destroyed";
    ASSERT_NE(list(), nullptr);

    // The key left of 1 in a document's view runs the same command.
    ASSERT_TRUE(window->Open(TOpenRequest::of(document(QStringLiteral("a.txt"), QStringLiteral("alpha")))));
    // The backtick key, pressed in the document's view, toggles the list like the command does.
    // Because a document is open, the list is built from it on showing.
    QTest::keyClick(window->State().CurView(), '`');
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(titles().contains(QStringLiteral("[게시판] alpha")));
    QTest::keyClick(window->State().CurView(), '`');
    EXPECT_FALSE(list()->isVisible());
}

TEST_F(TitleListCommandsTest, TabChangesRebuildOnlyForAnotherDocument)
{
    const QString a = document(QStringLiteral("a.txt"), QStringLiteral("alpha"));
    const QString b = document(QStringLiteral("b.txt"), QStringLiteral("beta"));
    ASSERT_TRUE(window->Open(TOpenRequest::of(a)));
    ASSERT_TRUE(window->Open(TOpenRequest::of(b)));
    // Shown after both documents are open, so the list is built from b, the current tab.
    commands().ShowTitleList();
    EXPECT_TRUE(titles().contains(QStringLiteral("[게시판] beta")));
    EXPECT_EQ(list()->View(), window->State().CurView());

    // Refreshing for the same document keeps what was built.
    mark();
    // A refresh that is not forced, for the document already listed, must leave the planted entry
    // in place.
    commands().RefreshTitleList(false);
    EXPECT_TRUE(markerKept());

    // Switching to tab 0 makes a the current document. That counts as another document, so the
    // list is rebuilt and the marker disappears.
    window->TabSetFileName->setCurrentIndex(0);
    EXPECT_FALSE(markerKept());
    EXPECT_TRUE(titles().contains(QStringLiteral("[게시판] alpha")));
    EXPECT_EQ(list()->View(), window->State().CurView());

    // A hidden list is brought up to date when it shows again.
    commands().ToggleTitleList();
    window->TabSetFileName->setCurrentIndex(1);
    EXPECT_TRUE(titles().contains(QStringLiteral("[게시판] alpha")));
    // Showing the list again catches up with the tab change and rebuilds it for b.
    commands().ToggleTitleList();
    EXPECT_TRUE(titles().contains(QStringLiteral("[게시판] beta")));
}

TEST_F(TitleListCommandsTest, LoadingIntoTheCurrentViewRebuildsAlsoTheSameFile)
{
    const QString a = document(QStringLiteral("a.txt"), QStringLiteral("alpha"));
    ASSERT_TRUE(window->Open(TOpenRequest::of(a)));
    commands().ShowTitleList();
    mark();
    // The same file a is loaded again into the current view. Even for the same file this rebuilds
    // the list, and no rebuild is left pending afterwards.
    ASSERT_TRUE(window->DocTabs().Open({TDocAddress::parse(a), ttAuto, TOpenRequest::kRowSaved, true, true}));
    EXPECT_FALSE(markerKept());
    EXPECT_FALSE(commands().RebuildRequested());

    // A forced refresh of a hidden list waits for its next showing.
    commands().ToggleTitleList();
    // A forced refresh while the list is hidden does not leave a request behind and does not bring
    // the window back.
    commands().RefreshTitleList(true);
    EXPECT_FALSE(commands().RebuildRequested());
    EXPECT_FALSE(list()->isVisible());
}

TEST_F(TitleListCommandsTest, ClosingTheLastDocumentEmptiesTheLists)
{
    const QString a = document(QStringLiteral("a.txt"), QStringLiteral("alpha"));
    const QString b = document(QStringLiteral("b.txt"), QStringLiteral("beta"));
    ASSERT_TRUE(window->Open(TOpenRequest::of(a)));
    ASSERT_TRUE(window->Open(TOpenRequest::of(b)));
    commands().ShowTitleList();
    // Closing every tab detaches the list from any view, clears its file and empties its entries.
    window->actFileCloseAllExecute();
    EXPECT_EQ(window->DocTabs().TabCount(), 0);
    EXPECT_EQ(list()->View(), nullptr);
    EXPECT_TRUE(list()->m_sListFile.isEmpty());
    EXPECT_FALSE(titles().contains(QStringLiteral("[게시판] alpha")));
}

TEST_F(TitleListCommandsTest, TheWindowsEventsReachTheMainWindow)
{
    const QString a = document(QStringLiteral("a.txt"), QStringLiteral("alpha"));
    const QString b = document(QStringLiteral("b.txt"), QStringLiteral("beta"));
    ASSERT_TRUE(window->Open(TOpenRequest::of(a)));
    commands().ShowTitleList();
    TfrmTitleList *titleList = list();

    // A chosen file goes into the current view.
    titleList->OnOpenFile(titleList, b);
    EXPECT_EQ(window->DocTabs().TabCount(), 1);
    EXPECT_TRUE(window->State().CurView()->GetFileName().startsWith(b));
    EXPECT_TRUE(titles().contains(QStringLiteral("[게시판] beta")));

    // The rule editor runs, then the lists are reloaded.
    int shown = 0;
    // Intercepts the modal rule editor when it opens, counts it, and checks that it was not asked
    // to stay on top.
    AppTest::whenModal<TfrmTitleListOption>([&](TfrmTitleListOption *dialog) {
        ++shown;
        EXPECT_FALSE(dialog->EditorOnTop) << "the main window is not always on top";
    });
    mark();
    // Alt+T in ListBox2 opens the rule editor once. The marker is gone afterwards, which shows
    // that the lists were reloaded after the editor closed.
    titleList->handleKey(titleList->ListBox2, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(markerKept());

    // The close key closes the document once the key is done.
    titleList->handleKey(titleList->ListBox2, titleList->CloseDocumentKey, Qt::NoModifier);
    // The document closes only after the key handler returns, so the test polls instead of
    // checking right away.
    EXPECT_TRUE(AppTest::waitFor([&] { return window->DocTabs().TabCount() == 0; }));
    EXPECT_EQ(list()->View(), nullptr);
}

TEST_F(TitleListCommandsTest, TheListFollowsTheMainWindowByItsPositionOption)
{
    window->setGeometry(200, 100, 800, 600);
    window->show();
    commands().ShowTitleList();
    TfrmTitleList *titleList = list();
    // Position mode 3 puts the list against the main window's right edge. QRect's right() is
    // inclusive, so right() + 1 is the first pixel past the frame.
    titleList->choosePosition(3);
    const QRect main = window->frameGeometry();
    EXPECT_EQ(titleList->frameGeometry().left(), main.right() + 1);

    window->move(300, 150);
    // The move is applied asynchronously, so the test waits until the frame has actually moved
    // before checking that the list followed.
    EXPECT_TRUE(AppTest::waitFor([&] { return window->frameGeometry().left() != main.left(); }));
    EXPECT_EQ(titleList->frameGeometry().left(), window->frameGeometry().right() + 1);

    // Placed by the user: it stays where it is.
    titleList->choosePosition(0);
    const QPoint kept = titleList->pos();
    window->move(400, 200);
    // The check waits for the main window to arrive; only then is the list's position compared
    // with the one saved before the move.
    EXPECT_TRUE(AppTest::waitFor([&] { return window->pos().x() >= 400; }));
    EXPECT_EQ(titleList->pos(), kept);
}

TEST_F(TitleListCommandsTest, ShutdownDestroysTheWindowWhichStoresItsOptions)
{
    commands().ShowTitleList();
    list()->choosePosition(2);
    // Closing the main window destroys the list. The position mode chosen just before is then read
    // back from the default rule store.
    window->FormClose();
    EXPECT_EQ(list(), nullptr);
    TTitleListRules stored;
    ListType_Load(stored, ListType_DefaultStore(false), true);
    EXPECT_EQ(stored.option.posMode, 2);
}

TEST_F(TitleListCommandsTest, TheWindowsOwnKeysGoToItNotToTheMainWindow)
{
    window->show();
    window->activateWindow();
    // Waits up to 60 seconds for activation, because the key tests below depend on the real focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
    ASSERT_TRUE(window->Open(TOpenRequest::of(document(QStringLiteral("a.txt"), QStringLiteral("first")))));
    ASSERT_TRUE(window->Commands().Run("actListTitle"));
    ASSERT_TRUE(list()->isVisible());
    list()->pcTab->setCurrentIndex(0);
    TTitleListBox *box = list()->list(TfrmTitleList::liAll);
    // value(1) returns an empty string when there are fewer than two entries, so the assertion
    // fails cleanly instead of indexing out of range. It checks that the second entry carries the
    // document's first title.
    ASSERT_TRUE(titles().value(1).contains(QStringLiteral("first"))) << titles().join(u',').toStdString();
    // Activation and focus are requested again on every poll until the list box actually holds the
    // focus.
    ASSERT_TRUE(AppTest::waitFor([&] {
        list()->activateWindow();
        box->setFocus();
        return QApplication::focusWidget() == box;
    }));

    QStringList mainRan;
    // Every trigger of these three main-window actions is recorded. The list's keys below must
    // leave this record empty.
    for (const char *name : {"actFileReload", "actBlockCopy", "actCopyAll"}) {
        QAction *action = window->Commands().Find(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        QObject::connect(action, &QAction::triggered, window.get(), [&mainRan, name] { mainRan << name; });
    }

    // F5 rebuilds the lists.
    mark();
    // F5 in the list box rebuilds the lists, which removes the marker, and does not reach the main
    // window's reload.
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_FALSE(markerKept());
    // Ctrl+C copies the selected post.
    QApplication::clipboard()->clear();
    // Selects the entry at index 1, the one checked above to contain "first", so the clipboard
    // text can be matched against it.
    box->selectIndex(1);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("first")))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(mainRan.isEmpty()) << mainRan.join(u',').toStdString();

    // In the main window the same keys are the main window's.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
    TMuViewText *view = window->State().CurView();
    view->setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == view; }));
    // Once the focus is back in the main window's view, Ctrl+A runs the main window's own action,
    // and only that action.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(mainRan, QStringList{"actCopyAll"});
}

// Opened with its key from the reading view, the window takes the keyboard: its keys and
// Esc are its own, and Esc closes it, not the main window.
TEST_F(TitleListCommandsTest, TheWindowTakesTheKeyboardWhenItOpensAndEscClosesIt)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
    ASSERT_TRUE(window->Open(TOpenRequest::of(document(QStringLiteral("a.txt"), QStringLiteral("first")))));
    TMuViewText *view = window->State().CurView();
    view->setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == view; }, 30000));

    // Key_QuoteLeft is the same backtick key that toggles the list in the first test.
    QTest::keyClick(view, Qt::Key_QuoteLeft);
    ASSERT_NE(list(), nullptr);
    ASSERT_TRUE(list()->isVisible());
    // Polls for 30 seconds until the list is the active window and the focus widget lies inside
    // it.
    ASSERT_TRUE(AppTest::waitFor(
        [&] {
            return QApplication::activeWindow() == list() &&
                   list()->isAncestorOf(QApplication::focusWidget());
        },
        30000))
        << "focus stays on "
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    // Inside the list window, the focus sits on the list that is currently shown.
    EXPECT_EQ(QApplication::focusWidget(), list()->currentList());

    // Esc, sent to the list's focus widget, only hides the list. The main window stays visible and
    // not minimized, and its single document stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->DocTabs().TabCount(), 1) << "Esc reached the main window";
}
