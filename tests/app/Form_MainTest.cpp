/*
 * Exercises the real main window that the shared fixture builds with make(), optionally from
 * command-line file names, and then drives through started(), which each test asserts succeeds
 * before looking at what the start requested. The checks go through RequestedFiles(), the tab and
 * open counts of DocTabs(), the settings file that writeSettings prepares or closing writes, and
 * the recorded end codes and message boxes, rather than through the screen. Tests that involve a
 * second start create the instance with Instance_Create before the window. At the end, one helper
 * sends a drag-enter and a drop to a widget, and another finds a TrueType font on the system.
 */
#include "app/Form_Main.h"
#include "app/DocTabs.h"
#include "app/FileListMenu.h"
#include "controls/filedrag.h"
#include "core/MuConfig.h"
#include "core/MuThreadTimer.h"
#include "core/Mufileinfo.h"
#include "platform/ProgramFolder.h"
#include "services/FileList.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// The shared set-up of the real main window: make(files), started(), writeSettings and
// the recorded message boxes and end codes.
using MainWindowTest = AppTest::MainWindowTest;

TEST_F(MainWindowTest, TitleComponentsAndTheGlobalWindow)
{
    // Checks the window's titles, the named components that language files address, the actions
    // and their shortcuts, and the path defaults, all on a window that has not been started.
    TMarlune &w = make();
    EXPECT_EQ(&w.Settings(), &settings);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Marlune 3.3.0 redi3"));
    EXPECT_EQ(w.m_sBaseTitle, QStringLiteral("Marlune 3.3.0 redi3"));
    EXPECT_EQ(w.TrayHint(), w.m_sBaseTitle);
    EXPECT_EQ(w.objectName(), QStringLiteral("Marlune"));

    // Language files reach components by these names.
    for (const char *name : {"pnlMainBack", "pnlToolBarTop", "pnlTabSetFileName", "pnlStatusBar", "pnlMsg",
                             "pnlQuickMenu", "pnlEncodeTypeMenu"})
        EXPECT_NE(w.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w.findChild<QTabBar *>(QStringLiteral("TabSetFileName")), w.TabSetFileName);
    EXPECT_EQ(w.TabSetFileName->count(), 0);
    EXPECT_EQ(w.findChild<QMenuBar *>(QStringLiteral("MainMenu")), w.MainMenu);
    for (const char *name : {"pmFile", "pmFolder", "PopupMenuTray", "mnuLang"})
        EXPECT_NE(w.findChild<QMenu *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w.findChild<TMuViewText *>(QStringLiteral("MuViewDef")), w.State().ViewDef());
    EXPECT_EQ(w.State().CurView(), w.State().ViewDef());
    EXPECT_TRUE(w.State().ViewDef()->isVisibleTo(&w));
    // Raising the default view's spacing by 7 must leave SpacingLine at its old value, so a change
    // made only in a view never reaches the option that gets saved.
    TMuViewText *viewDef = w.State().ViewDef();
    const int spacing = context.Option().SpacingLine;
    viewDef->SetLineSpace(viewDef->GetLineSpace() + 7);
    EXPECT_EQ(context.Option().SpacingLine, spacing) << "nothing reads a view back into the settings";
    EXPECT_EQ(w.findChild<TMuThreadTimer *>(QStringLiteral("smStart")), w.smStart);
    EXPECT_EQ(w.findChild<QTimer *>(QStringLiteral("tmAutoFileOpen")), w.tmAutoFileOpen);
    EXPECT_EQ(w.findChild<TFileDrag *>(QStringLiteral("FileDrag")), w.FileDrag);
    EXPECT_EQ(w.FileDrag->Target(), &w);

    // Each action's expected shortcuts, in order; an empty list means the action must have no
    // shortcut, and the QList comparison below checks order as well as content.
    const struct {
        const char *name;
        QList<QKeySequence> keys;
    } actions[] = {
        {"actFileOpen", {QKeySequence(QStringLiteral("Ctrl+O")), QKeySequence(QStringLiteral("Alt+O"))}},
        {"actFileClose", {QKeySequence(QStringLiteral("Alt+C")), QKeySequence(QStringLiteral("Ctrl+F4"))}},
        {"actTabPrev", {QKeySequence(QStringLiteral("Ctrl+Shift+Tab"))}},
        {"actTabNext", {QKeySequence(QStringLiteral("Ctrl+Tab"))}},
        {"actExit", {QKeySequence(QStringLiteral("Alt+X"))}},
        {"actFileCloseAll", {}},
        {"actFileDel", {}},
    };
    // An action held in the window's own action list keeps its shortcuts working even when it is
    // on no visible menu, which is why every action is also looked up there.
    for (const auto &a : actions) {
        auto *action = w.findChild<QAction *>(QLatin1String(a.name));
        ASSERT_NE(action, nullptr) << a.name;
        EXPECT_EQ(action->shortcuts(), a.keys) << a.name;
        EXPECT_TRUE(w.actions().contains(action)) << a.name << " works without the menu";
    }

    // Only the endings of the paths are compared, so the checks hold wherever the program and
    // settings folders lie in this run.
    EXPECT_TRUE(context.Paths().Font.endsWith(QStringLiteral("/font/")));
    EXPECT_TRUE(context.Paths().BookMarkFile.endsWith(QStringLiteral("/marlune.bmk")));
    EXPECT_TRUE(ListType_DefaultDefFile().endsWith(QStringLiteral("/marlune.lst.def")));
    EXPECT_TRUE(TAppPaths::OpenFilter().endsWith(QStringLiteral("|*.quen")));
}

TEST_F(MainWindowTest, StartTimerOpensTheCommandLineFilesOnceInOrder)
{
    // The current folder is read before make() so that the relative names can be compared with
    // their absolute form.
    const QString here = QDir::currentPath();
    // One relative name, one absolute name and one relative name in a subfolder: after the start,
    // each relative name is joined to the current folder, the absolute one is kept, and the order
    // does not change.
    TMarlune &w = make({QStringLiteral("b.txt"), QStringLiteral("/abs/a.epub"), QStringLiteral("sub/c.zip")});
    EXPECT_TRUE(w.smStart->Enabled());
    EXPECT_TRUE(w.smStart->OneExec);
    EXPECT_EQ(w.smStart->GetInterval(), 10);
    // Nothing is requested before the start timer's tick.
    EXPECT_TRUE(w.RequestedFiles().isEmpty());
    ASSERT_TRUE(started());
    EXPECT_EQ(w.RequestedFiles(), QStringList({here + QStringLiteral("/b.txt"), QStringLiteral("/abs/a.epub"),
                                               here + QStringLiteral("/sub/c.zip")}));
    // After the start the command-line list is empty, and once the worker has ended and posted
    // events are flushed there are still exactly three requests, which is how "once" is checked.
    EXPECT_TRUE(w.CommandLineFiles().isEmpty());
    // A one-shot timer's worker ends after its tick; a tick it queued is delivered here.
    ASSERT_TRUE(AppTest::waitFor([&] { return w.smStart->Worker()->isFinished(); }));
    ASSERT_TRUE(AppTest::flushPosted());
    EXPECT_EQ(w.RequestedFiles().size(), 3);
    // With command-line files given, the timer that brings the open dialog stays off.
    EXPECT_FALSE(w.tmAutoFileOpen->isActive());
}

// Documents given together load on the thread pool one after another: the start goes
// back to the event loop while the first loads (the others wait their turn, so the
// window answers meanwhile), and each document ends in its own tab, in order.
TEST_F(MainWindowTest, CommandLineDocumentsLoadOnTheThreadOneAfterAnother)
{
    // The names are written as c, a, b rather than in sorted order, so the tab order shows that
    // the command-line order is kept.
    const QString folder = TestEnv::freshDir(QStringLiteral("together"));
    QStringList files;
    for (const char *name : {"c.txt", "a.txt", "b.txt"}) {
        files.append(folder + QLatin1Char('/') + QLatin1String(name));
        TestEnv::writeBytes(files.last(), QByteArray("document ") + name + "\r\n");
    }
    TMarlune &w = make(files);
    QList<int> tabsAtEachEnd;
    // Each view gets a LoadFinished handler as soon as it is created; the handler records the tab
    // count at the moment that view's load ends, or -1 if the load failed.
    QObject::connect(&w.DocTabs(), &TDocTabs::ViewCreated, &w, [&](TMuViewText *view) {
        QObject::connect(view, &TMuViewText::LoadFinished, &w,
                         [&](TMuViewText *, bool ok) { tabsAtEachEnd.append(ok ? w.DocTabs().TabCount() : -1); });
    });
    ASSERT_TRUE(started());
    // {1, 2, 3} means each load ended before the next tab existed, so the documents loaded one
    // after another and none failed.
    EXPECT_EQ(tabsAtEachEnd, QList<int>({1, 2, 3}));
    ASSERT_EQ(w.DocTabs().TabCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TMuViewText *view = w.DocTabs().TabView(i);
        // The file name can carry further tab-separated parts after the path, so only the first
        // section is compared with the written path.
        EXPECT_EQ(view->GetFileName().section(QLatin1Char('\t'), 0, 0), files[i]);
        EXPECT_GT(view->GetTextSize(), 0);
    }
    EXPECT_TRUE(messageBoxes.isEmpty());
}

TEST_F(MainWindowTest, CloseAndDeleteMessagesReachTheirCommands)
{
    TMarlune &w = make();
    // Each message must trigger its own action only: after each post the other spy's count is
    // unchanged.
    QSignalSpy closed(w.actFileClose, &QAction::triggered);
    QSignalSpy deleted(w.actFileDel, &QAction::triggered);
    PostMessage(&w, UM_FILECLOSE);
    ASSERT_TRUE(AppTest::waitFor([&] { return closed.count() == 1; }));
    EXPECT_EQ(deleted.count(), 0);
    PostMessage(&w, UM_FILEDELETE);
    ASSERT_TRUE(AppTest::waitFor([&] { return deleted.count() == 1; }));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MainWindowTest, OpenFileMessageOpensOnlyAnAbsoluteHandedOverPath)
{
    // Instance_SaveFile below needs the instance created and its open-file side set up before the
    // window exists.
    Instance_Create(AppTest::uniqueBaseName("msg"));
    Instance_OpenFile();
    TMarlune &w = make();
    ASSERT_TRUE(started());
    // Only an absolute path sent with wParam 1 is opened; wParam 0, a relative path, an empty path
    // and a path of kHandOverUnits characters after its slash all open nothing.
    const struct {
        QString stored;
        int wParam;
        bool opened;
    } cases[] = {
        {QStringLiteral("/docs/a.txt"), 1, true},
        {QStringLiteral("/docs/a.txt"), 0, false},
        {QStringLiteral("a.txt"), 1, false},
        {QString(), 1, false},
        {QLatin1Char('/') + QString(kHandOverUnits, QLatin1Char('x')), 1, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(Instance_SaveFile(c.stored));
        const qsizetype before = w.RequestedFiles().size();
        // The message is handled while the posted events are flushed, so the request count can be
        // compared right after.
        PostMessage(&w, UM_OPENFILE, c.wParam);
        ASSERT_TRUE(AppTest::flushPosted());
        EXPECT_EQ(w.RequestedFiles().size(), before + (c.opened ? 1 : 0)) << c.stored.left(20).toStdString();
        if (c.opened) {
            EXPECT_EQ(w.RequestedFiles().last(), c.stored);
        }
        // The window stays visible after every message, whether it opened a file or not.
        EXPECT_TRUE(w.isVisible());
    }
}

// Whichever way a document is asked for, its request enters the tabs' one open path
// once: at the start from the command line or from the saved tabs, later from a second
// start's hand-over, the open dialog and the recent-file menu (bookmarks: BookMarkGoTest).
TEST_F(MainWindowTest, EveryWayToOpenADocumentEntersTheOpenPathOnce)
{
    // Each source opens a fresh document of its own, so the open count must rise by exactly one
    // per source.
    const QString dir = TestEnv::freshDir(QStringLiteral("entries"));
    const auto document = [&dir](const QString &name) {
        const QString path = dir + QLatin1Char('/') + name;
        TestEnv::writeBytes(path, "a short document\n");
        return path;
    };
    const QString a = document(QStringLiteral("a.txt"));
    const QString b = document(QStringLiteral("b.txt"));

    {
        TMarlune &w = make({a, b});
        ASSERT_TRUE(started());
        EXPECT_EQ(w.DocTabs().OpenCount(), 2) << "the command line";
        // The first window is destroyed before the settings are reset, so the second window starts
        // from the saved tabs alone.
        window.reset();
    }
    resetSettings();
    TMuFileInfo tabA;
    tabA.set(0, a);
    TMuFileInfo tabB;
    tabB.set(0, b);
    // Two saved tab lines joined by a newline make the second window's start reopen a and b
    // without a command line.
    writeSettings({}, {{QStringLiteral("@FileTab"), tabA.toString() + QStringLiteral("\n") + tabB.toString()}});
    Instance_Create(AppTest::uniqueBaseName("entries"));
    Instance_OpenFile();
    TMarlune &w = make();
    ASSERT_TRUE(started());
    EXPECT_EQ(w.DocTabs().OpenCount(), 2) << "the saved tabs";

    // Each source is a function that opens one path; an ASSERT inside a lambda only returns from
    // that lambda, so a failure there also shows up as a wrong count afterwards.
    const struct {
        const char *source;
        std::function<void(const QString &path)> open;
    } sources[] = {
        {"a hand-over from a second start",
         [&w](const QString &path) {
             ASSERT_TRUE(Instance_SaveFile(path));
             PostMessage(&w, UM_OPENFILE, 1);
             ASSERT_TRUE(AppTest::flushPosted());
         }},
        {"the open dialog",
         [&w](const QString &path) {
             // The hook answers the file request with this one path instead of asking the user,
             // and it lasts only until this lambda returns.
             const MuDialogs::ScopedHooks chosen(nullptr, [&path](const MuDialogs::FileRequest &) {
                 return MuDialogs::FileAnswer{true, {path}, 1};
             });
             w.actFileOpen->trigger();
         }},
        {"the recent-file menu",
         [&w](const QString &path) {
             // Emitting aboutToShow makes the recent-file items present; the item whose entry
             // parses to this path is the one triggered.
             emit w.pmFile->aboutToShow();
             QAction *item = nullptr;
             for (QAction *action : w.pmFile->actions()) {
                 if (TDocAddress::parse(ListMenu_ItemEntry(action)).file() == path)
                     item = action;
             }
             ASSERT_NE(item, nullptr);
             item->trigger();
         }},
    };
    // The plain file chooser, which a hook answers.
    settings.Set(&TMuOption::DialogOpenTablet, false);
    for (const auto &s : sources) {
        SCOPED_TRACE(s.source);
        // A document no tab shows, known to the recent files.
        const QString path = document(QString::fromLatin1(s.source).replace(u' ', u'_') + QStringLiteral(".txt"));
        // Adding the path to the recent list first gives the menu source an item to find.
        FileList_Add(context.Lists(), TDocAddress::parse(path));
        const int before = w.DocTabs().OpenCount();
        s.open(path);
        // Loads can still be running after open returns, so the counts are checked only once every
        // load has ended.
        ASSERT_TRUE(AppTest::waitForLoads(w));
        EXPECT_EQ(w.DocTabs().OpenCount(), before + 1);
        EXPECT_GE(w.DocTabs().FindTab(TDocAddress::parse(path)), 0);
    }
}

TEST_F(MainWindowTest, SecondStartOfTheProgramOpensItsFileInThisWindow)
{
    // A copy of the built program under a unique base name is later run as a second process from
    // another folder.
    const QString base = AppTest::uniqueBaseName("win");
    const QString program = AppTest::programCopy(base);
    ASSERT_FALSE(program.isEmpty()) << "the program is not built";
    Instance_Create(base);
    TMarlune &w = make();
    ASSERT_FALSE(Instance_Start({}, true));
    ASSERT_TRUE(started());

    const QString folder = TestEnv::freshDir(QStringLiteral("cwd"));
    // The second start exits with code 0 after handing over its relative Korean name; the window
    // receives that name joined to the second start's folder, not to this process's folder.
    EXPECT_EQ(AppTest::runProgram(program, {QStringLiteral("책.txt")}, folder), 0);
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.RequestedFiles().isEmpty(); }));
    EXPECT_EQ(w.RequestedFiles(), QStringList(folder + QStringLiteral("/책.txt")));
}

TEST_F(MainWindowTest, ClosingInTrayModeOnlyHidesUntilTheExitCommand)
{
    // The desktop reports a tray, so the tray option can take effect.
    context.Desktop().TrayAvailable = [] { return true; };
    TMarlune &w = make();
    // The icon is off at first; setting the option and calling ApplyTray turns it on.
    EXPECT_FALSE(w.TrayIconEnabled());
    context.Settings().Set(&TMuOption::AppTray, true);
    w.ApplyTray();
    EXPECT_TRUE(w.TrayIconEnabled());
    w.show();
    // With the tray on, close() refuses and only hides the window, and no end code is recorded.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(endCodes.isEmpty());

    w.TrayIconClick();
    EXPECT_TRUE(w.isVisible()) << "the tray icon brings the window back, also without a task-bar button";
    EXPECT_FALSE(w.isMinimized());
    w.showMinimized();
    EXPECT_TRUE(AppTest::waitFor([&] { return !w.isVisible(); }))
        << "minimised without a task-bar button, the window waits in the tray";
    w.TrayIconClick();
    EXPECT_TRUE(w.isVisible());
    // Once the task-bar option is also set, minimising keeps the window visible instead of sending
    // it to the tray.
    context.Settings().Set(&TMuOption::AppTaskBar, true);
    w.ApplyTray();
    w.showMinimized();
    w.WMSysCommandMinimize();
    EXPECT_TRUE(w.isVisible()) << "with its task-bar button the minimised window stays there";
    w.TrayIconClick();
    EXPECT_TRUE(w.isVisible());

    // Only the exit command ends the program: it hides the window and records end code 0.
    w.actExit->trigger();
    EXPECT_TRUE(w.ExitRequested());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(endCodes, QList<int>({0}));
}

// A desktop without a tray could never give a hidden window back: the tray option then
// changes nothing, and closing closes.
TEST_F(MainWindowTest, WithoutATrayOnTheDesktopTheTrayOptionLeavesClosingAlone)
{
    // Both task-bar settings are tried, each with a fresh program object and window, so state from
    // the first pass cannot carry into the second.
    for (const bool taskBar : {false, true}) {
        SCOPED_TRACE(taskBar);
        program.emplace();
        context.Desktop().TrayAvailable = [] { return false; };
        context.Settings().Set(&TMuOption::AppTray, true);
        context.Settings().Set(&TMuOption::AppTaskBar, taskBar);
        endCodes.clear();
        TMarlune &w = make();
        EXPECT_FALSE(w.TrayIconEnabled());
        w.show();
        w.showMinimized();
        w.WMSysCommandMinimize();
        EXPECT_TRUE(w.isVisible()) << "minimised, the window keeps its task-bar button";
        w.showNormal();
        EXPECT_TRUE(w.close());
        EXPECT_EQ(endCodes, QList<int>({0}));
        window.reset();
    }
}

TEST_F(MainWindowTest, ClosingRecordsTheWindowStateAndReleasesTheBlocks)
{
    Instance_Create(AppTest::uniqueBaseName("close"));
    ASSERT_FALSE(Instance_Start({}, true));
    TMarlune &w = make();
    w.showMaximized();
    ASSERT_TRUE(AppTest::waitFor([&] { return w.isMaximized(); }));
    EXPECT_TRUE(w.close());
    // Closing a maximised window records 2 in WindowState, and afterwards the window is hidden and
    // no longer maximised.
    EXPECT_EQ(context.Option().WindowState, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isMaximized());
    // Closing also gives up the instance: its name is empty and it no longer listens for second
    // starts.
    EXPECT_EQ(Instance_Name(), QString());
    EXPECT_FALSE(Instance_IsListening());
    EXPECT_EQ(endCodes, QList<int>({0}));
}

} // namespace

namespace {

TEST_F(MainWindowTest, WithoutCommandLineTheSavedTabsReopenAtTheirWholeAddress)
{
    // An archive member with a position and a plain file make up the two saved tab lines.
    TMuFileInfo member;
    member.set(0, QStringLiteral("/books/a b.zip"));
    member.set(1, QStringLiteral("ch/1.txt"));
    member.setPos(120);
    const QString tabA = member.toString();
    TMuFileInfo plain;
    plain.set(0, QStringLiteral("/docs/b.txt"));
    const QString tabB = plain.toString();
    // The saved tab list has blank and space-only lines between its entries, yet only the two real
    // entries may be requested.
    writeSettings(
        {{QStringLiteral("Option"), QStringLiteral("File.Open.Dialog"), QStringLiteral("1")}},
        {{QStringLiteral("@FileTab"), tabA + QStringLiteral("\r\n\r\n  ") + tabB + QStringLiteral("\r\n")},
         {QStringLiteral("@FileList"), QStringLiteral("/recent/r.txt\n")}});
    TMarlune &w = make();
    // The open dialog is modal, and on a busy machine its timer may be due before the
    // start's loads end: the test looks only for the timer that brings the dialog.
    QObject::disconnect(w.tmAutoFileOpen, &QTimer::timeout, &w, nullptr);
    ASSERT_TRUE(started());
    ASSERT_EQ(w.RequestedFiles().size(), 2);
    TMuFileInfo first;
    // split parses a requested line back into its parts, so the archive, the member and the
    // position are each checked.
    first.split(w.RequestedFiles()[0]);
    EXPECT_EQ(first.getFile(), QStringLiteral("/books/a b.zip"));
    EXPECT_EQ(first.get(1), QStringLiteral("ch/1.txt"));
    EXPECT_EQ(first.getPos(), 120);
    TMuFileInfo second;
    second.split(w.RequestedFiles()[1]);
    EXPECT_EQ(second.getFile(), QStringLiteral("/docs/b.txt"));
    EXPECT_EQ(second.get(1), QString());
    // With File.Open.Dialog set to 1, the dialog timer is started after the saved tabs have been
    // requested.
    EXPECT_TRUE(w.tmAutoFileOpen->isActive()) << "the open dialog follows";
}

TEST_F(MainWindowTest, WithoutSavedTabsTheMostRecentDocumentReopens)
{
    // With FileTab.Save set to 0 the saved tab list is not used: only the first recent file is
    // reopened, and the dialog timer stays off.
    writeSettings({{QStringLiteral("Option"), QStringLiteral("FileTab.Save"), QStringLiteral("0")}},
                  {{QStringLiteral("@FileTab"), QStringLiteral("/docs/b.txt\n")},
                   {QStringLiteral("@FileList"), QStringLiteral("/recent/r.txt\n/recent/older.txt\n")}});
    TMarlune &w = make();
    ASSERT_TRUE(started());
    // The recent-file list holds file-info lines of the documents.
    ASSERT_EQ(w.RequestedFiles().size(), 1);
    TMuFileInfo recent;
    recent.split(w.RequestedFiles()[0]);
    EXPECT_EQ(recent.getFiles(), QStringList(QStringLiteral("/recent/r.txt")));
    EXPECT_FALSE(w.tmAutoFileOpen->isActive());
}

TEST_F(MainWindowTest, CommandLineFilesTakeThePlaceOfSavedTabsAndTheOpenDialog)
{
    writeSettings({{QStringLiteral("Option"), QStringLiteral("File.Open.Dialog"), QStringLiteral("1")}},
                  {{QStringLiteral("@FileTab"), QStringLiteral("/docs/b.txt\n")}});
    TMarlune &w = make({QStringLiteral("/cmd/a.txt")});
    ASSERT_TRUE(started());
    // The single command-line file replaces the saved tab, and the dialog timer stays off even
    // though File.Open.Dialog is 1.
    EXPECT_EQ(w.RequestedFiles(), QStringList(QStringLiteral("/cmd/a.txt")));
    EXPECT_FALSE(w.tmAutoFileOpen->isActive());
}

TEST_F(MainWindowTest, ClosingWritesTheSettingsFile)
{
    writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("korean")}});
    TMarlune &w = make();
    w.showMaximized();
    ASSERT_TRUE(AppTest::waitFor([&] { return w.isMaximized(); }));
    EXPECT_TRUE(w.close());
    const QByteArray bytes = TestEnv::readBytes(settingsFile());
    // The written settings file starts with the UTF-16 little-endian byte order mark.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    TMuConfig stored;
    ASSERT_GT(stored.LoadFromFile(settingsFile()), 0);
    // With -1 as the default, a missing WindowState key fails the check instead of passing.
    EXPECT_EQ(stored.getInt(QStringLiteral("App"), QStringLiteral("WindowState"), -1), 2);
    // A value the window never changed survives the rewrite.
    EXPECT_EQ(stored.get(QStringLiteral("App"), QStringLiteral("App.Lang")), QStringLiteral("korean"));
}

TEST_F(MainWindowTest, LanguageFileTranslatesTheWindowAndFillsTheLanguageMenu)
{
    // Two language files go into the program's lang folder: English with a UTF-8 byte order mark
    // and three keys, and Deutsch with only one.
    const QString lang = ProgramFolder::subFolder(QStringLiteral("lang"));
    TestEnv::writeBytes(lang + QStringLiteral("English.lng"),
                        QByteArray("\xEF\xBB\xBF") + "actExit=E&xit\nmnuFile=&File\nactTabNext=Next Tab\n");
    TestEnv::writeBytes(lang + QStringLiteral("Deutsch.lng"), "actExit=Beenden\n");
    writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("English")}});
    TMarlune &w = make();
    EXPECT_EQ(w.actExit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(w.mnuFile->title(), QStringLiteral("&File"));
    EXPECT_EQ(w.actTabNext->text(), QStringLiteral("Next Tab"));
    EXPECT_EQ(w.actFileOpen->text(), QStringLiteral("파일 열기")) << "not in the file: stays Korean";
    QStringList languages;
    for (QAction *item : w.mnuLang->actions())
        languages << item->text();
    // The menu lists the two written languages and the shipped Korean file, in exactly this order.
    EXPECT_EQ(languages,
              QStringList({QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Korean")}))
        << "the shipped Korean file beside the program joins the menu";

    // The first menu item is Deutsch; choosing it translates the window at once, stores the option
    // and writes the settings file.
    w.actLangKorExecute(w.mnuLang->actions().first());
    EXPECT_EQ(w.actExit->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(context.Option().AppLang, QStringLiteral("Deutsch"));
    TMuConfig stored;
    ASSERT_GT(stored.LoadFromFile(settingsFile()), 0) << "a language change saves the settings";
    EXPECT_EQ(stored.get(QStringLiteral("App"), QStringLiteral("App.Lang")), QStringLiteral("Deutsch"));
}

} // namespace

namespace {

// Sends a drag-enter and then a drop at point 5,5, carrying the paths as local-file URLs, and
// returns whether the drop was accepted; both events are delivered synchronously, so the
// stack-held mime data outlives them.
bool dropFiles(QWidget *target, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Returns the first of two known font paths that exists, or an empty string so that the caller can
// skip the test.
QString systemTtf()
{
    for (const char *path : {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (QFile::exists(QLatin1String(path)))
            return QLatin1String(path);
    return {};
}

TEST_F(MainWindowTest, DroppedFilesAreOpenedInOrder)
{
    TMarlune &w = make();
    ASSERT_TRUE(started());
    // The dropped paths do not exist; the drop only requests them, keeping their order and the
    // space in a name.
    ASSERT_TRUE(dropFiles(&w, {QStringLiteral("/d/b.txt"), QStringLiteral("/d/a b.epub")}));
    EXPECT_EQ(w.RequestedFiles(), QStringList({QStringLiteral("/d/b.txt"), QStringLiteral("/d/a b.epub")}));
}

TEST_F(MainWindowTest, FontDroppedWhileDebuggingBecomesTheViewFontForThisRunOnly)
{
    const QString font = systemTtf();
    if (font.isEmpty())
        GTEST_SKIP() << "no TrueType font on this system";
    const QString copy = TestEnv::freshDir(QStringLiteral("font")) + QStringLiteral("/Dropped.TTF");
    ASSERT_TRUE(QFile::copy(font, copy));
    TMarlune &w = make();
    ASSERT_TRUE(started());

    // Without debugging, a font file is treated like any other document, so both dropped files are
    // requested.
    ASSERT_TRUE(dropFiles(&w, {copy, QStringLiteral("/d/a.txt")}));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_EQ(w.RequestedFiles(), QStringList({copy, QStringLiteral("/d/a.txt")})) << "not debugging: opened";

    // With AppDebug on, a dropped font changes the current view's font family to one the font
    // database knows.
    context.Settings().Set(&TMuOption::AppDebug, true);
    const QString before = w.State().CurView()->font().family();
    ASSERT_TRUE(dropFiles(&w, {copy, QStringLiteral("/d/c.txt")}));
    // The request count staying at 2 shows that the second drop, text file included, opened
    // nothing.
    EXPECT_EQ(w.RequestedFiles().size(), 2) << "nothing more opened";
    EXPECT_NE(w.State().CurView()->font().family(), before);
    EXPECT_TRUE(QFontDatabase::families().contains(w.State().CurView()->font().family()));
}

} // namespace
