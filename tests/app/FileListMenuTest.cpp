/*
 * Tests the menus of recent files and favourite folders: first the free functions that fill a
 * QMenu from a list of stored lines and tell which entry an item stands for, then the window's own
 * actions and menus built on them. A menu always starts with its kListMenuFixedItems fixed items,
 * the clear action and a separator, and each rebuild replaces only what follows them with one item
 * per usable line. The checks look at what is shown, with "&" doubled, and at the tooltip, which
 * holds the whole trimmed entry. The window tests use a fixture whose make waits for the window's
 * start to finish before driving any command.
 */
#include "app/FileListMenu.h"

#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "core/DocAddress.h"
#include "core/MuThreadTimer.h"
#include "core/Mufileinfo.h"
#include "platform/ProgramFolder.h"
#include "services/FileList.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Google Test uses this to print a QString in a failed expectation; a TAB is written as <TAB> so
// the split between a file's name and its percentage can be seen.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << QString(s).replace(u'\t', QStringLiteral("<TAB>")).toStdString() << '"';
}

namespace {

// The U+0001 mark that the stored lines below put before their position fields.
const QString kField = QString(QChar(1));

// Separators come out as "-", so a whole menu compares as one list of strings.
QStringList captions(const QMenu &menu)
{
    QStringList out;
    for (const QAction *item : menu.actions())
        out << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return out;
}

// Only the items after the fixed head have hints; the clear action and the separator are skipped.
QStringList hints(const QMenu &menu)
{
    QStringList out;
    for (qsizetype i = kListMenuFixedItems; i < menu.actions().size(); ++i)
        out << menu.actions().at(i)->toolTip();
    return out;
}

// The clear action has the menu as its parent, so it goes with the menu. Setup runs twice on
// purpose: the tests expect exactly one clear action and one separator, so a second call must add
// nothing.
std::unique_ptr<QMenu> listMenu(QAction *&clear)
{
    auto menu = std::make_unique<QMenu>();
    clear = new QAction(QStringLiteral("clear"), menu.get());
    ListMenu_Setup(menu.get(), clear);
    ListMenu_Setup(menu.get(), clear); // a second call leaves the menu alone
    return menu;
}

// Worked through the lines: 250 of 1000 shows 25.0%; 5 of a size of 0 and 2000 past a size of 1000
// both show 0.0%; 1 of 4 shows 25.0%. The empty line, the blank one and the line without a file
// give no item, so seven lines make four items. Only the last part of an inner path shows after
// "#", and "&" is doubled so Qt does not take it for a shortcut mark.
TEST(FileListMenu, RecentFilesShowNameAndPercentage)
{
    QAction *clear = nullptr;
    auto menu = listMenu(clear);
    const QStringList list = {
        "/docs/a.txt\t" + kField + "250\t1000\t",
        "  /docs/x.zip\tch/b.txt\t" + kField + "5\t0\t  ", // no size: 0.0%
        "",
        "   ",
        "\t" + kField + "3\t",                          // no file: skipped
        "/docs/R&D.txt\t" + kField + "2000\t1000\t",    // past the end: 0.0%
        "/comics/c.cbz\tp01.jpg\t" + kField + "1\t4\t", // a picture shows as its book
    };
    QList<QAction *> clicked;
    // Only an item that stands for a list entry is counted, so the later trigger of the clear
    // action must leave this list as it is.
    QObject::connect(menu.get(), &QMenu::triggered, [&](QAction *item) {
        if (!ListMenu_ChosenEntry(menu.get(), item).isEmpty())
            clicked << item;
    });
    FileListMenu_Rebuild(menu.get(), &list);
    EXPECT_EQ(captions(*menu), QStringList({"clear", "-", "/docs/a.txt\t25.0%", "/docs/x.zip#b.txt\t0.0%",
                                            "/docs/R&&D.txt\t0.0%", "/comics/c.cbz\t25.0%"}));
    // The tooltip keeps the entry as stored, only trimmed; the caption is built from it.
    EXPECT_EQ(hints(*menu), QStringList({list.at(0).trimmed(), list.at(1).trimmed(), list.at(5).trimmed(),
                                         list.at(6).trimmed()}));
    EXPECT_EQ(menu->actions().at(0), clear);

    // Index 3 is the second list item, the zip line, because indexes 0 and 1 are the fixed items.
    menu->actions().at(3)->trigger();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(ListMenu_ItemEntry(clicked.at(0)), list.at(1).trimmed());

    // Rebuilt each time it opens: the fixed items stay, the rest follows the list.
    const QStringList shorter = {list.at(6)};
    FileListMenu_Rebuild(menu.get(), &shorter);
    EXPECT_EQ(captions(*menu), QStringList({"clear", "-", "/comics/c.cbz\t25.0%"}));
    // A null list leaves only the fixed items.
    FileListMenu_Rebuild(menu.get(), nullptr);
    EXPECT_EQ(captions(*menu), QStringList({"clear", "-"}));
    menu->actions().at(0)->trigger(); // the clear item is not a list item
    EXPECT_EQ(clicked.size(), 1);
}

// Folder lines are shown trimmed, with "&" doubled; the empty line gives no item. The entry that
// is chosen is the line itself, with a single "&".
TEST(FileListMenu, FavouritesShowTheFolders)
{
    QAction *clear = nullptr;
    auto menu = listMenu(clear);
    const QStringList list = {"/books/", "  /home/me/  ", "", "/R&D/"};
    QString chosen;
    QObject::connect(menu.get(), &QMenu::triggered,
                     [&](QAction *item) { chosen = ListMenu_ChosenEntry(menu.get(), item); });
    FolderListMenu_Rebuild(menu.get(), &list);
    EXPECT_EQ(captions(*menu), QStringList({"clear", "-", "/books/", "/home/me/", "/R&&D/"}));
    EXPECT_EQ(hints(*menu), QStringList({"/books/", "/home/me/", "/R&D/"}));
    // Index 4 is the third folder item, "/R&D/".
    menu->actions().at(4)->trigger();
    EXPECT_EQ(chosen, "/R&D/");

    // Neither a null pointer nor an object that is not a list item has an entry.
    EXPECT_EQ(ListMenu_ItemEntry(nullptr), "");
    EXPECT_EQ(ListMenu_ItemEntry(menu.get()), "");
}

// A name that is not UTF-8 or holds "\\" is shown by its own bytes; the entry behind
// the item is the name itself.
TEST(FileListMenu, NamesAreShownByTheirOwnBytes)
{
    // U+DCE9 stands in the name for a byte that is not UTF-8; the caption shows it as "\xE9",
    // while a backslash in the name stays as it is.
    QAction *clear = nullptr;
    auto menu = listMenu(clear);
    const QString folder = QStringLiteral("/docs/caf") + QChar(0xDCE9) + QStringLiteral("/");
    TMuFileInfo info;
    // Position 0, so the caption shows 0.0%.
    info.set(0, folder + QStringLiteral("a\\b.txt"));
    // The menu keeps each entry as it reads it, trimmed.
    const QStringList files = {info.toString().trimmed()};
    FileListMenu_Rebuild(menu.get(), &files);
    EXPECT_EQ(captions(*menu), QStringList({"clear", "-", "/docs/caf\\xE9/a\\b.txt\t0.0%"}));
    EXPECT_EQ(hints(*menu), files);
    const QStringList folders = {folder};
    FolderListMenu_Rebuild(menu.get(), &folders);
    EXPECT_EQ(captions(*menu), QStringList({"clear", "-", "/docs/caf\\xE9/"}));
    EXPECT_EQ(hints(*menu), folders);
}

// The menu drops at the bottom of the tool bar, at the button's left edge less one pixel: a button
// at x 57 gives (56, 30). Without a button it drops at x 0; with the tool bar hidden, at the
// client's top left; with no client, the result is a null point.
TEST(FileListMenu, DropPointIsBelowTheToolBarAtTheButton)
{
    QWidget client;
    client.resize(400, 300);
    auto *toolBar = new QWidget(&client);
    toolBar->setGeometry(0, 0, 400, 30);
    auto *button = new QToolButton(toolBar);
    button->setGeometry(57, 2, 24, 24);
    client.show();

    EXPECT_EQ(ListMenu_DropPoint(&client, toolBar, button), toolBar->mapToGlobal(QPoint(56, 30)));
    EXPECT_EQ(ListMenu_DropPoint(&client, toolBar, nullptr), toolBar->mapToGlobal(QPoint(0, 30)));
    toolBar->hide();
    EXPECT_EQ(ListMenu_DropPoint(&client, toolBar, button), client.mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(ListMenu_DropPoint(nullptr, toolBar, button), QPoint());
}

// The window's commands of the two lists.
class ListMenuWindowTest : public AppTest::MainWindowTest {
protected:
    // The window's start is over once smStart is off; commands given before that could race with
    // it.
    TMarlune &make()
    {
        window = std::make_unique<TMarlune>(context);
        EXPECT_TRUE(AppTest::waitFor([&] { return !window->smStart->Enabled(); }));
        return *window;
    }
};

// Each action can be found by its object name and has its shortcut; the two clear actions have
// none. Before any rebuild, each menu holds nothing but its fixed items.
TEST_F(ListMenuWindowTest, ActionsAndFixedItems)
{
    TMarlune &w = make();
    const struct {
        QAction *action;
        const char *name;
        QKeySequence key;
    } actions[] = {
        {w.actFolderAdd, "actFolderAdd", QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)},
        {w.actFileOpenHistory, "actFileOpenHistory", QKeySequence(Qt::ALT | Qt::Key_F3)},
        {w.actFolderOpen, "actFolderOpen", QKeySequence(Qt::CTRL | Qt::Key_F3)},
        {w.mnuHistoryClear, "mnuHistoryClear", QKeySequence()},
        {w.mnuFavorClear, "mnuFavorClear", QKeySequence()},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.name);
        ASSERT_NE(a.action, nullptr);
        EXPECT_EQ(w.findChild<QAction *>(QLatin1String(a.name)), a.action);
        EXPECT_EQ(a.action->shortcut(), a.key);
    }
    ASSERT_EQ(w.pmFile->actions().size(), kListMenuFixedItems);
    EXPECT_EQ(w.pmFile->actions().at(0), w.mnuHistoryClear);
    EXPECT_TRUE(w.pmFile->actions().at(1)->isSeparator());
    ASSERT_EQ(w.pmFolder->actions().size(), kListMenuFixedItems);
    EXPECT_EQ(w.pmFolder->actions().at(0), w.mnuFavorClear);
    EXPECT_TRUE(w.pmFolder->actions().at(1)->isSeparator());
}

// aboutToShow is what rebuilds the menu. The entry added last comes first, so index 3 is the first
// one added, "/docs/a.txt", and opening it asks for its tooltip entry unchanged.
TEST_F(ListMenuWindowTest, RecentFileItemOpensItsEntryAndClearEmptiesTheList)
{
    TMarlune &w = make();
    FileList_AddPos(context.Lists(), "/docs/a.txt", QString(), 30);
    FileList_AddPos(context.Lists(), "/docs/x.zip\tb.txt", QString(), 40);
    emit w.pmFile->aboutToShow();
    ASSERT_EQ(w.pmFile->actions().size(), kListMenuFixedItems + 2);
    const QString entry = w.pmFile->actions().at(3)->toolTip();
    w.pmFile->actions().at(3)->trigger();
    ASSERT_FALSE(w.RequestedFiles().isEmpty());
    EXPECT_EQ(w.RequestedFiles().last(), entry);
    TMuFileInfo info;
    info.split(entry);
    EXPECT_EQ(info.getFile(), "/docs/a.txt");

    // Clearing the history empties only the file list; the favourites are cleared on their own.
    w.mnuHistoryClear->trigger();
    EXPECT_TRUE(context.Lists().Files.isEmpty());
    EXPECT_FALSE(context.Lists().Folders.isEmpty());
    w.mnuFavorClear->trigger();
    EXPECT_TRUE(context.Lists().Folders.isEmpty());
}

// With DialogOpenTablet off, the standard chooser is asked for through the hooks. An empty answer
// comes back as not accepted, which is a cancel: nothing is requested, but the chooser was still
// asked for the favourite's folder, with a "/" added at the end.
TEST_F(ListMenuWindowTest, FavouriteItemAsksForAFileInItsFolder)
{
    TMarlune &w = make();
    context.Settings().Set(&TMuOption::DialogOpenTablet, false); // the standard chooser
    FolderList_Add(context.Lists(), "/books/novels");
    emit w.pmFolder->aboutToShow();
    ASSERT_EQ(w.pmFolder->actions().size(), kListMenuFixedItems + 1);

    QList<MuDialogs::FileRequest> asked;
    QStringList answer;
    MuDialogs::ScopedHooks hooks(nullptr, [&](const MuDialogs::FileRequest &request) {
        asked << request;
        return MuDialogs::FileAnswer{!answer.isEmpty(), answer, 1};
    });
    const int before = w.RequestedFiles().size();
    w.pmFolder->actions().at(2)->trigger(); // cancelled
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).directory, "/books/novels/");
    EXPECT_EQ(w.RequestedFiles().size(), before);

    answer = {"/books/novels/c.txt"};
    w.pmFolder->actions().at(2)->trigger();
    ASSERT_EQ(w.RequestedFiles().size(), before + 1);
    EXPECT_EQ(w.RequestedFiles().last(), "/books/novels/c.txt");

    // Called with a sender that is not a menu item, it still asks the chooser once more.
    w.FolderMenuItemClick(&w); // not a menu item
    EXPECT_EQ(asked.size(), 2);
}

// Without a document tab nothing is added. With a loaded view, its file's folder is added with a
// "/" at the end, and the folder-added message is shown.
TEST_F(ListMenuWindowTest, FolderOfTheCurrentDocumentBecomesAFavourite)
{
    TMarlune &w = make();
    const QString dir = TestEnv::freshDir(QStringLiteral("fav"));
    const QString path = dir + QStringLiteral("/a.txt");
    TestEnv::writeBytes(path, "one\ntwo\n");
    context.Lists().Folders.clear();

    w.actFolderAdd->trigger(); // no document tab
    EXPECT_TRUE(context.Lists().Folders.isEmpty());

    w.TabSetFileName->addTab(QStringLiteral("a.txt"));
    ASSERT_TRUE(w.State().ViewDef()->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    w.State().SetCurView(w.State().ViewDef());
    w.actFolderAdd->trigger();
    EXPECT_EQ(context.Lists().Folders, QStringList({dir + u'/'}));
    EXPECT_TRUE(w.StatusBar->lblMsg->isVisibleTo(&w) || w.pnlMsg->isVisibleTo(&w));
    EXPECT_EQ(w.StatusBar->lblMsg->text(), Lang_GetMsg(mlFolderAdd));
}

TEST_F(ListMenuWindowTest, ViewsOpenAtTheSavedPlace)
{
    TMarlune &w = make();
    const QString dir = TestEnv::freshDir(QStringLiteral("place"));
    const QString path = dir + QStringLiteral("/long.txt");
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    TestEnv::writeBytes(path, lines.join(u'\n').toUtf8());
    w.resize(600, 400);
    w.show();

    ASSERT_TRUE(w.State().ViewDef()->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    ASSERT_GT(w.State().ViewDef()->GetLineCount(), 100);
    const int place = w.State().ViewDef()->GetPos(100);
    FileList_AddPos(context.Lists(), path, QString(), place);
    ASSERT_TRUE(w.State().ViewDef()->LoadFromFile(TDocAddress::parse(path), ttAuto, -1, -1));
    EXPECT_EQ(w.State().ViewDef()->Row(), 100);
    ASSERT_TRUE(w.State().ViewDef()->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    EXPECT_EQ(w.State().ViewDef()->Row(), 0);
}

// The trigger opens the menu and does not return until it closes, so the zero-delay timer runs
// while it is open. At that moment the button shows as pressed and the menu has been rebuilt with
// one item; after it closes, the button is released and the quick-menu panel is hidden.
TEST_F(ListMenuWindowTest, DropDownRebuildsTheMenuUnderThePressedButton)
{
    TMarlune &w = make();
    auto *button = w.findChild<QToolButton *>(QStringLiteral("btnFileOpenHistory"));
    ASSERT_NE(button, nullptr);
    w.WindowMode().ShowToolBar(true);
    w.resize(600, 400);
    w.show();
    w.pnlQuickMenu->show();
    FileList_Add(context.Lists(), TDocAddress::parse("/docs/a.txt"));

    bool downWhileOpen = false;
    int itemsWhileOpen = 0;
    QTimer::singleShot(0, w.pmFile, [&] {
        downWhileOpen = button->isDown();
        itemsWhileOpen = int(w.pmFile->actions().size());
        w.pmFile->close();
    });
    w.actFileOpenHistory->trigger();
    EXPECT_TRUE(downWhileOpen);
    EXPECT_EQ(itemsWhileOpen, kListMenuFixedItems + 1);
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(w.pnlQuickMenu->isVisible());

    // The favourite menu opens at the tool bar's edge while it has no button.
    FolderList_Add(context.Lists(), "/books");
    QTimer::singleShot(0, w.pmFolder, [&] {
        itemsWhileOpen = int(w.pmFolder->actions().size());
        w.pmFolder->close();
    });
    w.actFolderOpen->trigger();
    EXPECT_EQ(itemsWhileOpen, kListMenuFixedItems + 2); // "/books/" and the document's "/docs/"
}

} // namespace
