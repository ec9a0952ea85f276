// Keys and mouse buttons on the main window's views: the built-in shortcuts, the user
// hot keys with their repeat guard, the configurable keys and double click, Ctrl with
// a digit, the exit chord, the quick-menu hot spot and the sliding tool bar. Driven
// through the real window, offscreen, with a clock the test moves.

#include "app/KeyActions.h"
#include "app/CommandTable.h"
#include "app/Form_Main.h"
#include "core/MuHash.h"
#include "core/MuThreadTimer.h"
#include "core/MulibHotKey.h"
#include "forms/Form_Option.h"
#include "forms/HotKeyEdit.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QString lines(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("line %1 가나다").arg(i);
    return out.join(u'\n');
}

// Every test builds the real window through make(), which installs the test clock and focuses the
// default view; keys are driven either as Qt events through QTest or by calling the view's
// KeyDown, KeyUp and mouse methods directly.
class KeyActionsTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        // A command that asks for a file is answered "cancel".
        fileHook = std::make_unique<MuDialogs::ScopedHooks>(
            nullptr, [](const MuDialogs::FileRequest &) { return MuDialogs::FileAnswer(); });
    }

    void TearDown() override
    {
        AppTest::MainWindowTest::TearDown();
        // The hook is dropped only after the base teardown, so a file request raised during that
        // teardown still gets the empty answer.
        fileHook.reset();
    }

    // The window shown and active, started, with the default view focused and the
    // test's clock in place.
    TMarlune &make()
    {
        TMarlune &w = AppTest::MainWindowTest::make();
        // The open command asks the hooked standard chooser, not the large-button dialog.
        context.Settings().Set(&TMuOption::DialogOpenTablet, false);
        // From here KeyActions reads the test's now, so tests step its repeat guard and its exit
        // chord by moving now instead of waiting.
        w.KeyActions().SetClock([this] { return now; });
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 20000));
        EXPECT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled(); }));
        view().setFocus();
        // Key events go to the focus widget, so the tests start only once the default view holds
        // the focus.
        EXPECT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
        return w;
    }

    // The default view, not CurView; the tests that open a document take CurView themselves.
    TMuViewText &view() { return *window->State().ViewDef(); }

    // A text of many pages in the view, at its top.
    void fillView()
    {
        // Fixed bitmap glyph metrics make the number of rows per page independent of the machine's
        // fonts.
        view().SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view().SetText(lines(400));
        view().SetRow(0);
        // More than four pages are needed because the tests go as far as three and a half pages
        // down and a few rows more.
        ASSERT_GT(view().GetPageRows(), 4);
        ASSERT_GT(view().GetLineCount(), 4 * view().GetPageRows());
    }

    // Commands of the window that record their runs.
    void record(const QStringList &names)
    {
        for (const QString &name : names) {
            // The key handlers found their commands when the window was made.
            QAction *action = window->Commands().Find(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            // Only which command ran counts here: full screen and the like stay put (the
            // modes follow a toggle's check mark).
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::disconnect(action, &QAction::toggled, nullptr, nullptr);
            // The window is the connection's context, so the recording ends with the window.
            QObject::connect(action, &QAction::triggered, window.get(), [this, name] { ran << name; });
        }
    }

    // The key as the view's handlers see it after the key-down handling.
    int keyDown(int vk, Qt::KeyboardModifiers shift = Qt::NoModifier)
    {
        // A copy is passed because KeyDown takes the key by reference and sets it to 0 when a
        // handler consumes it; keyDown('W') returning 0 means W was handled.
        int key = vk;
        view().KeyDown(key, shift);
        return key;
    }

    // Delivers what the handlers posted, however slow the machine.
    void settle() { ASSERT_TRUE(AppTest::flushPosted()); }

    std::unique_ptr<MuDialogs::ScopedHooks> fileHook;
    QStringList ran;
    // Only this clock moves in the tests; they add to it to place presses a set number of
    // milliseconds apart.
    int64_t now = 100000;
};

TEST(MuActionCode, LabelsInCodeOrder)
{
    // Labels come in action-code order, so labels[n] is the label of code n and the first belongs
    // to code 0.
    const QStringList labels = MuActionCode_Labels();
    ASSERT_EQ(labels.size(), kActionCodeCount);
    EXPECT_EQ(labels.first(), QStringLiteral("사용안함"));
    EXPECT_EQ(MuActionCode_Label(acExit), QStringLiteral("프로그램종료"));
    EXPECT_EQ(MuActionCode_Label(acHalfPageDown), QStringLiteral("다음 페이지(절반)"));
    EXPECT_EQ(MuActionCode_Label(acMinMax), QStringLiteral("최대화"));
    // Codes outside the table, here 14 and -1, give an empty label.
    EXPECT_EQ(MuActionCode_Label(14), QString());
    EXPECT_EQ(MuActionCode_Label(-1), QString());
}

TEST(UserHotKey, MemoLinesBecomeTheTable)
{
    TMuHash table;
    // Lines split at CR LF or at LF, spaces around key and code are trimmed ("Esc = 6 " gives Esc
    // and 6), and blank lines are skipped.
    UserHotKey_Load(table,
                    QStringLiteral("\r\n  Ctrl+Q=8\r\nEsc = 6 \r\n\r\n=3\nF5=\nShift+Space=4\nAlt+X=junk\n"));
    EXPECT_EQ(UserHotKey_Code(table, QStringLiteral("Ctrl+Q")), 8);
    EXPECT_EQ(UserHotKey_Code(table, QStringLiteral("Esc")), 6);
    EXPECT_EQ(UserHotKey_Code(table, QStringLiteral("Shift+Space")), 4);
    // "junk" is not a number, so Alt+X reads as 0, like F5, whose code is empty.
    EXPECT_EQ(UserHotKey_Code(table, QStringLiteral("Alt+X")), 0);
    EXPECT_EQ(UserHotKey_Code(table, QStringLiteral("F5")), 0);
    EXPECT_EQ(UserHotKey_Code(table, QString()), 0);
    // Of the six lines that hold an '=', only four are stored.
    EXPECT_EQ(table.count, 4) << "kept as written; its code reads as 0";

    // Every load starts from an empty table.
    UserHotKey_Load(table, QStringLiteral("  \r\n "));
    // A memo of only spaces and line breaks leaves the table with no entries.
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(UserHotKey_Code(table, QStringLiteral("Ctrl+Q")), 0);
}

TEST(MuShortCut, ValuesCountShiftCtrlAndAltOnly)
{
    // Shift adds 8192, Ctrl 16384 and Alt 32768 to the key: 37 + 16384 = 16421, adding Shift gives
    // 24613, and 'G' (71) + 32768 = 32839.
    EXPECT_EQ(MuShortCut(37, Qt::ControlModifier), 16421);
    EXPECT_EQ(MuShortCut(37, Qt::ControlModifier | Qt::ShiftModifier), 24613);
    EXPECT_EQ(MuShortCut('G', Qt::AltModifier), 32839);
    // Keypad and Meta add nothing, so these values equal the bare key.
    EXPECT_EQ(MuShortCut(106, Qt::KeypadModifier), 106);
    EXPECT_EQ(MuShortCut('C', Qt::MetaModifier), 'C');
}

TEST_F(KeyActionsTest, BuiltInShortcutsRunTheirCommandsOnKeyDownOrKeyUp)
{
    make();
    const QStringList commands = {
        "actAutoScrollFast", "actAutoScrollSlow",   "actViewPosLeft",      "actViewPosRight",
        "actViewPosUp",      "actViewPosDown",      "actViewPosPixelLeft", "actViewPosPixelRight",
        "actViewPosPixelUp", "actViewPosPixelDown", "actWordWrap",         "actListTitle",
        "actLineSpaceInc",   "actLineSpaceDec",     "actFileReload",       "actFullScreen",
        "actFileOpen",       "actViewHtml",         "actFileSaveAs",       "actBookMarkView",
        "actLineMove",
    };
    // Recorded commands no longer act, so full screen, file open and the rest leave the window as
    // it is between the cases.
    record(commands);
    // Each row names the command that must run on the press and the one on the release, nullptr
    // meaning none; the last rows check that extra or missing modifiers match nothing.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers shift;
        const char *onDown;
        const char *onUp;
    } cases[] = {
        {Qt::Key_Asterisk, Qt::KeypadModifier, "actAutoScrollFast", nullptr},
        {Qt::Key_Slash, Qt::KeypadModifier, "actAutoScrollSlow", nullptr},
        {Qt::Key_Left, Qt::ControlModifier, "actViewPosLeft", nullptr},
        {Qt::Key_Right, Qt::ControlModifier, "actViewPosRight", nullptr},
        {Qt::Key_Up, Qt::ControlModifier, "actViewPosUp", nullptr},
        {Qt::Key_Down, Qt::ControlModifier, "actViewPosDown", nullptr},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "actViewPosPixelLeft", nullptr},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "actViewPosPixelRight", nullptr},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "actViewPosPixelUp", nullptr},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, "actViewPosPixelDown", nullptr},
        {Qt::Key_W, Qt::NoModifier, "actWordWrap", nullptr},
        {Qt::Key_T, Qt::NoModifier, "actListTitle", nullptr},
        {Qt::Key_0, Qt::KeypadModifier, "actListTitle", nullptr},
        {Qt::Key_Plus, Qt::KeypadModifier, "actLineSpaceInc", nullptr},
        {Qt::Key_Minus, Qt::KeypadModifier, "actLineSpaceDec", nullptr},
        {Qt::Key_R, Qt::ControlModifier, nullptr, "actFileReload"},
        {Qt::Key_F, Qt::NoModifier, nullptr, "actFullScreen"},
        {Qt::Key_O, Qt::NoModifier, nullptr, "actFileOpen"},
        {Qt::Key_H, Qt::NoModifier, nullptr, "actViewHtml"},
        {Qt::Key_V, Qt::NoModifier, nullptr, "actFileSaveAs"},
        {Qt::Key_Z, Qt::NoModifier, nullptr, "actBookMarkView"},
        {Qt::Key_G, Qt::AltModifier, nullptr, "actLineMove"},
        // Only the exact combination matches.
        {Qt::Key_W, Qt::ShiftModifier, nullptr, nullptr},
        {Qt::Key_W, Qt::ControlModifier, nullptr, nullptr},
        {Qt::Key_F, Qt::ShiftModifier, nullptr, nullptr},
        {Qt::Key_R, Qt::NoModifier, nullptr, nullptr},
        {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, nullptr, nullptr},
        {Qt::Key_G, Qt::ShiftModifier, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // The keypad flag is left out of the label only; the press itself still carries it.
        const std::string label =
            QKeySequence(c.key | (c.shift & ~Qt::KeypadModifier)).toString().toStdString();
        ran.clear();
        // ran is cleared before each half, so a command that ran on the press is not counted again
        // at the release.
        QTest::keyPress(&view(), c.key, c.shift);
        EXPECT_EQ(ran, c.onDown ? QStringList{c.onDown} : QStringList()) << "down " << label;
        ran.clear();
        QTest::keyRelease(&view(), c.key, c.shift);
        EXPECT_EQ(ran, c.onUp ? QStringList{c.onUp} : QStringList()) << "up " << label;
    }

    // Acting rows consume their key; Num* and Num/ also their release.
    EXPECT_EQ(keyDown('W'), 0);
    EXPECT_EQ(keyDown('W', Qt::ShiftModifier), 'W');
    // The release of 106 with the keypad flag is zeroed, whereas W's release, whose command ran on
    // the press, comes back untouched.
    int key = 106;
    view().KeyUp(key, Qt::KeypadModifier);
    EXPECT_EQ(key, 0);
    key = 'W';
    view().KeyUp(key, Qt::NoModifier);
    EXPECT_EQ(key, 'W');
}

// Traced through the cases: for F, Z and O the command picked at the press runs even when the
// modifier is let go first, while Ctrl+R and Alt+G run only if the modifier is still held at the
// release; a release carrying a modifier its press lacked runs nothing, and a second press with
// Ctrl while F is held makes Ctrl+F the combination that counts.
TEST_F(KeyActionsTest, ASingleLetterActsOnlyWithTheModifiersOfItsPressAtItsRelease)
{
    make();
    record({"actFullScreen", "actTextFind", "actBookMarkAdd", "actBookMarkView", "actFileOpen",
            "actFileReload", "actLineMove"});
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
    constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Event {
        bool press;
        Qt::Key key;
        Qt::KeyboardModifiers shift;
    };
    const struct {
        const char *what;
        std::vector<Event> events;
        QStringList ran;
    } cases[] = {
        {"F", {{true, Qt::Key_F, none}, {false, Qt::Key_F, none}}, {"actFullScreen"}},
        {"Ctrl+F, Ctrl let go first",
         {{true, Qt::Key_F, ctrl}, {false, Qt::Key_Control, none}, {false, Qt::Key_F, none}},
         {"actTextFind"}},
        {"Ctrl+F", {{true, Qt::Key_F, ctrl}, {false, Qt::Key_F, ctrl}}, {"actTextFind"}},
        {"Shift+F, Shift let go first", {{true, Qt::Key_F, shift}, {false, Qt::Key_F, none}}, {}},
        {"F, Ctrl pressed before its release", {{true, Qt::Key_F, none}, {false, Qt::Key_F, ctrl}}, {}},
        {"F held while Ctrl comes and goes",
         {{true, Qt::Key_F, none}, {true, Qt::Key_F, ctrl}, {false, Qt::Key_F, none}},
         {"actTextFind"}},
        {"a release without its press", {{false, Qt::Key_F, none}}, {}},
        {"Alt+Z, Alt let go first", {{true, Qt::Key_Z, alt}, {false, Qt::Key_Z, none}}, {"actBookMarkAdd"}},
        {"Z", {{true, Qt::Key_Z, none}, {false, Qt::Key_Z, none}}, {"actBookMarkView"}},
        {"Ctrl+O, Ctrl let go first", {{true, Qt::Key_O, ctrl}, {false, Qt::Key_O, none}}, {"actFileOpen"}},
        {"Ctrl+R", {{true, Qt::Key_R, ctrl}, {false, Qt::Key_R, ctrl}}, {"actFileReload"}},
        {"Ctrl+R, Ctrl let go first", {{true, Qt::Key_R, ctrl}, {false, Qt::Key_R, none}}, {}},
        {"Alt+G", {{true, Qt::Key_G, alt}, {false, Qt::Key_G, alt}}, {"actLineMove"}},
        {"Alt+G, Alt let go first", {{true, Qt::Key_G, alt}, {false, Qt::Key_G, none}}, {}},
    };
    for (const auto &c : cases) {
        ran.clear();
        for (const Event &e : c.events) {
            if (e.press)
                QTest::keyPress(&view(), e.key, e.shift);
            else
                QTest::keyRelease(&view(), e.key, e.shift);
        }
        EXPECT_EQ(ran, c.ran) << c.what;
    }

    // A press whose release the view never saw counts no more once the view lost the focus.
    QWidget other(window.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    ran.clear();
    QTest::keyPress(&view(), Qt::Key_F);
    // The focus leaves and comes back between the press and the release; the waits make sure both
    // changes took effect before the release is sent.
    other.setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &other; }));
    view().setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
    QTest::keyRelease(&view(), Qt::Key_F);
    EXPECT_TRUE(ran.isEmpty());

    // A user hot key on the letter owns it: its release runs no built-in command too.
    window->KeyActions().LoadHotKeys(QStringLiteral("F=2"));
    QTest::keyClick(&view(), Qt::Key_F);
    EXPECT_EQ(ran, QStringList{"actFullScreen"});
}

TEST_F(KeyActionsTest, CAndDelPostCloseAndDeleteToTheWindow)
{
    TMarlune &w = make();
    QStringList seen;
    QObject::connect(w.actFileClose, &QAction::triggered, &w, [&] { seen << "close"; });
    QObject::connect(w.actFileDel, &QAction::triggered, &w, [&] { seen << "delete"; });

    // 'C' is consumed at once, but actFileClose runs only when the posted call is delivered, hence
    // the wait.
    EXPECT_EQ(keyDown('C'), 0);
    EXPECT_TRUE(seen.isEmpty()) << "posted, not run at once";
    ASSERT_TRUE(AppTest::waitFor([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen, QStringList{"close"});

    // With Shift the C is not a close and comes back unchanged.
    EXPECT_EQ(keyDown('C', Qt::ShiftModifier), 'C');
    // keyDown(46) is consumed and posts the delete after the close.
    EXPECT_EQ(keyDown(46), 0);
    ASSERT_TRUE(AppTest::waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, QStringList({"close", "delete"}));
    // The release of Del is left alone.
    int key = 46;
    view().KeyUp(key, Qt::NoModifier);
    EXPECT_EQ(key, 46);
    // settle delivers anything the release posted; seen staying at two shows it posted nothing.
    settle();
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(KeyActionsTest, CommaPeriodAndBackquoteOpenNeighboursAndTheTitleList)
{
    make();
    record({"actFileOpenPrev", "actFileOpenNext", "actListTitle"});
    // Each click sends a press and a release; 'x' is in no table, so ran holds exactly the three
    // commands, in order.
    QTest::keyClick(&view(), ',');
    QTest::keyClick(&view(), '.');
    QTest::keyClick(&view(), '`');
    QTest::keyClick(&view(), 'x');
    EXPECT_EQ(ran, QStringList({"actFileOpenPrev", "actFileOpenNext", "actListTitle"}));
    QChar ch = QLatin1Char(',');
    // KeyPress takes the character by reference and sets it to null once ',' has been handled.
    view().KeyPress(ch);
    EXPECT_TRUE(ch.isNull());
}

TEST_F(KeyActionsTest, ConfigurableKeysRunTheirActionCodesAndAlwaysConsumeTheKey)
{
    make();
    fillView();
    record({"actAutoScroll", "actFullScreen", "actMinimize", "actOption", "actListTitle", "actMinMax"});
    // Each key is tried with every code below; the row is set to two pages only once per key, so
    // each move is measured from the row just before its press, and two pages leave room for the
    // page up.
    const int rows = view().GetPageRows();
    const struct {
        int vk;
        // The TMuOption member that holds the key's action code, written through Settings.
        int TMuOption::*setting;
    } keys[] = {{27, &TMuOption::MouseEsc},
                {13, &TMuOption::MouseEnter},
                {32, &TMuOption::MouseSpace},
                {8, &TMuOption::MouseBack}};
    // rowsMoved is in pages: acPageDown moves one page down, acPageUp one up, and every other
    // code, unknown ones included, leaves the row.
    const struct {
        int code;
        const char *command;
        int rowsMoved;
    } codes[] = {
        {acNone, nullptr, 0},
        {acAutoScroll, "actAutoScroll", 0},
        {acFullScreen, "actFullScreen", 0},
        {acPageDown, nullptr, 1},
        {acPageUp, nullptr, -1},
        {acMinimize, "actMinimize", 0},
        {acOption, "actOption", 0},
        {acListTitle, "actListTitle", 0},
        {acMinMax, "actMinMax", 0},
        {14, nullptr, 0},
        {-1, nullptr, 0},
    };
    for (const auto &k : keys) {
        view().SetRow(rows * 2);
        for (const auto &c : codes) {
            context.Settings().Set(k.setting, c.code);
            ran.clear();
            const int before = view().Row();
            // keyDown must return 0 for every code, acNone and the unknown ones too.
            EXPECT_EQ(keyDown(k.vk), 0) << k.vk << " code " << c.code;
            EXPECT_EQ(ran, c.command ? QStringList{c.command} : QStringList()) << k.vk << " code " << c.code;
            EXPECT_EQ(view().Row() - before, c.rowsMoved * rows) << k.vk << " code " << c.code;
        }
    }
}

TEST_F(KeyActionsTest, PageCodesAtEitherEndReadOnIntoTheNeighbour)
{
    make();
    fillView();
    int last = 0;
    int first = 0;
    // Counters of the view's requests for the next and the previous file, which the page codes
    // emit at either end.
    QObject::connect(&view(), &TMuViewText::NextFileRequested, [&] { ++last; });
    QObject::connect(&view(), &TMuViewText::PreviousFileRequested, [&] { ++first; });
    context.Settings().Set(&TMuOption::MouseSpace, acPageDown);
    context.Settings().Set(&TMuOption::MouseBack, acPageUp);

    view().SetRow(0);
    EXPECT_EQ(keyDown(32), 0);
    EXPECT_EQ(last, 0) << "a page was turned";
    // Setting the row past the end and paging down until Text_PageDown fails leaves the view at
    // its last page, however it clamps the row.
    view().SetRow(view().GetLineCount());
    while (view().Text_PageDown()) {
    }
    // At the last page Space cannot turn a page, so it asks once for the next file.
    EXPECT_EQ(keyDown(32), 0);
    EXPECT_EQ(last, 1);

    view().SetRow(0);
    // At the top, the key bound through MouseBack to a page up asks for the previous file instead.
    EXPECT_EQ(keyDown(8), 0);
    EXPECT_EQ(first, 1);
}

TEST_F(KeyActionsTest, HalfPageCodesReachTheViewAfterTheKey)
{
    make();
    fillView();
    const int rows = view().GetPageRows();
    view().SetRow(rows * 3);
    context.Settings().Set(&TMuOption::MouseBack, acHalfPageDown);
    context.Settings().Set(&TMuOption::MouseEsc, acHalfPageUp);
    // The half page is posted: right after keyDown the row has not moved, and once delivered it is
    // rows * 3 + rows / 2, for 20 rows a page 60 + 10 = 70.
    EXPECT_EQ(keyDown(8), 0);
    EXPECT_EQ(view().Row(), rows * 3) << "posted";
    ASSERT_TRUE(AppTest::waitFor([&] { return view().Row() != rows * 3; }));
    EXPECT_EQ(view().Row(), rows * 3 + rows / 2);

    // Home bound to a half page up runs once; the Home handed to the view is the view's.
    window->KeyActions().LoadHotKeys(QStringLiteral("Home=11"));
    view().SetRow(rows * 3);
    EXPECT_EQ(keyDown(36), 0);
    settle();
    EXPECT_EQ(view().Row(), rows * 3 - rows / 2);
}

TEST_F(KeyActionsTest, ViewKeysOfAMultiPageTextReachTheView)
{
    make();
    fillView();
    const int rows = view().GetPageRows();
    // Each rowAfter follows from the step before; in this view End from rows goes to rows + rows /
    // 2 and Home back to rows, half a page each way, while Ctrl+Home goes to the top.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers shift;
        int rowAfter;
    } steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, rows}, {Qt::Key_PageDown, Qt::NoModifier, 2 * rows},
        {Qt::Key_PageUp, Qt::NoModifier, rows},   {Qt::Key_End, Qt::NoModifier, rows + rows / 2},
        {Qt::Key_Home, Qt::NoModifier, rows},     {Qt::Key_Down, Qt::NoModifier, rows + 1},
        {Qt::Key_Up, Qt::NoModifier, rows},       {Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const auto &s : steps) {
        QTest::keyClick(&view(), s.key, s.shift);
        EXPECT_EQ(view().Row(), s.rowAfter) << QKeySequence(s.key | s.shift).toString().toStdString();
    }
    // Enter pages down by its default setting.
    EXPECT_EQ(context.Option().MouseEnter, acPageDown);
    // From the top, after Ctrl+Home, Enter moves exactly one page.
    QTest::keyClick(&view(), Qt::Key_Return);
    EXPECT_EQ(view().Row(), rows);
}

TEST_F(KeyActionsTest, AHeldHotKeyRunsAtMostOncePerRepeatTimeAndTheRepeatsReachTheView)
{
    make();
    fillView();
    const int rows = view().GetPageRows();
    // Code 4 pages down, as the first press shows.
    window->KeyActions().LoadHotKeys(QStringLiteral("Down=4"));
    // at is milliseconds after start; the guard lasts 300 ms from the last run, so presses at 100
    // and 299 fall through to the view's Down, one row each, and the one at 300 runs the page
    // again: rows, rows + 1, rows + 2, 2 * rows + 2, 2 * rows + 3, 3 * rows + 3.
    const struct {
        int64_t at;
        int rowAfter;
    } presses[] = {
        {0, rows},            // runs: a page
        {100, rows + 1},      // repeat: the view's own Down
        {299, rows + 2},      // still within the guard
        {300, 2 * rows + 2},  // runs again
        {599, 2 * rows + 3},  //
        {1000, 3 * rows + 3}, //
    };
    const int64_t start = now;
    for (const auto &p : presses) {
        now = start + p.at;
        // Only presses are sent here, as a held key gives repeated presses before its one release.
        QTest::keyPress(&view(), Qt::Key_Down, Qt::NoModifier, -1);
        EXPECT_EQ(view().Row(), p.rowAfter) << "at " << p.at;
    }
    QTest::keyRelease(&view(), Qt::Key_Down);

    // Another hot key is not held back by the first.
    window->KeyActions().LoadHotKeys(QStringLiteral("Down=4\nUp=3"));
    now = start + 1000;
    QTest::keyClick(&view(), Qt::Key_Down);
    QTest::keyClick(&view(), Qt::Key_Up);
    EXPECT_EQ(view().Row(), 3 * rows + 3 + 1 - rows);
}

TEST_F(KeyActionsTest, HotKeysComeFromTheSettingsAndWinOverMenuShortcutsAndBuiltInKeys)
{
    // Code 8 ends the program and 6 closes the file, as shown below, while 14 is no code; the
    // table is in the context right after make().
    writeSettings({},
                  {{QStringLiteral("@UserHotKey"), QStringLiteral("Ctrl+Q=8\nEsc=6\nShift+Space=3\nF=14")}});
    TMarlune &w = make();
    EXPECT_EQ(UserHotKey_Code(context.HotKeys(), QStringLiteral("Ctrl+Q")), 8);
    record({"actReplaceQuot", "actFullScreen"});
    // Ctrl+Q is also given to a menu action as a window shortcut, so ran staying empty below shows
    // that the hot key wins over it.
    w.findChild<QAction *>(QStringLiteral("actReplaceQuot"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    w.findChild<QAction *>(QStringLiteral("actReplaceQuot"))->setShortcutContext(Qt::WindowShortcut);
    w.addAction(w.findChild<QAction *>(QStringLiteral("actReplaceQuot")));
    QStringList closed;
    QObject::connect(w.actFileClose, &QAction::triggered, &w, [&] { closed << "close"; });

    // Esc is the user's file close, not the built-in full screen of "Mouse.Esc".
    context.Settings().Set(&TMuOption::MouseEsc, acFullScreen);
    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_EQ(closed, QStringList{"close"});
    EXPECT_TRUE(ran.isEmpty());

    // An unknown code lets the key through to the built-in table: F's release still
    // runs the full screen.
    now += 1000;
    QTest::keyClick(&view(), Qt::Key_F);
    EXPECT_EQ(ran, QStringList{"actFullScreen"});

    // Ctrl+Q ends the program; the menu shortcut on Ctrl+Q does not run.
    ran.clear();
    QTest::keyClick(&view(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(window->ExitRequested());
    // The exit is requested once, with code 0.
    EXPECT_EQ(endCodes, QList<int>({0}));
}

TEST_F(KeyActionsTest, AHotKeyAddedInTheSettingsDialogActsAfterOk)
{
    TMarlune &w = make();
    record({"actFullScreen"});
    bool shown = false;
    // The settings dialog runs modal inside Run("actOption"), so the zero timer fills it from
    // within its event loop; shown stays false if no TfrmOption is the active modal widget then.
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<TfrmOption *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        // The combo's index is the action code, so acFullScreen selects full screen.
        dialog->ButtonsPage().edUserHotKey->SetHotKey(HOTKEY_CTRL | 'E');
        dialog->ButtonsPage().cboUserHotKeyFunc->setCurrentIndex(acFullScreen);
        dialog->ButtonsPage().btnUserHotKey_AddClick();
        dialog->btnOkClick();
    });
    ASSERT_TRUE(w.Commands().Run("actOption"));
    ASSERT_TRUE(shown);
    // Ok stores the new hot key in the context's table, where keyDown finds it without a restart.
    EXPECT_EQ(UserHotKey_Code(context.HotKeys(), QStringLiteral("Ctrl+E")), acFullScreen);
    EXPECT_EQ(keyDown('E', Qt::ControlModifier), 0);
    EXPECT_EQ(ran, QStringList{"actFullScreen"});
}

TEST_F(KeyActionsTest, WithoutAHotKeyTheMenuShortcutRunsAndABuiltInKeyRunsOnce)
{
    TMarlune &w = make();
    record({"actReplaceQuot", "actFullScreen"});
    for (const auto &[name, key] : {std::pair{"actReplaceQuot", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                                    std::pair{"actFullScreen", QKeySequence(Qt::Key_F)}}) {
        auto *action = w.findChild<QAction *>(QLatin1String(name));
        // Both shortcuts are set on the window as in the previous test, but here no hot key covers
        // them.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        w.addAction(action);
    }
    QTest::keyClick(&view(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList{"actReplaceQuot"});
    ran.clear();
    // F belongs to the key table (on its release); a menu shortcut on it does not run
    // it a second time.
    QTest::keyClick(&view(), Qt::Key_F);
    EXPECT_EQ(ran, QStringList{"actFullScreen"});
    // Ctrl+Q is only the menu shortcut here, so the program does not end.
    EXPECT_FALSE(window->ExitRequested());
}

TEST_F(KeyActionsTest, KeysTheTablesLeaveGoToTheView)
{
    make();
    fillView();
    const int space = view().GetLineSpace();
    // Nothing is recorded here, so keypad plus reaches the view and its line spacing grows by 5.
    QTest::keyClick(&view(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(view().GetLineSpace(), space + 5) << "the view's own line spacing";
    EXPECT_EQ(keyDown(27), 0) << "a configurable key is consumed all the same";
}

TEST_F(KeyActionsTest, ADocumentInATabAnswersTheKeysToo)
{
    TMarlune &w = make();
    const QString path = TestEnv::freshDir(QStringLiteral("docs")) + QStringLiteral("/long.txt");
    TestEnv::writeBytes(path, lines(400).toUtf8());
    // Opening a file makes a document view distinct from the default view; its keys pass through
    // the same handlers.
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    TMuViewText *doc = w.State().CurView();
    ASSERT_NE(doc, w.State().ViewDef());
    doc->setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == doc; }));
    const int rows = doc->GetPageRows();
    ASSERT_GT(doc->GetLineCount(), 3 * rows);

    QTest::keyClick(doc, Qt::Key_PageDown);
    EXPECT_EQ(doc->Row(), rows);
    window->KeyActions().LoadHotKeys(QStringLiteral("Shift+Space=4"));
    // Code 4 pages down in the document just as in the default view.
    QTest::keyClick(doc, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(doc->Row(), 2 * rows);

    // Ctrl+5 sets the indent in the options and in both views, the default one included.
    QTest::keyClick(doc, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(context.Option().IndentSize, 5);
    EXPECT_EQ(doc->GetIndentSize(), 5);
    EXPECT_EQ(w.State().ViewDef()->GetIndentSize(), 5);

    // C closes the document, and the default view becomes the current view again.
    QTest::keyClick(doc, Qt::Key_C);
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.HasView(); }));
    EXPECT_EQ(w.State().CurView(), w.State().ViewDef());
}

TEST_F(KeyActionsTest, CtrlWithADigitSetsTheIndentSize)
{
    make();
    // The rows run in order, so the rows without Ctrl and the keypad row expect 9, the size left
    // by Ctrl+Alt+9; Shift or Alt besides Ctrl does not stop the digit from counting.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers shift;
        int size;
    } cases[] = {
        {Qt::Key_5, Qt::ControlModifier, 5}, {Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, 3},
        {Qt::Key_0, Qt::ControlModifier, 0}, {Qt::Key_9, Qt::ControlModifier | Qt::AltModifier, 9},
        {Qt::Key_7, Qt::NoModifier, 9},     // no Ctrl: not an indent
        {Qt::Key_7, Qt::ShiftModifier, 9},  //
        {Qt::Key_2, Qt::KeypadModifier, 9}, // keypad digits are other keys
    };
    for (const auto &c : cases) {
        QTest::keyClick(&view(), c.key, c.shift);
        EXPECT_EQ(context.Option().IndentSize, c.size)
            << QKeySequence(c.key | c.shift).toString().toStdString();
        EXPECT_EQ(view().GetIndentSize(), c.size);
    }
    // The Ctrl+digit key is consumed.
    EXPECT_EQ(keyDown('4', Qt::ControlModifier), 0);
}

TEST_F(KeyActionsTest, DoubleClickRunsItsActionCode)
{
    make();
    record({"actFullScreen", "actAutoScroll"});
    // clicks is the view's steady clock: adding 10000 between pairs keeps the first click single,
    // and adding 100 before the second makes it a double click.
    int64_t clicks = 0;
    view().SetSteadyClock([&] { return clicks; });
    const struct {
        int code;
        QStringList ran;
    } cases[] = {{2, {"actFullScreen"}}, {1, {"actAutoScroll"}}, {0, {}}};
    for (const auto &c : cases) {
        context.Settings().Set(&TMuOption::MouseDoubleClick, c.code);
        ran.clear();
        clicks += 10000;
        view().Click();
        EXPECT_TRUE(ran.isEmpty()) << "a single click";
        clicks += 100;
        view().Click();
        EXPECT_EQ(ran, c.ran) << c.code;
    }
}

TEST_F(KeyActionsTest, LeftAndRightTogetherEndTheProgramWhenTheSettingIsOn)
{
    TMarlune &w = make();
    fillView();
    // ApplyOptions copies the setting into the view's MouseLeft, so a left release pages down
    // here.
    context.Settings().Set(&TMuOption::MouseLeft, mmPageDown);
    w.ApplyOptions();
    ASSERT_EQ(view().MouseLeft, mmPageDown);
    const int rows = view().GetPageRows();

    // Off: nothing special, and the press times are forgotten at every release.
    view().MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    // The clock moves 50 between the presses, well within a chord, yet with the setting off only
    // the page turn happens.
    now += 50;
    view().MouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    view().MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
    EXPECT_EQ(view().Row(), rows);
    EXPECT_EQ(w.KeyActions().LeftDownTime(), 0);
    EXPECT_EQ(w.KeyActions().RightDownTime(), 0);
    EXPECT_FALSE(window->ExitRequested());

    // On, 250 ms apart: the left release pages as usual.
    context.Settings().Set(&TMuOption::MouseExit, true);
    // 250 is beyond the 200 ms of the chord, so the left release pages on to 2 * rows.
    view().MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    now += 250;
    view().MouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    view().MouseUp(Qt::RightButton, Qt::NoModifier, 10, 10);
    view().MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
    EXPECT_EQ(view().Row(), 2 * rows);
    EXPECT_FALSE(window->ExitRequested());

    // A press with Ctrl held does not count.
    now += 1000;
    // The right press with Ctrl is not taken as half a chord, so the plain left press 50 later
    // just pages, to 3 * rows.
    view().MouseDown(Qt::RightButton, Qt::ControlModifier, 10, 10);
    now += 50;
    view().MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    view().MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
    EXPECT_FALSE(window->ExitRequested());
    EXPECT_EQ(view().Row(), 3 * rows);

    // Right then left within 200 ms: the release ends the program without paging.
    now += 1000;
    view().MouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    // 199 is just within the chord, so the release requests the exit with code 0 and the row stays
    // at 3 * rows.
    now += 199;
    view().MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    view().MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
    EXPECT_TRUE(window->ExitRequested());
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_EQ(view().Row(), 3 * rows);
    EXPECT_EQ(w.KeyActions().LeftDownTime(), 0) << "a refused exit would not repeat on the next release";
}

// A busy window handles the presses late: the chord is judged by when the reader
// pressed, the presses' own time stamps, and the right button's release after a chord
// opens no pop-up menu, whichever button is let go first.
TEST_F(KeyActionsTest, TheExitChordCountsThePressesByTheirOwnTimeStamps)
{
    // stampsApart is the gap in the events' own time stamps and handledApart how far the test
    // clock moves between handling them; the first two cases end on the stamps although handling
    // is 500 apart, and the third does not although handling is only 10 apart.
    const struct {
        Qt::MouseButton first;
        int stampsApart;
        int handledApart;
        bool ends;
    } cases[] = {
        {Qt::LeftButton, 50, 500, true},
        {Qt::RightButton, 50, 500, true},
        {Qt::LeftButton, 300, 10, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " first, " << c.stampsApart << " ms apart");
        // A fresh window for each case keeps one case's chord or menu from affecting the next.
        window.reset();
        endCodes.clear();
        TMarlune &w = make();
        context.Settings().Set(&TMuOption::MouseExit, true);
        ASSERT_EQ(view().MouseRight, mmPopup);
        auto *menu = w.findChild<QMenu *>(QStringLiteral("PopupMenuMain"));
        ASSERT_NE(menu, nullptr);
        const Qt::MouseButton second = c.first == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
        QWidget *viewport = view().viewport();
        const QPointF at(20, 20);
        quint64 stamp = 7000000;
        // Events are sent straight to the viewport, synchronously and with set time stamps, so the
        // handlers see exactly this order and these stamps.
        const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
            event.setTimestamp(stamp);
            QApplication::sendEvent(viewport, &event);
        };

        // Press first, press second, release second, release first; the stamp moves 40 before each
        // release.
        send(QEvent::MouseButtonPress, c.first, c.first);
        now += c.handledApart;
        stamp += c.stampsApart;
        send(QEvent::MouseButtonPress, second, c.first | second);
        stamp += 40;
        send(QEvent::MouseButtonRelease, second, c.first);
        stamp += 40;
        send(QEvent::MouseButtonRelease, c.first, Qt::NoButton);

        EXPECT_EQ(w.ExitRequested(), c.ends);
        EXPECT_EQ(endCodes.size(), c.ends ? 1 : 0);
        EXPECT_EQ(menu->isVisible(), !c.ends) << "the right button's release alone opens the menu";
        menu->hide();
    }
}

// Shift+Ctrl with "+" or "-" steps the font size once, on the keypad and on the main
// keyboard, however the keyboard names the key there ("=" and "_" with Shift); Ctrl
// alone steps the letter spacing.
TEST_F(KeyActionsTest, ShiftCtrlPlusAndMinusStepTheFontSizeAsTheMenuSays)
{
    TMarlune &w = make();
    const QString path = TestEnv::freshDir(QStringLiteral("docs")) + QStringLiteral("/short.txt");
    TestEnv::writeBytes(path, lines(20).toUtf8());
    ASSERT_TRUE(openAndWait(w, path));
    TMuViewText *doc = w.State().CurView();
    ASSERT_NE(doc, w.State().ViewDef());
    doc->setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == doc; }));
    // A font given in pixels has no point size (pointSize() is -1), so its pixel size is compared
    // instead.
    const auto fontSize = [doc] {
        const QFont font = doc->font();
        return font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
    };

    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // font and letters are the expected changes of font size and letter spacing from the values
    // read just before each press.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers shift;
        int font;
        int letters;
    } cases[] = {
        {Qt::Key_Plus, shiftCtrl, 1, 0},
        {Qt::Key_Equal, shiftCtrl, 1, 0},
        {Qt::Key_Plus, shiftCtrl | Qt::KeypadModifier, 1, 0},
        {Qt::Key_Minus, shiftCtrl, -1, 0},
        {Qt::Key_Underscore, shiftCtrl, -1, 0},
        {Qt::Key_Minus, shiftCtrl | Qt::KeypadModifier, -1, 0},
        {Qt::Key_Equal, Qt::ControlModifier, 0, 1},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.shift).toString().toStdString());
        const int font = fontSize();
        const int letters = doc->GetCharSpace();
        QTest::keyClick(doc, c.key, c.shift);
        // processEvents delivers anything the key posted before the sizes are read.
        QApplication::processEvents();
        EXPECT_EQ(fontSize(), font + c.font);
        EXPECT_EQ(doc->GetCharSpace(), letters + c.letters);
    }
}

TEST_F(KeyActionsTest, TheQuickMenuHotSpotShowsTheMenuInsteadOfPaging)
{
    TMarlune &w = make();
    fillView();
    context.Settings().Set(&TMuOption::MouseLeft, mmPageDown);
    w.ApplyOptions();
    const int rows = view().GetPageRows();
    const int width = view().viewport()->width();
    // The hot spot is the 40 × 40 square at the viewport's top right; a click at width - 10, 10
    // falls inside it.
    w.KeyActions().SetQuickSpot(QRect(width - 40, 0, 40, 40));
    w.pnlEncodeTypeMenu->show();

    const auto click = [&](int x, int y) {
        view().MouseDown(Qt::LeftButton, Qt::NoModifier, x, y);
        view().MouseUp(Qt::LeftButton, Qt::NoModifier, x, y);
    };
    click(width - 10, 10);
    EXPECT_FALSE(w.pnlEncodeTypeMenu->isVisible()) << "a press hides the encoding menu";
    EXPECT_TRUE(w.pnlQuickMenu->isVisible());
    EXPECT_EQ(view().Row(), 0);
    const QPoint corner = view().mapTo(w.pnlQuickMenu->parentWidget(), QPoint(view().width(), 0));
    // topRight() lies one pixel left of the right edge, so adding 1 puts the menu flush with the
    // view's right edge at the top.
    EXPECT_EQ(w.pnlQuickMenu->geometry().topRight() + QPoint(1, 0), corner);

    // A click outside the spot while the menu is shown hides it and still pages down.
    click(width / 2, view().height() / 2);
    EXPECT_FALSE(w.pnlQuickMenu->isVisible());
    EXPECT_EQ(view().Row(), rows);

    // With the quick menu off, the same corner click just pages, to 2 * rows.
    context.Settings().Set(&TMuOption::QuickMenuUse, false);
    click(width - 10, 10);
    EXPECT_FALSE(w.pnlQuickMenu->isVisible());
    EXPECT_EQ(view().Row(), 2 * rows);
}

TEST_F(KeyActionsTest, AFloatingToolBarSlidesInAtTheTopEdge)
{
    TMarlune &w = make();
    QWidget *bar = w.pnlToolBarTop;
    bar->setFixedHeight(30);
    bar->show();
    // Docked in the window's layout: the pointer changes nothing.
    view().MouseMove(Qt::NoModifier, 50, 5);
    view().MouseMove(Qt::NoModifier, 50, 200);
    EXPECT_TRUE(bar->isVisible());

    auto *column = qobject_cast<QBoxLayout *>(bar->parentWidget()->layout());
    ASSERT_NE(column, nullptr);
    // Taking the bar out of its layout makes it floating; hidden, it waits for the pointer.
    column->removeWidget(bar);
    bar->hide();
    const int client = bar->parentWidget()->width();
    // With a height of 30, y 10 is the last row within a third (30 / 3 = 10), so 11 leaves it
    // hidden; the quick menu keeps the rightmost 50 pixels, so client - 51 shows the bar and
    // client - 50 does not.
    const struct {
        bool quickMenu;
        int x;
        int y;
        bool shown;
    } moves[] = {
        {true, 50, 11, false},         // below a third of the height
        {true, 50, 10, true},          //
        {true, 50, 8, true},           // stays while the pointer is up there
        {true, 50, 40, false},         // moving down hides it
        {true, client - 50, 2, false}, // the quick menu's corner
        {true, client - 51, 2, true},  //
        {false, 50, 100, false},       //
        {false, client - 10, 2, true}, // without the quick menu, up to the edge
    };
    for (const auto &m : moves) {
        context.Settings().Set(&TMuOption::QuickMenuUse, m.quickMenu);
        view().MouseMove(Qt::NoModifier, m.x, m.y);
        EXPECT_EQ(bar->isVisible(), m.shown) << m.x << "," << m.y;
        if (m.shown) {
            // A shown floating bar spans the parent's width at the top, at its fixed height.
            EXPECT_EQ(bar->geometry(), QRect(0, 0, client, 30));
        }
    }
}

TEST_F(KeyActionsTest, AFloatingToolBarHidesWhenThePointerLeavesIt)
{
    TMarlune &w = make();
    QWidget *bar = w.pnlToolBarTop;
    bar->setFixedHeight(30);
    bar->show();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_TRUE(bar->isVisible()) << "a fixed bar stays";

    // Triggering actShowToolBar hides the bar, which from then on floats and slides in when the
    // pointer reaches the top.
    w.findChild<QAction *>(QStringLiteral("actShowToolBar"))->trigger();
    ASSERT_FALSE(bar->isVisible());
    view().MouseMove(Qt::NoModifier, 50, 5);
    ASSERT_TRUE(bar->isVisible()) << "slid in";
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(bar->isVisible());
    // A Leave after the Enter hides it, and the bar stays out of the layout.
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_LT(bar->parentWidget()->layout()->indexOf(bar), 0) << "still floating";
}

TEST_F(KeyActionsTest, EnteringOrClickingAViewLeavesHangulInputWhenAsked)
{
    TMarlune &w = make();
    QWidget other(&w);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    // A document's view reacts to a click (the default view to none).
    auto *doc = new TMuViewText(w.pnlMainBack);
    w.WireView(doc);
    int64_t clicks = 0;
    // Each read of the clock adds 10000, so no two clicks are ever close enough for a double
    // click.
    doc->SetSteadyClock([&] { return clicks += 10000; }); // no double clicks
    for (const bool change : {false, true}) {
        // With IMEChange off the input method stays enabled on focus and on click; with it on,
        // both turn it off.
        context.Settings().Set(&TMuOption::IMEChange, change);
        other.setFocus();
        ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &other; }));
        view().setAttribute(Qt::WA_InputMethodEnabled, true);
        view().setFocus();
        ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
        EXPECT_EQ(view().testAttribute(Qt::WA_InputMethodEnabled), !change);
        w.State().SetCurView(doc);
        doc->setAttribute(Qt::WA_InputMethodEnabled, true);
        doc->Click();
        EXPECT_EQ(doc->testAttribute(Qt::WA_InputMethodEnabled), !change);
        // The document is made current only for its click and unset afterwards.
        w.State().SetCurView(nullptr);
    }
}

TEST_F(KeyActionsTest, AWheelTurnOutsideTheViewScrollsTheCurrentView)
{
    TMarlune &w = make();
    fillView();
    const auto turn = [&](QWidget *over) {
        const QPoint global = over->mapToGlobal(QPoint(5, 5));
        // A delta of -120, one notch down, sent to the window at a point over the status bar
        // scrolls the current view by three rows, from 10 to 13.
        QWheelEvent wheel(w.mapFromGlobal(global), global, QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &wheel);
    };
    view().SetRow(10);
    turn(w.pnlStatusBar);
    EXPECT_EQ(view().Row(), 13);
    // Over the view the turn was the view's own already.
    turn(view().viewport());
    EXPECT_EQ(view().Row(), 13);
}

} // namespace
