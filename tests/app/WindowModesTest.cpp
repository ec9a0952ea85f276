// The window modes through the real window, offscreen: a mode set in code and a mode
// toggled by its action end in the same place, check mark and window alike.

#include "app/WindowModes.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Mode = TWindowModes::Mode;

// Opens a real main window offscreen and checks each window mode from two sides: set in code
// through TWindowModes, and toggled by triggering its menu action. After each step the mode's own
// value, the action's check mark and something the window shows (full-screen state, a window flag,
// an attribute or a view setting) must agree. A second test follows borderless through full
// screen: full screen clears it, a borderless toggle is refused while full screen lasts, and it
// works again afterwards.
class WindowModesTest : public AppTest::MainWindowTest {
protected:
    TMarlune &shown()
    {
        window = std::make_unique<TMarlune>(context);
        window->resize(640, 400);
        window->show();
        // Waits up to 20 s until the window is mapped, so that flags and the full-screen state
        // read later come from a window that is really shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
        return *window;
    }

    // Looks the command up by object name; a name no command has gives null, which the first test
    // asserts against.
    QAction *action(const char *name) const { return window->Commands().Find(QLatin1String(name)); }
};

} // namespace

TEST_F(WindowModesTest, EachModeMovesItsCheckMarkAndTheWindowWhoeverSetsIt)
{
    TMarlune &w = shown();
    TMuViewText &view = *w.State().CurView();
    const struct {
        Mode mode;
        const char *action;
        std::function<bool()> windowFollows;
    } modes[] = {
        {Mode::FullScreen, "actFullScreen", [&] { return w.isFullScreen() && view.GetFullScreen(); }},
        {Mode::Borderless, "actWindowFrame",
         [&] { return w.windowFlags().testFlag(Qt::FramelessWindowHint); }},
        {Mode::StayOnTop, "actTopWindow", [&] { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }},
        {Mode::SeeThrough, "actAppTransparent",
         [&] { return w.testAttribute(Qt::WA_TranslucentBackground); }},
        {Mode::HanjaInHangul, "actChangeHanja", [&] { return view.GetHanjaMode(); }},
        {Mode::KanaInHangul, "actChangeJapan", [&] { return view.GetJapanMode(); }},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.action);
        QAction *toggle = action(m.action);
        ASSERT_NE(toggle, nullptr);
        // Each pass turns the mode on and then off, so it ends off. When the action pass starts,
        // its first trigger must therefore switch the mode on and its second switch it off,
        // matching the expected on values.
        for (const bool byAction : {false, true}) {
            SCOPED_TRACE(byAction ? "toggled by the action" : "set in code");
            for (const bool on : {true, false}) {
                if (byAction)
                    toggle->trigger();
                else
                    w.Modes().Set(m.mode, on);
                EXPECT_EQ(w.Modes().Get(m.mode), on);
                EXPECT_EQ(toggle->isChecked(), on);
                EXPECT_EQ(m.windowFollows(), on);
            }
        }
    }
}

TEST_F(WindowModesTest, BorderlessGivesWayToFullScreenAndWaitsWhileItLasts)
{
    TMarlune &w = shown();
    QAction *frame = action("actWindowFrame");
    frame->trigger();
    ASSERT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));

    w.Modes().SetFullScreen(true);
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_FALSE(w.Modes().Borderless());
    EXPECT_FALSE(frame->isChecked());
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));

    frame->trigger(); // refused in full screen: the check mark goes back
    EXPECT_FALSE(frame->isChecked());
    EXPECT_FALSE(w.Modes().Borderless());
    EXPECT_TRUE(w.isFullScreen());

    action("actFullScreen")->trigger();
    EXPECT_FALSE(w.isFullScreen());
    frame->trigger();
    EXPECT_TRUE(w.Modes().Borderless());
    EXPECT_TRUE(frame->isChecked());
}
