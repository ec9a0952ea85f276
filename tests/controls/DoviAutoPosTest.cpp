/*
 * Checks that TDoviAutoPos moves its owner window to screen corners or around a main form, keeping
 * it inside the work area. A FakeScreens source shared with the positioner supplies the monitors,
 * so a test can change screens->list after construction. The fixture puts the main form at (500,
 * 300, 800, 600) with a 300 x 200 window. place() moves the window to a start point, calls
 * SetPosition and reads the frame's top-left. The repeat timer is driven through PosTimer as well
 * as by the real timer.
 */
#include "controls/DoviAutoPos.h"
#include "tests/controls/FakeScreens.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

std::shared_ptr<FakeScreens> panelAtBottom()
{
    return FakeScreens::panelAtBottom();
}

class AutoPosTest : public ::testing::Test {
protected:
    AutoPosTest()
    {
        mainForm.setGeometry(500, 300, 800, 600);
        window.setGeometry(10, 20, 300, 200);
        // The positioner gets the same shared screens object, so later edits to its list reach it.
        pos = new TDoviAutoPos(&window, screens);
        pos->SetMainForm(&mainForm);
    }

    QPoint place(TPostionType position, QPoint start = {10, 20})
    {
        window.move(start);
        pos->SetPosition(position);
        return window.frameGeometry().topLeft();
    }

    std::shared_ptr<FakeScreens> screens = panelAtBottom();
    QWidget mainForm;
    QWidget window;
    TDoviAutoPos *pos; // owned by window
};

} // namespace

TEST_F(AutoPosTest, EveryPositionOnAScreenWithABottomPanel)
{
    // The 40-pixel bottom panel leaves a 1920 x 1040 work area (1080 - 40).
    EXPECT_EQ(pos->WorkArea({5, 5}), QRect(0, 0, 1920, 1040));
    struct Case {
        TPostionType position;
        QPoint expected;
    };
    // Main form (500, 300, 800, 600), window 300 x 200 starting at (10, 20).
    const Case cases[] = {
        {ptDesigned, {10, 20}},
        {ptScreen, {10, 20}},
        {ptScreenTopLeft, {0, 0}},
        {ptScreenTopRight, {1619, 0}}, // one pixel short of the right edge
        {ptScreenBottomLeft, {0, 840}},
        {ptScreenBottomRight, {1620, 840}},
        {ptMainFormCenter, {750, 500}},
        {ptMainFormLeftTop, {200, 300}},
        {ptMainFormLeftBottom, {200, 700}},
        {ptMainFormRightTop, {1300, 300}},
        {ptMainFormRightBottom, {1299, 700}}, // overlapping the main form by one pixel
        {ptMainFormTopLeft, {500, 100}},
        {ptMainFormTopRight, {1000, 100}},
        {ptMainFormBottomLeft, {500, 840}}, // pulled up above the panel
        {ptMainFormBottomRight, {1000, 840}},
        {ptDeskTop, {10, 20}},
    };
    // Worked numbers: centre x = 500 + (800 - 300) / 2 = 750 and y = 300 + (600 - 200) / 2 = 500;
    // LeftTop x = 500 - 300 = 200; TopRight x = 500 + 800 - 300 = 1000; BottomLeft y = 300 + 600 =
    // 900, which is pulled up to 1040 - 200 = 840.
    for (const Case &c : cases)
        EXPECT_EQ(place(c.position), c.expected) << "position " << c.position;
}

TEST_F(AutoPosTest, ScreenPlacesAndUnchangedPlacesArePulledIntoTheWorkArea)
{
    // A window at (1800, 1000) would reach (2100, 1200), so it is pulled back to (1920 - 300, 1040
    // - 200).
    EXPECT_EQ(place(ptScreen, {1800, 1000}), QPoint(1620, 840));
    // ptDeskTop leaves a window alone while it touches a monitor.
    EXPECT_EQ(place(ptDeskTop, {1800, 1000}), QPoint(1800, 1000));

    // The panel now sits on the left, so the work area starts at x = 60.
    screens->list = {{QRect(0, 0, 1920, 1080), QRect(60, 0, 1860, 1080)}}; // panel on the left
    EXPECT_EQ(place(ptScreenTopLeft), QPoint(60, 0));
    EXPECT_EQ(place(ptScreen, {0, 0}), QPoint(60, 0));
}

TEST_F(AutoPosTest, EdgeCasesOfTheMainFormPlaces)
{
    mainForm.setGeometry(1400, 100, 520, 600); // at the screen's right edge
    // RightTop would put x at 1400 + 520 = 1920, off the work area, so it is pulled back to 1920 -
    // 300.
    EXPECT_EQ(place(ptMainFormRightTop), QPoint(1620, 100));

    mainForm.setGeometry(500, 300, 199, 100); // narrower than the window: -101 / 2 is -50
    EXPECT_EQ(place(ptMainFormCenter), QPoint(450, 250));

    // Wider than the work area, the window is pinned to its left edge at x = 0.
    window.resize(2000, 200); // wider than the work area
    EXPECT_EQ(place(ptMainFormCenter), QPoint(0, 250));
}

TEST_F(AutoPosTest, SeveralMonitors)
{
    // Adds a second monitor to the right of the first, with 24 pixels of panel at its bottom.
    screens->list.append({QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1000)});
    int monitor = 0;
    EXPECT_EQ(pos->WorkArea({1920, 1023}, &monitor), QRect(1920, 0, 1280, 1000));
    EXPECT_EQ(monitor, 1);
    // A point on no monitor gives index -1 and the first monitor's work area.
    EXPECT_EQ(pos->WorkArea({-5, 10}, &monitor), QRect(0, 0, 1920, 1040));
    EXPECT_EQ(monitor, -1);

    // The screen corners follow the monitor the main form's top-left corner is on.
    mainForm.setGeometry(2000, 100, 600, 400);
    // 1920 + 1280 - 300 - 1 = 2899, the same one-pixel shortfall seen on the first monitor;
    // BottomLeft's y is 1000 - 200 = 800.
    EXPECT_EQ(place(ptScreenTopRight), QPoint(1920 + 1280 - 300 - 1, 0));
    EXPECT_EQ(place(ptScreenBottomLeft), QPoint(1920, 800));
    // A window on no monitor is brought to the first one; one on a monitor stays.
    EXPECT_EQ(place(ptDeskTop, {5000, 5000}), QPoint(1620, 840));
    EXPECT_EQ(place(ptDeskTop, {3000, 100}), QPoint(3000, 100));
}

TEST_F(AutoPosTest, NothingMovesWithoutMainFormOwnerOrScreens)
{
    pos->SetMainForm(nullptr);
    EXPECT_EQ(place(ptScreenTopLeft, {10, 20}), QPoint(10, 20));

    pos->SetMainForm(&mainForm);
    screens->list.clear();
    EXPECT_EQ(place(ptScreenTopLeft, {10, 20}), QPoint(10, 20));

    // With no owner there is no window to move; this only checks that the call does not crash.
    TDoviAutoPos orphan(nullptr, panelAtBottom());
    orphan.SetMainForm(&mainForm);
    orphan.SetPosition(ptScreenTopLeft); // no owner: nothing to do, nothing breaks
}

TEST_F(AutoPosTest, RepeatFollowsTheMainFormOnEachTick)
{
    // The defaults: centred on the main form, repeating every 10 ms, with the timer already
    // running.
    EXPECT_EQ(pos->Position(), ptMainFormCenter);
    EXPECT_TRUE(pos->Repeat());
    EXPECT_EQ(pos->RefreshTime(), 10);
    EXPECT_TRUE(pos->TimerActive());
    EXPECT_EQ(pos->TimerInterval(), 10);

    int ticks = 0;
    pos->OnTimer = [&](QObject *sender) {
        EXPECT_EQ(sender, pos);
        ++ticks;
    };
    place(ptMainFormRightTop);
    mainForm.move(100, 50);
    // A manual tick places the window again beside the moved main form (100 + 800, 50) and fires
    // OnTimer once, with the positioner as sender.
    pos->PosTimer();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(900, 50));
    EXPECT_EQ(ticks, 1);

    // The real timer drives the same ticks.
    mainForm.move(120, 60);
    // Waits up to 20 s for the real timer, then expects 120 + 800 = 920.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 1; }, 20000));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(920, 60));
}

TEST_F(AutoPosTest, DesignedPositionNeitherMovesNorFiresOnTicks)
{
    int ticks = 0;
    pos->OnTimer = [&](QObject *) { ++ticks; };
    place(ptDesigned, {10, 20});
    mainForm.move(100, 50);
    pos->PosTimer();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(10, 20));
    EXPECT_EQ(ticks, 0);
}

TEST_F(AutoPosTest, RepeatOffStopsTheTimerAndPlacesOnce)
{
    int ticks = 0;
    pos->OnTimer = [&](QObject *) { ++ticks; };
    pos->SetPosition(ptDesigned);
    window.move(10, 20);
    pos->SetRepeat(false); // ptDesigned: stops without moving
    EXPECT_FALSE(pos->TimerActive());
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(10, 20));

    pos->SetPosition(ptMainFormTopLeft);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(500, 100));
    window.move(10, 20);
    // With a placing position, turning repeat off places the window once more, moving it back from
    // (10, 20).
    pos->SetRepeat(false);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(500, 100));
    // With repeat off, a tick does not fire OnTimer.
    pos->PosTimer();
    EXPECT_EQ(ticks, 0);

    pos->SetRepeat(true);
    EXPECT_TRUE(pos->TimerActive());
}

TEST_F(AutoPosTest, RefreshTimeSetsTheTimersInterval)
{
    pos->SetRefreshTime(30);
    EXPECT_EQ(pos->RefreshTime(), 30);
    EXPECT_EQ(pos->TimerInterval(), 30);
    pos->SetRefreshTime(0); // stored as given, but the timer never spins
    EXPECT_EQ(pos->RefreshTime(), 0);
    // Zero and negative refresh times leave the timer interval at 1 ms.
    EXPECT_EQ(pos->TimerInterval(), 1);
    pos->SetRefreshTime(-7);
    EXPECT_EQ(pos->TimerInterval(), 1);
}
