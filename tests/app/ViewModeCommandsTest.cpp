// The view and window-mode commands through the real window, offscreen: the encoding
// cycle and menu, the limits of the scroll time, spacing and margins, full screen and
// back, the quick-menu hot spot, help documents and the update page.

#include "app/ViewModeCommands.h"
#include "app/ImagePages.h"
#include "app/KeyActions.h"
#include "app/QuickSpot.h"
#include "app/StatusBar.h"
#include "app/WindowModeCommands.h"
#include "controls/MuSpeedButtonS.h"
#include "platform/ProgramFolder.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The object names of the panel's buttons that are checked.
QStringList checkedButtons(const QWidget *panel)
{
    // Only QToolButton children are inspected, and the result keeps the order in which
    // findChildren returns them.
    QStringList names;
    for (const QToolButton *button : panel->findChildren<QToolButton *>()) {
        if (button->isChecked())
            names << button->objectName();
    }
    return names;
}

class ViewModeTest : public AppTest::MainWindowTest {
protected:
    // The window with a document open.
    TMarlune &withDocument()
    {
        // `make` builds the window. The document is then written into a fresh folder and opened in
        // it, so `view()` has a current view to return.
        TMarlune &w = make();
        const QString path = TestEnv::freshDir(QStringLiteral("docs")) + QStringLiteral("/a.txt");
        QByteArray text;
        // The document holds fifty numbered lines of ASCII text.
        for (int i = 0; i < 50; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        TestEnv::writeBytes(path, text);
        EXPECT_TRUE(w.Open(TOpenRequest::of(path)));
        EXPECT_TRUE(w.HasView());
        return w;
    }

    // Dereferences the current view without a null check, so it is only valid once a document is
    // open.
    TMuViewText &view() { return *window->State().CurView(); }
    // Returns whatever Run reports for the named command.
    bool run(const char *name) { return window->Commands().Run(name); }
};

} // namespace

TEST(QuickSpot, OpacityFollowsTheDistanceFromMidGrey)
{
    const struct {
        int32_t color;
        int opacity;
    } cases[] = {{0x000000, 65}, {0xFFFFFF, 29}, {0x808080, 15}, {0x0000FF, 16}, {0x404040, 52}};
    for (const auto &c : cases)
        EXPECT_EQ(QuickSpot_Opacity(c.color), c.opacity) << std::hex << c.color;
    // For a viewport 500 wide, the 32 by 32 spot covers x 458 to 489 and y 10 to 41. QRect corners
    // are inclusive, so 489 - 458 + 1 = 32.
    EXPECT_EQ(QuickSpot_Rect(500, QSize(32, 32)), QRect(QPoint(458, 10), QPoint(489, 41)));
}

TEST(ViewModeEncoding, TheF2CycleGoesOnFromKsAndWrapsAfterMix)
{
    const struct {
        TMuEncodeType from, to;
    } cases[] = {{ttUtf8, ttUnicode}, {ttMix, ttKs},  {ttAuto, ttKssm},
                 {ttKeep, ttKssm},    {ttKs, ttKssm}, {ttUnicode_Big, ttMix}};
    for (const auto &c : cases)
        EXPECT_EQ(ViewMode_NextEncoding(c.from), c.to) << int(c.from);
}

// F2 steps the document's encoding on; the status bar's encoding button opens the menu
// of ten, where a button sets its encoding and the document's encoding is the one checked.
TEST_F(ViewModeTest, F2AndTheEncodingMenuChangeTheDocumentsEncoding)
{
    TMarlune &w = withDocument();
    // Two starting points are set directly: ttUtf8 steps to ttUnicode, and ttMix wraps around to
    // ttKs.
    view().SetEncodeType(ttUtf8);
    EXPECT_TRUE(run("actChangeHangul"));
    EXPECT_EQ(view().GetEncodeType(), ttUnicode);
    view().SetEncodeType(ttMix);
    run("actChangeHangul");
    EXPECT_EQ(view().GetEncodeType(), ttKs);

    // The window is shown so that the mouse clicks reach the status bar button and the encoding
    // popup.
    w.resize(700, 500);
    w.show();
    QToolButton *encoding = w.StatusBar->btnStatus_Encode;
    QWidget *menu = w.pnlEncodeTypeMenu;
    QTest::mouseClick(encoding, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->findChildren<QToolButton *>().size(), 10);
    // Clicking the same status bar button again closes the popup it opened.
    QTest::mouseClick(encoding, Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible()) << "a second click hides it";

    // A click, or the action the accessibility tree offers for the button (a screen
    // reader's or a switch user's press).
    const struct {
        TMuEncodeType type;
        const char *button;
        bool byAccessibility;
    } encodings[] = {{ttUtf8, "btnEncode_Utf8", false},
                     {ttKssm, "btnEncode_Kssm", false},
                     {ttJis, "btnEncode_Jis", true},
                     {ttUtf8, "btnEncode_Utf8", true}};
    for (const auto &e : encodings) {
        SCOPED_TRACE(std::string(e.button) + (e.byAccessibility ? " through the accessibility tree" : ""));
        QToolButton *button = w.ViewMode().EncodeButton(e.type);
        ASSERT_NE(button, nullptr);
        // Each button stores its encoding, as an integer, in its "Tag" property.
        EXPECT_EQ(button->property("Tag").toInt(), int(e.type));
        QTest::mouseClick(encoding, Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        if (e.byAccessibility) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(face, nullptr);
            QAccessibleActionInterface *actions = face->actionInterface();
            ASSERT_NE(actions, nullptr);
            ASSERT_FALSE(actions->actionNames().isEmpty());
            // Triggers the first action that the accessibility interface offers, standing in for a
            // press by assistive technology.
            actions->doAction(actions->actionNames().first());
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_FALSE(menu->isVisible()) << "a choice hides it";
        // The test polls because the new encoding may be applied after the click handler returns.
        ASSERT_TRUE(AppTest::waitFor([&] { return view().GetEncodeType() == e.type; }));

        QTest::mouseClick(encoding, Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        // Reopening the menu must show exactly one checked button: the one for the encoding just
        // applied.
        EXPECT_EQ(checkedButtons(menu), QStringList{QLatin1String(e.button)});
        QTest::mouseClick(encoding, Qt::LeftButton);
        EXPECT_FALSE(menu->isVisible());
    }
}

TEST_F(ViewModeTest, AnEncodingChangeRefusedForAFileChangedOnDiskSaysSo)
{
    TMarlune &w = make();
    w.resize(700, 500);
    w.show();
    const QString path = TestEnv::freshDir(QStringLiteral("docs")) + QStringLiteral("/changed.txt");
    // The file is a single line of text repeated 40 times.
    TestEnv::writeBytes(path, QByteArray("\xc7\xd1\xb1\xdb text\n").repeated(40));
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    // Waits for loading to finish, so that `before` records the encoding the file was read with.
    AppTest::waitForLoads(w);
    const TMuEncodeType before = view().GetEncodeType();
    QWidget *panel = w.pnlMsg;

    // The file as read: the encoding changes and nothing is said.
    w.ViewMode().EncodeButton(ttUtf8)->click();
    EXPECT_EQ(view().GetEncodeType(), ttUtf8);
    EXPECT_FALSE(panel->isVisible());

    // The file is rewritten with different, longer content, so that it no longer matches what was
    // read.
    TestEnv::writeBytes(path, QByteArray("another text, longer than the one read\n").repeated(50));
    for (const TMuEncodeType asked : {ttKs, ttKssm}) {
        // The panel is hidden before each attempt, so its visibility afterwards reflects this
        // attempt only.
        w.HideMessagePanel();
        w.ViewMode().EncodeButton(asked)->click();
        EXPECT_EQ(view().GetEncodeType(), ttUtf8) << "the text keeps the encoding it was read with";
        EXPECT_TRUE(panel->isVisible()) << int(asked);
        EXPECT_EQ(w.StatusBar->lblMsg->text(), TViewModeCommands::EncodingRefusedText());
    }
    // `before` was not ttUtf8, which confirms that the first, accepted change really changed the
    // encoding.
    EXPECT_NE(before, ttUtf8);
}

TEST_F(ViewModeTest, ScrollTimeAndSpacingStayWithinTheirLimits)
{
    TMarlune &w = withDocument();
    view().SetAutoScrollTime(kScrollTimeMax);
    // At the upper limit, the slower step keeps the maximum; at the lower limit, the faster step
    // keeps the minimum. Both the view and the stored option hold the same value.
    run("actAutoScrollSlow");
    EXPECT_EQ(view().GetAutoScrollTime(), kScrollTimeMax);
    EXPECT_EQ(context.Option().ScrollTime, kScrollTimeMax);
    view().SetAutoScrollTime(kScrollTimeMin);
    run("actAutoScrollFast");
    EXPECT_EQ(view().GetAutoScrollTime(), kScrollTimeMin);
    // From 10, one faster step gives 9. The view, the option and the quick-menu label all show the
    // new value.
    view().SetAutoScrollTime(10);
    run("actAutoScrollFast");
    EXPECT_EQ(view().GetAutoScrollTime(), 9);
    EXPECT_EQ(context.Option().ScrollTime, 9);
    EXPECT_EQ(w.ViewMode().lblAutoScrollTimeCur->text(), QStringLiteral("9"));

    settings.Set(&TMuOption::SpacingLine, 200);
    // At 200 the increase is refused. One decrease gives 195, which shows that line spacing moves
    // in steps of 5.
    run("actLineSpaceInc");
    EXPECT_EQ(view().GetLineSpace(), 200);
    run("actLineSpaceDec");
    EXPECT_EQ(view().GetLineSpace(), 195);
    EXPECT_EQ(context.Option().SpacingLine, 195) << "the settings carry the step to the view";
    EXPECT_EQ(w.ViewMode().lblLineSpaceCur->text(), QStringLiteral("195"));
    settings.Set(&TMuOption::SpacingChar, 0);
    // Character spacing does not go below 0, and one increase from 0 gives 1.
    run("actCharSpaceDec");
    EXPECT_EQ(view().GetCharSpace(), 0);
    run("actCharSpaceInc");
    EXPECT_EQ(view().GetCharSpace(), 1);
}

TEST_F(ViewModeTest, MarginMovesStopAtZeroWithoutTouchingTheView)
{
    withDocument();
    settings.Set(&TMuOption::MarginLeft, 15);
    settings.Set(&TMuOption::MarginTop, 4);
    // The view starts at left 15 and top 4, matching the stored options set just above.
    view().SetViewMargin(QMargins(15, 4, 30, 30));
    int changes = 0;
    QObject::connect(&view(), &TMuViewText::Changed, [&] { ++changes; });
    // The left margin moves by 10: from 15 to 5. The next move stops at 0 instead of going to -5.
    // A move up from top 4 also stops at 0.
    run("actViewPosLeft");
    EXPECT_EQ(view().GetViewMargin().left(), 5);
    run("actViewPosLeft");
    EXPECT_EQ(view().GetViewMargin().left(), 0);
    run("actViewPosUp");
    EXPECT_EQ(view().GetViewMargin().top(), 0);
    // With both margins already at 0, further moves left and up leave them unchanged and emit no
    // Changed signal.
    const int before = changes;
    run("actViewPosLeft");
    run("actViewPosPixelUp");
    EXPECT_EQ(changes, before) << "nothing changed, the view was not called";
    // A pixel step right gives left 1; a step down from 0 gives top 10. The right and bottom
    // margins stay at 30, and the options follow the view.
    run("actViewPosPixelRight");
    run("actViewPosDown");
    EXPECT_EQ(view().GetViewMargin(), QMargins(1, 10, 30, 30));
    EXPECT_EQ(context.Option().MarginLeft, 1);
    EXPECT_EQ(context.Option().MarginTop, 10);
}

TEST_F(ViewModeTest, FullScreenAndBackRestoresTheRectangleWhateverTheStoreHolds)
{
    TMarlune &w = withDocument();
    w.show();
    // Waits up to 20 seconds for the window to be exposed, so that geometry changes take effect.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000));
    const QRect before(120, 90, 640, 420);
    w.setGeometry(before);
    ASSERT_TRUE(AppTest::waitFor([&] { return w.geometry() == before; }));

    w.findChild<QAction *>(QStringLiteral("actFullScreen"))->trigger();
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_TRUE(view().GetFullScreen());
    EXPECT_FALSE(w.pnlStatusBar->isVisible());
    EXPECT_FALSE(w.pnlToolBarTop->isVisible());
    EXPECT_FALSE(w.MainMenu->isVisible());
    // Entering full screen has stored the normal rectangle, whose left edge is 120, in the config.
    EXPECT_EQ(context.Config().getInt(QStringLiteral("App"), QStringLiteral("App.Left"), -1), 120);

    // The settings store is rewritten meanwhile.
    context.Config().set(QStringLiteral("App"), QStringLiteral("App.Left"), 5);
    context.Config().set(QStringLiteral("App"), QStringLiteral("App.Width"), 300);

    // Margins in full screen move the full-screen pair.
    const QMargins normal = view().GetViewMargin();
    // While in full screen, a margin move leaves the normal margin pair unchanged.
    run("actViewPosRight");
    EXPECT_EQ(view().GetViewMargin(), normal);

    w.findChild<QAction *>(QStringLiteral("actFullScreen"))->trigger();
    EXPECT_FALSE(w.isFullScreen());
    EXPECT_FALSE(view().GetFullScreen());
    EXPECT_TRUE(AppTest::waitFor([&] { return w.geometry() == before; }))
        << w.geometry().x() << "," << w.geometry().width();
    EXPECT_TRUE(w.pnlStatusBar->isVisible());
    EXPECT_TRUE(w.pnlToolBarTop->isVisible());
    EXPECT_TRUE(w.MainMenu->isVisible());

    // The borderless window is one more mode of the same switch, ignored in full screen.
    QAction *frame = w.findChild<QAction *>(QStringLiteral("actWindowFrame"));
    // The frame action toggles the frameless window flag on and off.
    frame->trigger();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    frame->trigger();
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(ViewModeTest, DrawFullScreenStartsTheWindowInFullScreen)
{
    // The setting is written before the window is made, so the window reads it at startup.
    writeSettings({{QStringLiteral("Option"), QStringLiteral("Draw.FullScreen"), QStringLiteral("1")}});
    TMarlune &w = make();
    w.show();
    // Waits until smStart reports itself disabled; from then on, the full-screen action must be
    // checked and the window in full screen.
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled(); }));
    EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("actFullScreen"))->isChecked());
    EXPECT_TRUE(w.isFullScreen());
}

TEST_F(ViewModeTest, TheHotSpotIsKeptEvenWhenTheIconIsNotDrawn)
{
    TMarlune &w = make();
    // With the quick menu turned off, the view is drawn, and the hot spot must still get its
    // rectangle from QuickSpot_Rect for the viewport's width.
    context.Settings().Set(&TMuOption::QuickMenuUse, false);
    w.resize(640, 400);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000));
    TMuViewText &v = view();
    v.Draw(false);
    const QRect expected = QuickSpot_Rect(v.viewport()->width(), QSize(32, 32));
    EXPECT_TRUE(AppTest::waitFor([&] { return w.KeyActions().QuickSpot() == expected; }));

    // A release on it opens the quick menu with its labels.
    context.Settings().Set(&TMuOption::QuickMenuUse, true);
    // The release is at the spot's horizontal centre and at y 20, which lies within the spot's
    // rows 10 to 41. The same rectangle is used whatever the width.
    w.KeyActions().MuViewDefMouseUp(&v, Qt::LeftButton, Qt::NoModifier, expected.center().x(), 20);
    EXPECT_TRUE(w.pnlQuickMenu->isVisible());
    EXPECT_FALSE(w.ViewMode().lblFontSizeCur->text().isEmpty());
    w.findChild<QToolButton *>(QStringLiteral("btnQuickMenu_Close"))->click();
    EXPECT_FALSE(w.pnlQuickMenu->isVisible());
}

TEST_F(ViewModeTest, HelpOpensOnlyPlainNamesFromTheHelpFolder)
{
    const QString help = ProgramFolder::subFolder(QStringLiteral("help"));
    QDir().mkpath(help);
    TestEnv::writeBytes(help + QStringLiteral("/MuHelp.txt"), "help text\n");
    TestEnv::writeBytes(TestEnv::root() + QStringLiteral("/secret.txt"), "secret\n");
    // Empty names, parent references and names containing either kind of slash all give an empty
    // path.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("../secret.txt"), QStringLiteral("a/b.txt"),
                               QStringLiteral("a\\b.txt"), QStringLiteral("..")})
        EXPECT_TRUE(WindowMode_HelpPath(help, bad).isEmpty()) << bad.toStdString();
    EXPECT_EQ(WindowMode_HelpPath(help, QStringLiteral("MuHelp.txt")),
              QDir(help).filePath(QStringLiteral("MuHelp.txt")));

    TMarlune &w = make();
    QAction *action = w.findChild<QAction *>(QStringLiteral("actMuHelp"));
    EXPECT_EQ(action->toolTip(), QStringLiteral("MuHelp.txt"));
    // The action uses its tooltip as the help file name. A name pointing outside the help folder
    // opens nothing.
    action->setToolTip(QStringLiteral("../../secret.txt")); // as a language file could
    action->trigger();
    EXPECT_FALSE(w.HasView());
    action->setToolTip(QStringLiteral("MuHelp.txt"));
    // A plain name inside the help folder opens the file's text in a view.
    action->trigger();
    ASSERT_TRUE(w.HasView());
    EXPECT_TRUE(view().GetText().startsWith(QStringLiteral("help text")));
}

TEST_F(ViewModeTest, UpdateOpensTheFixedHttpsPageNeverTheHint)
{
    QList<QUrl> opened;
    TMarlune &w = make();
    // Replaces the opener, so URLs are recorded instead of launched. Returning true reports that
    // the page was taken.
    w.SetUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QAction *update = w.findChild<QAction *>(QStringLiteral("actUpdate"));
    // The tooltip is set to a file URL, but the opener still receives only the fixed update URL,
    // with the https scheme.
    update->setToolTip(QStringLiteral("file:///etc/passwd"));
    update->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), WindowMode_UpdateUrl());
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("https"));
    // The status bar's home button runs the same command.
    w.findChild<QToolButton *>(QStringLiteral("btnStatus_Home"))->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), WindowMode_UpdateUrl());
}

// Without a browser to take the page, Help › update says so and names the address; with
// one it says nothing.
TEST_F(ViewModeTest, UpdateSaysWhenNoBrowserTakesThePage)
{
    QStringList messages;
    // Every message box is captured and answered with IDOK, so no dialog blocks the test.
    const MuDialogs::ScopedHooks hooks([&](const MuDialogs::MessageRequest &r) {
        messages << r.text;
        return IDOK;
    });
    bool browser = false;
    TMarlune &w = make();
    w.SetUrlOpener([&](const QUrl &) { return browser; });
    QAction *update = w.findChild<QAction *>(QStringLiteral("actUpdate"));
    // The opener returns false, so exactly one message appears, and it contains the update URL.
    update->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(WindowMode_UpdateUrl().toString()))
        << messages.first().toStdString();
    // Once the opener accepts the page, triggering the action again adds no message.
    browser = true;
    update->trigger();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ViewModeTest, SingleKeysBelongToTheKeyTableNotToMenuShortcuts)
{
    TMarlune &w = make();
    for (const QString &name : w.Commands().Names()) {
        for (const QKeySequence &keys : w.Commands().Find(name)->shortcuts()) {
            // Only the first key combination of each sequence is checked. It fails if it has no
            // modifier, or only the keypad modifier, and its key is one of the six listed.
            const QKeyCombination first = keys[0];
            const bool plain = first.keyboardModifiers() == Qt::NoModifier ||
                               first.keyboardModifiers() == Qt::KeypadModifier;
            const bool tableKey =
                QList<int>{Qt::Key_F, Qt::Key_H, Qt::Key_Asterisk, Qt::Key_Slash, Qt::Key_Plus, Qt::Key_Minus}
                    .contains(first.key());
            EXPECT_FALSE(plain && tableKey) << name.toStdString() << " " << keys.toString().toStdString();
        }
    }
}

TEST_F(ViewModeTest, ShowingTheBarsFollowsTheSettingsAndTheToolBarFloatsWhenHidden)
{
    TMarlune &w = make();
    w.show();
    QAction *toolBar = w.findChild<QAction *>(QStringLiteral("actShowToolBar"));
    ASSERT_TRUE(toolBar->isChecked());
    ASSERT_NE(w.findChild<QToolButton *>(QStringLiteral("btnFolderOpen")), nullptr);
    // Hiding the toolbar clears the option, unchecks the fix box, and removes the panel from the
    // central layout (indexOf is below 0).
    toolBar->trigger();
    EXPECT_FALSE(context.Option().ShowToolBar);
    EXPECT_FALSE(w.pnlToolBarTop->isVisible());
    EXPECT_FALSE(w.WindowMode().chkToolBarFix->isChecked());
    EXPECT_LT(w.centralWidget()->layout()->indexOf(w.pnlToolBarTop), 0) << "it slides in at the top";
    // Clicking the fix box shows the toolbar again: the option and the action are re-checked, and
    // the panel goes back to index 0 of the layout.
    w.WindowMode().chkToolBarFix->click();
    EXPECT_TRUE(context.Option().ShowToolBar);
    EXPECT_TRUE(toolBar->isChecked());
    EXPECT_EQ(w.centralWidget()->layout()->indexOf(w.pnlToolBarTop), 0);

    // The status bar and menu actions each clear their option and hide their bar.
    w.findChild<QAction *>(QStringLiteral("actShowStatusBar"))->trigger();
    EXPECT_FALSE(context.Option().ShowStatusBar);
    EXPECT_FALSE(w.pnlStatusBar->isVisible());
    w.findChild<QAction *>(QStringLiteral("actShowMenu"))->trigger();
    EXPECT_FALSE(context.Option().ShowMenu);
    EXPECT_FALSE(w.MainMenu->isVisible());
}

TEST_F(ViewModeTest, ADoubleClickOnTheToolBarStepsThePictureResampling)
{
    TMarlune &w = make();
    w.resize(1200, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000));
    QWidget *strip = w.WindowMode().ToolBarPanel2;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->objectName(), QStringLiteral("ToolBarPanel2"));
    // The free space between the last button and the fix check box.
    const QPoint free(w.WindowMode().chkToolBarFix->geometry().left() - 3, strip->height() / 2);
    ASSERT_EQ(strip->childAt(free), nullptr);
    ASSERT_EQ(w.ImagePages().ImageResampler(), 0);
    // Each double click steps the resampler by one: 0 to 1, 2, 3, then back to 0, and on to 1.
    for (const int expected : {1, 2, 3, 0, 1}) {
        QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, free);
        EXPECT_EQ(w.ImagePages().ImageResampler(), expected);
    }
    // A double click on a button is the button's.
    auto *button = strip->findChild<QToolButton *>(QStringLiteral("btnFileClose"));
    // A double click on a button belongs to the button, so the resampler stays at 1.
    QTest::mouseDClick(button, Qt::LeftButton);
    EXPECT_EQ(w.ImagePages().ImageResampler(), 1);
}

TEST_F(ViewModeTest, QuickMenuStepButtonsRepeatAtTheirOwnPace)
{
    withDocument();
    const struct {
        const char *name;
        int repeatMs;
        int lineSpaceStep;
    } buttons[] = {
        {"btnAutoScrollSlow", 200, 0}, {"btnAutoScrollFast", 200, 0}, {"btnLineSpaceInc", 200, 5},
        {"btnLineSpaceDec", 100, -5},  {"btnLineSpaceInc1", 50, 1},   {"btnLineSpaceDec1", 50, -1},
        {"btnFontSizeInc", 200, 0},    {"btnFontSizeDec", 200, 0},    {"btnCharSpaceInc", 200, 0},
        {"btnCharSpaceDec", 200, 0},
    };
    // The steps below start from a line space of 100: +5 gives 105, -5 gives 100, +1 gives 101,
    // and -1 gives 100.
    settings.Set(&TMuOption::SpacingLine, 100);
    for (const auto &b : buttons) {
        auto *button = window->pnlQuickMenu->findChild<TsMuSpeedButton *>(QLatin1String(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_TRUE(button->Repeat) << b.name;
        EXPECT_EQ(button->RepeatTime(), b.repeatMs) << b.name;
        // Buttons with a step of 0 are only checked for repeat and repeat time, not clicked.
        if (b.lineSpaceStep == 0)
            continue;
        const int before = view().GetLineSpace();
        button->OnClick(button);
        EXPECT_EQ(view().GetLineSpace(), before + b.lineSpaceStep) << b.name;
    }
    // The fine steps keep the limits of the line space.
    auto *up = window->pnlQuickMenu->findChild<TsMuSpeedButton *>(QStringLiteral("btnLineSpaceInc1"));
    // At the upper limit of 200, the fine increase leaves the line space unchanged.
    settings.Set(&TMuOption::SpacingLine, 200);
    up->OnClick(up);
    EXPECT_EQ(view().GetLineSpace(), 200);
}

TEST_F(ViewModeTest, EveryMenuItemHasACaptionAndReFlowIsInTheViewMenu)
{
    for (const char *language : {"Korean", "English"}) {
        // The old window is dropped first. Then the language is written and the program object is
        // made again before the window is built in that language.
        window.reset();
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QLatin1String(language)}});
        program.emplace();
        TMarlune &w = make();
        QList<QMenu *> menus;
        for (QAction *top : w.MainMenu->actions()) {
            if (top->menu())
                menus << top->menu();
        }
        for (QMenu *menu : menus) {
            for (QAction *item : menu->actions()) {
                // Separators, submenu entries and hidden items are skipped; every other item must
                // have non-blank text.
                if (item->isSeparator() || item->menu() || !item->isVisible())
                    continue;
                EXPECT_FALSE(item->text().trimmed().isEmpty())
                    << language << ": " << menu->objectName().toStdString() << " / "
                    << item->objectName().toStdString();
            }
        }
        QAction *reFlow = w.Commands().Find(QStringLiteral("actTextArrange"));
        ASSERT_NE(reFlow, nullptr);
        // The text arrangement command is bound to Alt+L and appears in the mnuView menu in both
        // languages.
        EXPECT_EQ(reFlow->shortcut(), QKeySequence(Qt::ALT | Qt::Key_L));
        auto *view = w.MainMenu->findChild<QMenu *>(QStringLiteral("mnuView"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->actions().contains(reFlow)) << language;
    }
    // The loop ends with English, so this caption is checked against the English text.
    EXPECT_EQ(window->Commands().Find(QStringLiteral("actReplaceQuot"))->text(),
              QStringLiteral("Plain Quotes and Full-width Letters"));
}
