/*
 * Tests the view's mouse, wheel, key and URL handling in two ways. Tables check the pure mappings
 * that turn an event into an action: mouse zones, wheel steps, key actions and URL finding. A
 * fixture drives a shown 800 x 600 bitmap-font view with synthesized Qt events, then checks its
 * top row, selection, signals and host callbacks. Tests control time by advancing the fixture's
 * `now`, which the view reads as its steady clock for double-click timing. Host callbacks go
 * through a `ViewTest::Client` whose function members, once set, get each event first.
 */
#include "view/MuViewInput.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include "core/MuutilHtml.h"
#include "platform/KeyCodes.h"
#include "tests/view/ViewTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString lines(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("line %1").arg(i);
    return out.join(u'\n');
}

// A shown, borderless view of 800 x 600 measuring with the 16-dot bitmap cells: glyphs of
// 8 (narrow) and 16 pixels, rows of 16, margins of 3, so a page holds 37 rows.
class Input : public ::testing::Test {
protected:
    // Each test gets a fresh view; the ASSERT stops the test if the window is not exposed within
    // 20 seconds, because unexposed widgets make event and paint results meaningless.
    void SetUp() override
    {
        view = ViewTest::bitmapView(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 20000));
        // The view reads time only through this lambda, so double-click windows depend on `now`
        // alone and never on the machine's clock.
        view->SetSteadyClock([this] { return now; });
        // The two file-request signals are counted so tests can tell when paging past either end
        // asks the host for another file.
        QObject::connect(view.get(), &TMuViewText::PreviousFileRequested, [this] { ++fileFirst; });
        QObject::connect(view.get(), &TMuViewText::NextFileRequested, [this] { ++fileLast; });
    }

    // Wheel events are sent to the viewport, and its mapToGlobal gives the event's global
    // position.
    QWidget *port() const { return view->viewport(); }

    static QPoint cell(int row, int col) { return ViewTest::cell(row, col); }

    void send(QEvent::Type type, Qt::MouseButton button, QPoint p,
              Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButtons held = Qt::NoButton)
    {
        // `held` is the buttons-down state carried by the event, separate from the button that
        // changed.
        ViewTest::sendMouse(*view, type, button, p, mods, held);
    }
    void press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // A press reports its own button as held, as Qt does for a real press.
        send(QEvent::MouseButtonPress, b, p, m, b);
    }
    void move(QPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(QEvent::MouseMove, Qt::NoButton, p, m, held);
    }
    void release(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // After a release no button is reported held.
        send(QEvent::MouseButtonRelease, b, p, m, Qt::NoButton);
    }
    void click(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Press and release at one point with no move and no change to `now`, so both halves fall
        // at the same instant.
        press(b, p, m);
        release(b, p, m);
    }
    bool wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Always at the centre of the 800 x 600 view; only the vertical angle delta is set and the
        // pixel delta is zero. A positive delta is a wheel turn upward.
        const QPointF p(400, 300);
        QWheelEvent event(p, port()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(port(), &event);
        // The return value tells whether the view accepted the event, which the refusal tests
        // check.
        return event.isAccepted();
    }

    // Not attached to the view until a test calls SetClient; its members stay unset unless a test
    // assigns them.
    ViewTest::Client client;
    std::unique_ptr<TMuViewText> view;
    // Starts at 1000; AClickTheHostTookKeepsTheLastClickTime relies on this value as the time of
    // its first click.
    int64_t now = 1000;
    int fileFirst = 0;
    int fileLast = 0;
};

// ---- Mouse zones ---------------------------------------------------------------------------

TEST(MouseActionType, ZonesModesAndModifiers)
{
    // The vertical zones split at two fifths and three fifths of the height: 500 * 2 / 5 = 200 and
    // 500 * 3 / 5 = 300.
    const QSize client(500, 500); // fifths at 200 and 300
    struct Case {
        TMouseButtonMode left;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        QPoint point;
        int action;
    };
    // In the first cases y 199 pages up, y 200 and 300 are in the neutral middle, and y 301 pages
    // down, so the middle zone includes both bounds. Shift or Alt with the left button selects a
    // block whatever the mode, while Ctrl cancels the action.
    const Case cases[] = {
        {mmPageVert, Qt::LeftButton, Qt::NoModifier, {250, 199}, maPageUp},
        {mmPageVert, Qt::LeftButton, Qt::NoModifier, {250, 200}, maNone},
        {mmPageVert, Qt::LeftButton, Qt::NoModifier, {250, 300}, maNone},
        {mmPageVert, Qt::LeftButton, Qt::NoModifier, {250, 301}, maPageDown},
        {mmPageVert, Qt::LeftButton, Qt::NoModifier, {250, 501}, maNone}, // outside
        {mmPageVert, Qt::LeftButton, Qt::NoModifier, {-1, 10}, maNone},
        {mmPageVertRev, Qt::LeftButton, Qt::NoModifier, {250, 10}, maPageDown},
        {mmPageVertRev, Qt::LeftButton, Qt::NoModifier, {250, 490}, maPageUp},
        {mmPageHorz, Qt::LeftButton, Qt::NoModifier, {10, 250}, maPageUp},
        {mmPageHorz, Qt::LeftButton, Qt::NoModifier, {490, 250}, maPageDown},
        {mmPageHorzRev, Qt::LeftButton, Qt::NoModifier, {10, 250}, maPageDown},
        {mmScrollHorz, Qt::LeftButton, Qt::NoModifier, {250, 250}, maDragScroll},
        {mmScrollHorzRev, Qt::LeftButton, Qt::NoModifier, {250, 250}, maDragScrollRev},
        {mmFullScreen, Qt::LeftButton, Qt::NoModifier, {250, 250}, maFullScreen},
        {mmBlock, Qt::LeftButton, Qt::NoModifier, {250, 250}, maBlock},
        {mmPopup, Qt::LeftButton, Qt::NoModifier, {250, 250}, maPopup},
        {mmPageUp, Qt::LeftButton, Qt::NoModifier, {250, 250}, maPageUp},
        {mmPageDown, Qt::LeftButton, Qt::NoModifier, {250, 250}, maPageDown},
        {mmHalfPageUp, Qt::LeftButton, Qt::NoModifier, {250, 250}, maHalfPageUp},
        {mmHalfPageDown, Qt::LeftButton, Qt::NoModifier, {250, 250}, maHalfPageDown},
        {mmWindowMove, Qt::LeftButton, Qt::NoModifier, {250, 250}, maWindowMove},
        {mmMinimize, Qt::LeftButton, Qt::NoModifier, {250, 250}, maMinimize},
        {mmMaximize, Qt::LeftButton, Qt::NoModifier, {250, 250}, maMaximize},
        {mmNone, Qt::LeftButton, Qt::NoModifier, {250, 10}, maNone},
        {mmPageVert, Qt::LeftButton, Qt::ShiftModifier, {250, 10}, maBlock},
        {mmPageVert, Qt::LeftButton, Qt::AltModifier, {250, 10}, maBlock},
        {mmPageVert, Qt::LeftButton, Qt::ControlModifier, {250, 10}, maNone},
        {mmPageVert, Qt::RightButton, Qt::ShiftModifier, {250, 10}, maNone},
        {mmPageVert, Qt::BackButton, Qt::NoModifier, {250, 10}, maNone},
        // The right button has its own setting (popup).
        {mmPageVert, Qt::RightButton, Qt::NoModifier, {250, 10}, maPopup},
    };
    for (const Case &c : cases) {
        // Reset before each call, since MuMouse_ActionType may write the selection mode through
        // its last argument.
        TMuSelectMode mode = bmBlockLine;
        // The settings' second member is the right button's mode, as the final case shows: a right
        // click with no modifier gives maPopup.
        EXPECT_EQ(
            MuMouse_ActionType({c.left, mmPopup, mmFullScreen}, c.button, c.mods, c.point, client, mode),
            c.action)
            << "mode " << c.left << " at " << c.point.x() << "," << c.point.y();
    }
    TMuSelectMode mode = bmBlockLine;
    // Default settings with a point in the corner: only the modifier's effect on `mode` is checked
    // here. Alt switches to vertical block selection and Shift switches back to line selection.
    MuMouse_ActionType({}, Qt::LeftButton, Qt::AltModifier, {1, 1}, client, mode);
    EXPECT_EQ(mode, bmBlockVert);
    MuMouse_ActionType({}, Qt::LeftButton, Qt::ShiftModifier, {1, 1}, client, mode);
    EXPECT_EQ(mode, bmBlockLine);
}

// With 37 rows a page, a full page from row 50 is 13 or 87 and a half page is 37 / 2 = 18 rows,
// giving 32 or 68.
TEST_F(Input, LeftClickZonesPageTheText)
{
    view->SetText(lines(200));
    ASSERT_EQ(view->GetPageRows(), 37);
    struct Case {
        TMouseButtonMode mode;
        QPoint point;
        int row;
    };
    const Case cases[] = {
        {mmPageVert, {400, 100}, 50 - 37},   {mmPageVert, {400, 500}, 50 + 37},
        {mmPageVert, {400, 300}, 50},        {mmPageVertRev, {400, 100}, 50 + 37},
        {mmPageHorz, {100, 300}, 50 - 37},   {mmPageHorz, {700, 300}, 50 + 37},
        {mmHalfPageUp, {400, 300}, 50 - 18}, {mmHalfPageDown, {400, 300}, 50 + 18},
        {mmPageDown, {400, 100}, 50 + 37},   {mmNone, {400, 100}, 50},
    };
    for (const Case &c : cases) {
        // MouseLeft is a public field that each click reads directly, so one view serves every
        // mode.
        view->MouseLeft = c.mode;
        // Each case starts again from row 50 so that every expected row is relative to the same
        // place.
        view->SetRow(50);
        click(Qt::LeftButton, c.point);
        EXPECT_EQ(view->Row(), c.row) << "mode " << c.mode;
    }

    view->MouseLeft = mmPageVert;
    view->SetRow(50);
    // Ctrl with the left button maps to maNone, so the row stays put and no block selection is
    // started.
    click(Qt::LeftButton, {400, 100}, Qt::ControlModifier);
    EXPECT_EQ(view->Row(), 50);
    EXPECT_FALSE(view->BlockCheck());
}

TEST_F(Input, PagingPastTheEndsAsksTheHostForAnotherFile)
{
    view->SetText(lines(200));
    // At row 0 a page up cannot move, so the view emits PreviousFileRequested instead.
    view->SetRow(0);
    click(Qt::LeftButton, {400, 100});
    EXPECT_EQ(fileFirst, 1);
    // Row 200 is past the last top row of 163, so paging down emits NextFileRequested and the
    // earlier previous-file count stays at 1.
    view->SetRow(200);
    click(Qt::LeftButton, {400, 500});
    EXPECT_EQ(fileLast, 1);
    EXPECT_EQ(fileFirst, 1);
}

TEST_F(Input, ButtonActionsRaiseTheirEvents)
{
    view->SetText(lines(10));
    int full = 0, minimized = 0, maximized = 0;
    QObject::connect(view.get(), &TMuViewText::FullScreenRequested, [&] { ++full; });
    QObject::connect(view.get(), &TMuViewText::MinimizeRequested, [&] { ++minimized; });
    QObject::connect(view.get(), &TMuViewText::MaximizeRequested, [&] { ++maximized; });
    // The view from bitmapView uses full screen for the middle button unless MouseMiddle is
    // changed.
    click(Qt::MiddleButton, {400, 300});
    EXPECT_EQ(full, 1);
    view->MouseMiddle = mmMinimize;
    click(Qt::MiddleButton, {400, 300});
    view->MouseMiddle = mmMaximize;
    click(Qt::MiddleButton, {400, 300});
    EXPECT_EQ(minimized, 1);
    EXPECT_EQ(maximized, 1);

    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    view->SetPopupMenu(&menu);
    // A right click pops up the menu given to SetPopupMenu. It is closed afterwards so the menu
    // does not stay open past the test.
    click(Qt::RightButton, {400, 300});
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

TEST_F(Input, HostCancelsTheViewsOwnHandling)
{
    view->SetText(lines(200));
    view->SetRow(50);
    view->SetClient(&client);
    // A mouseUp handler returning true takes the release, so the click at y 500 does not page
    // down.
    client.mouseUp = [](TMuViewText *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { return true; };
    click(Qt::LeftButton, {400, 500});
    EXPECT_EQ(view->Row(), 50);
    client.mouseUp = nullptr;
    client.mouseDown = [](TMuViewText *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { return true; };
    // A mouseDown handler returning true takes the press: the Shift-press neither arms a selection
    // nor records an action code.
    press(Qt::LeftButton, {400, 500}, Qt::ShiftModifier);
    EXPECT_FALSE(view->selection().Armed);
    EXPECT_EQ(view->input().actionCode(), maNone);
    // Only the event taken over is skipped: the next release pages again.
    client.mouseDown = nullptr;
    click(Qt::LeftButton, {400, 500});
    EXPECT_GT(view->Row(), 50);
}

// A drag step is 9 pixels, 3/5 of a 16-pixel row truncated. Moving down shows rows above, and
// leftover pixels carry over to the next move.
TEST_F(Input, DragScrollFollowsThePointer)
{
    view->SetText(lines(200));
    view->MouseLeft = mmScrollHorz; // one step per 9 pixels (3/5 of a 16-pixel row)
    view->SetRow(50);
    press(Qt::LeftButton, {400, 300});
    // 18 pixels is exactly 2 steps, so the top row goes from 50 to 48.
    move({400, 318}, Qt::LeftButton); // 2 steps down: the text follows, showing rows above
    EXPECT_EQ(view->Row(), 48);
    move({400, 322}, Qt::LeftButton); // 4 pixels stay in the reference
    EXPECT_EQ(view->Row(), 48);
    // 27 pixels from the press point is 3 steps, one more than before: row 47.
    move({400, 327}, Qt::LeftButton);
    EXPECT_EQ(view->Row(), 47);
    // From y 327 to y 273 is 54 pixels upward, 6 steps, so 47 + 6 = 53.
    move({400, 273}, Qt::LeftButton); // 6 steps up at once
    EXPECT_EQ(view->Row(), 53);
    release(Qt::LeftButton, {400, 273});

    view->MouseLeft = mmScrollHorzRev;
    // The reversed mode maps the same 2-step downward drag the other way: 53 + 2 = 55.
    press(Qt::LeftButton, {400, 300});
    move({400, 318}, Qt::LeftButton);
    EXPECT_EQ(view->Row(), 55);
    release(Qt::LeftButton, {400, 318});
}

TEST_F(Input, DraggingASelectionPastTheEdgesScrolls)
{
    view->SetText(lines(200));
    view->SetRow(50);
    // Shift with the left button starts a line-block selection at row 5, column 2 of the page.
    press(Qt::LeftButton, cell(5, 2), Qt::ShiftModifier);
    // Each move below the text area scrolls one row, even when the pointer moves only one pixel
    // sideways, as the next move shows.
    move({40, 599}, Qt::LeftButton, Qt::ShiftModifier); // below the last text pixel row
    EXPECT_EQ(view->Row(), 51);
    move({41, 599}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(view->Row(), 52);
    move({41, 1}, Qt::LeftButton, Qt::ShiftModifier); // above the top margin
    EXPECT_EQ(view->Row(), 51);
    move(cell(2, 1), Qt::LeftButton, Qt::ShiftModifier);
    release(Qt::LeftButton, cell(2, 1), Qt::ShiftModifier);
    // Pressed on "line 55" (top row 50), released on "line 53" (top row 51): both ends included.
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("ine 53\nline 54\nlin"));
}

// With no client, a window-move press sets WindowMoveEnabled; the release clears it again.
TEST_F(Input, WindowMoveIsOfferedForOnePressWithoutAHostHandler)
{
    view->MouseLeft = mmWindowMove;
    press(Qt::LeftButton, {400, 300});
    EXPECT_TRUE(view->WindowMoveEnabled);
    EXPECT_EQ(view->input().actionCode(), maWindowMove);
    move({420, 320}, Qt::LeftButton); // handed to the window system (nothing to move offscreen)
    release(Qt::LeftButton, {420, 320});
    EXPECT_FALSE(view->WindowMoveEnabled);

    // A client decides it itself; full screen never moves.
    view->SetClient(&client);
    // Once a client is attached, the view leaves window moving to it and does not enable its own.
    press(Qt::LeftButton, {400, 300});
    EXPECT_FALSE(view->WindowMoveEnabled);
    release(Qt::LeftButton, {400, 300});
    view->SetClient(nullptr);
    // In full screen a window-move press never enables moving.
    view->SetFullScreen(true);
    press(Qt::LeftButton, {400, 300});
    EXPECT_FALSE(view->WindowMoveEnabled);
    release(Qt::LeftButton, {400, 300});
}

// ---- Clicks --------------------------------------------------------------------------------

TEST_F(Input, TwoClicksWithinTheTimeAreADoubleClick)
{
    int clicks = 0, doubles = 0;
    view->SetClient(&client);
    // Counts plain and double clicks separately; returning false leaves the click to the view.
    client.click = [&](TMuViewText *, bool doubleClick) {
        ++(doubleClick ? doubles : clicks);
        return false;
    };
    view->MouseLeft = mmNone;

    click(Qt::LeftButton, {400, 300});
    // A second click 300 after the first still counts, so the double-click time includes its
    // bound.
    now += 300; // the default double-click time, included
    click(Qt::LeftButton, {400, 300});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
    // A third click 100 after the second is also a double click, so each click restarts the
    // window.
    now += 100; // a third click within the time is again a double click
    click(Qt::LeftButton, {400, 300});
    EXPECT_EQ(doubles, 2);
    // 301 is just past the window, so this click is a plain one again.
    now += 301;
    click(Qt::LeftButton, {400, 300});
    EXPECT_EQ(clicks, 2);

    // Qt's own double-click event is the second press.
    now += 1000;
    press(Qt::LeftButton, {400, 300});
    release(Qt::LeftButton, {400, 300});
    now += 50;
    // A Qt double-click event arrives in place of the second press and is counted as the double
    // click.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, {400, 300}, Qt::NoModifier, Qt::LeftButton);
    release(Qt::LeftButton, {400, 300});
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(doubles, 3);

    // Right and middle releases are no clicks.
    now += 1000;
    // With the right button's mode set to none, a right click neither acts nor counts as a click.
    view->MouseRight = mmNone;
    click(Qt::RightButton, {400, 300});
    EXPECT_EQ(clicks, 3);
}

TEST_F(Input, AClickTheHostTookKeepsTheLastClickTime)
{
    int clicks = 0, doubles = 0;
    view->MouseLeft = mmNone;
    view->SetClient(&client);
    // Only the second plain click is taken by the host (true); the others are left to the view.
    client.click = [&](TMuViewText *, bool doubleClick) {
        if (doubleClick) {
            ++doubles;
            return false;
        }
        ++clicks;
        return clicks == 2;
    };
    // This first click sets the last click time to the fixture's starting 1000.
    click(Qt::LeftButton, {400, 300}); // kept at 1000
    now += 500;
    // At 1500, 500 after the first, it is a plain click that the host takes, so 1000 stays the
    // last click time.
    click(Qt::LeftButton, {400, 300}); // taken over: 1000 stays
    EXPECT_EQ(clicks, 2);
    now += 1;
    // At 1501 the gap to the kept 1000 is 501, past the window, so it counts as plain. Had 1500
    // been kept, a 1 gap would have made a double click.
    click(Qt::LeftButton, {400, 300}); // 501 after the kept click
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(doubles, 0);
}

// ---- Wheel ---------------------------------------------------------------------------------

TEST(WheelStep, Table)
{
    struct Case {
        TMouseWheelMode mode;
        Qt::KeyboardModifiers mods;
        int delta;
        TMuWheelStep::Kind kind;
        bool up;
        int count;
    };
    // The row counts in the table agree with |delta| / 40 rounded up: 120 gives 3, 41 gives 2, 1
    // gives 1, 0 gives 0. Ctrl selects font size, Shift line spacing, Ctrl+Shift character
    // spacing, and any Alt leaves the event unhandled.
    const Case cases[] = {
        {wwScroll, Qt::NoModifier, 120, TMuWheelStep::Rows, true, 3},
        {wwScroll, Qt::NoModifier, 1, TMuWheelStep::Rows, true, 1},
        {wwScroll, Qt::NoModifier, 41, TMuWheelStep::Rows, true, 2},
        {wwScroll, Qt::NoModifier, 0, TMuWheelStep::Rows, true, 0},
        {wwScroll, Qt::NoModifier, -120, TMuWheelStep::Rows, false, 3},
        {wwPage, Qt::NoModifier, -120, TMuWheelStep::Page, false, 0},
        {wwHalfPage, Qt::NoModifier, 120, TMuWheelStep::HalfPage, true, 0},
        {wwScroll, Qt::ControlModifier, 120, TMuWheelStep::FontSize, true, 0},
        {wwScroll, Qt::ShiftModifier, -120, TMuWheelStep::LineSpace, false, 0},
        {wwScroll, Qt::ControlModifier | Qt::ShiftModifier, 120, TMuWheelStep::CharSpace, true, 0},
        {wwScroll, Qt::AltModifier, 120, TMuWheelStep::NotHandled, true, 0},
        {wwScroll, Qt::ControlModifier | Qt::AltModifier, 120, TMuWheelStep::NotHandled, true, 0},
        {wwNone, Qt::NoModifier, 120, TMuWheelStep::NotHandled, true, 0},
    };
    for (const Case &c : cases) {
        const TMuWheelStep step = MuWheel_Step(c.mode, c.mods, c.delta);
        EXPECT_EQ(step.kind, c.kind) << c.mode << " " << c.delta;
        // Direction and count are only checked where the kind matched and is handled, so one
        // mismatch is not reported several times.
        if (step.kind == c.kind && c.kind != TMuWheelStep::NotHandled) {
            EXPECT_EQ(step.up, c.up);
            EXPECT_EQ(step.count, c.count);
        }
    }
}

TEST_F(Input, WheelScrollsPagesAndSteps)
{
    view->SetText(lines(200));
    view->SetRow(50);
    // A turn down of 120 is 3 rows, 50 to 53; an up turn of 1 still moves 1 row, back to 52.
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(view->Row(), 53);
    EXPECT_TRUE(wheel(1));
    EXPECT_EQ(view->Row(), 52);
    view->MouseWheel = wwPage;
    EXPECT_TRUE(wheel(-120));
    // Page mode moves by the 37-row page, and half-page mode by 18 rows.
    EXPECT_EQ(view->Row(), 52 + 37);
    view->MouseWheel = wwHalfPage;
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(view->Row(), 52 + 37 - 18);

    view->MouseWheel = wwScroll;
    view->SetRow(1);
    // From row 1 an up turn of 3 rows stops at row 0 and emits one previous-file request, not one
    // for each row left over.
    EXPECT_TRUE(wheel(120)); // one row, then the start: the host is asked once
    EXPECT_EQ(view->Row(), 0);
    EXPECT_EQ(fileFirst, 1);

    // A 12-point font leaves room for the font-size step in both directions.
    QFont f = view->font();
    f.setPointSize(12);
    view->setFont(f);
    EXPECT_TRUE(wheel(120, Qt::ShiftModifier));
    EXPECT_EQ(view->GetLineSpace(), 1);
    EXPECT_TRUE(wheel(120, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(view->GetCharSpace(), 1);
    const int points = view->font().pointSize();
    EXPECT_TRUE(wheel(-120, Qt::ControlModifier));
    EXPECT_EQ(view->font().pointSize(), points - 1);
    EXPECT_FALSE(wheel(120, Qt::AltModifier));

    // The bitmap fonts have one size: Ctrl+wheel is taken and changes nothing.
    TMuHanLib lib;
    view->SetHanLib(&lib);
    view->SetFontType(ftBitmap);
    ASSERT_EQ(view->GetFontType(), ftBitmap);
    // Bitmap fonts have one size, so Ctrl+wheel is accepted yet the point size stays as it was.
    EXPECT_TRUE(wheel(120, Qt::ControlModifier));
    EXPECT_EQ(view->font().pointSize(), points - 1);
    view->SetHanLib(nullptr);
}

TEST_F(Input, WheelHostAndRefusals)
{
    int raised = 0;
    bool answer = true;
    view->SetClient(&client);
    // The host sees the raw delta; returning true takes the event, false leaves it to the view.
    client.wheel = [&](TMuViewText *, Qt::KeyboardModifiers, int delta, const QPoint &) {
        ++raised;
        EXPECT_EQ(delta, -120);
        return answer;
    };
    view->SetText(lines(200));
    EXPECT_TRUE(wheel(-120));
    // The host took the turn, so the view stays at row 0; once the host declines, the same turn
    // scrolls 3 rows.
    EXPECT_EQ(view->Row(), 0); // the host took it
    answer = false;
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(view->Row(), 3);

    view->MouseWheel = wwNone;
    // With the wheel mode off the event is refused before the host is called, so the count stays
    // at 2.
    EXPECT_FALSE(wheel(-120));
    EXPECT_EQ(raised, 2); // not even raised

    view->MouseWheel = wwScroll;
    view->Text_Clear();
    // With no text, even a direct DoMouseWheel call reports the wheel as not handled.
    EXPECT_FALSE(view->DoMouseWheel(Qt::NoModifier, -120, {1, 1}));
}

// ---- Keys ----------------------------------------------------------------------------------

TEST(KeyActions, DownAndUpTables)
{
    struct Case {
        int vk;
        Qt::KeyboardModifiers mods;
        TMuKeyAction action;
    };
    // Shift cancels a movement key, while the keypad modifier does not. Ctrl turns the half-page
    // keys into top and bottom, and with Ctrl the plus and minus keys step character spacing
    // instead of line spacing.
    const Case down[] = {
        {38, Qt::NoModifier, TMuKeyAction::LineUp},
        {40, Qt::NoModifier, TMuKeyAction::LineDown},
        {40, Qt::KeypadModifier, TMuKeyAction::LineDown}, // the keypad's arrows too
        {40, Qt::ShiftModifier, TMuKeyAction::None},
        {33, Qt::NoModifier, TMuKeyAction::PageUp},
        {34, Qt::NoModifier, TMuKeyAction::PageDown},
        {36, Qt::NoModifier, TMuKeyAction::HalfPageUp},
        {35, Qt::NoModifier, TMuKeyAction::HalfPageDown},
        {36, Qt::ControlModifier, TMuKeyAction::Top},
        {33, Qt::ControlModifier, TMuKeyAction::Top},
        {35, Qt::ControlModifier, TMuKeyAction::Bottom},
        {34, Qt::ControlModifier, TMuKeyAction::Bottom},
        {36, Qt::ControlModifier | Qt::ShiftModifier, TMuKeyAction::None},
        {37, Qt::NoModifier, TMuKeyAction::ColumnLeft},
        {39, Qt::NoModifier, TMuKeyAction::ColumnRight},
        {107, Qt::KeypadModifier, TMuKeyAction::LineSpaceInc},
        {109, Qt::NoModifier, TMuKeyAction::LineSpaceDec},
        {107, Qt::ControlModifier, TMuKeyAction::CharSpaceInc},
        {109, Qt::ControlModifier | Qt::KeypadModifier, TMuKeyAction::CharSpaceDec},
        {187, Qt::NoModifier, TMuKeyAction::None}, // the main keyboard's "="
        {65, Qt::NoModifier, TMuKeyAction::None},
    };
    for (const Case &c : down)
        EXPECT_EQ(MuKey_DownAction(c.vk, c.mods), c.action) << c.vk;

    // `tab` is an out parameter: a digit sets it to its value, and '0' sets it to 4.
    int tab = -1;
    // Font size changes only on key-up and only with Ctrl+Shift; Ctrl alone gives no action.
    EXPECT_EQ(MuKey_UpAction(107, Qt::ControlModifier | Qt::ShiftModifier, tab), TMuKeyAction::FontSizeInc);
    EXPECT_EQ(MuKey_UpAction(109, Qt::ControlModifier | Qt::ShiftModifier, tab), TMuKeyAction::FontSizeDec);
    EXPECT_EQ(MuKey_UpAction(107, Qt::ControlModifier, tab), TMuKeyAction::None);
    EXPECT_EQ(MuKey_UpAction('0', Qt::NoModifier, tab), TMuKeyAction::TabSize);
    EXPECT_EQ(tab, 4);
    EXPECT_EQ(MuKey_UpAction('7', Qt::NoModifier, tab), TMuKeyAction::TabSize);
    EXPECT_EQ(tab, 7);
    EXPECT_EQ(MuKey_UpAction('7', Qt::ShiftModifier, tab), TMuKeyAction::None);
    EXPECT_EQ(MuKey_UpAction(103, Qt::NoModifier, tab), TMuKeyAction::None); // keypad 7
}

TEST_F(Input, KeysScrollAndStep)
{
    view->SetText(lines(200));
    view->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int from;
        int to;
    };
    // From row 50 a page is 37 rows (13 or 87) and Home or End is a half page of 18 (32 or 68).
    // Ctrl+End goes to the last top row, 200 - 37 = 163.
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, 50, 51},     {Qt::Key_Up, Qt::NoModifier, 50, 49},
        {Qt::Key_PageDown, Qt::NoModifier, 50, 87}, {Qt::Key_PageUp, Qt::NoModifier, 50, 13},
        {Qt::Key_Home, Qt::NoModifier, 50, 32},     {Qt::Key_End, Qt::NoModifier, 50, 68},
        {Qt::Key_Home, Qt::ControlModifier, 50, 0}, {Qt::Key_End, Qt::ControlModifier, 50, 200 - 37},
        {Qt::Key_Down, Qt::ShiftModifier, 50, 50},
    };
    for (const Case &c : cases) {
        view->SetRow(c.from);
        QTest::keyClick(view.get(), c.key, c.mods);
        EXPECT_EQ(view->Row(), c.to) << QKeySequence(c.key | c.mods).toString().toStdString();
    }

    // At row 0 both Up and Page Up ask for the previous file, so the count reaches 2. At row 200
    // Down and Page Down ask for the next file.
    view->SetRow(0);
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_EQ(fileFirst, 2);
    view->SetRow(200);
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(fileLast, 2);

    // The keypad plus steps line spacing to 5, while the main keyboard's plus does nothing.
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(view->GetLineSpace(), 5);
    QTest::keyClick(view.get(), Qt::Key_Plus); // not the keypad's
    EXPECT_EQ(view->GetLineSpace(), 5);
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(view->GetCharSpace(), 1);
    QTest::keyClick(view.get(), Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(view->GetCharSpace(), 0);

    // The tab size follows the digit, and '0' sets it back to 4.
    QTest::keyClick(view.get(), Qt::Key_7);
    EXPECT_EQ(view->GetTabSize(), 7);
    QTest::keyClick(view.get(), Qt::Key_0);
    EXPECT_EQ(view->GetTabSize(), 4);

    const int points = view->font().pointSize();
    // Ctrl+Shift with keypad plus raises the font by one point, the key-up action from the table
    // above.
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->font().pointSize(), points + 1);
}

TEST_F(Input, HostKeysComeFirst)
{
    view->SetText(lines(200));
    view->setFocus();
    std::vector<int> seen;
    view->SetClient(&client);
    // keyDown sees the key number before the view acts. Setting it to 0 takes the key, so Page
    // Down (34) does not move the row.
    client.keyDown = [&](TMuViewText *, int &key, Qt::KeyboardModifiers) {
        seen.push_back(key);
        if (key == 34) // Page Down is the host's
            key = 0;
    };
    QChar typed;
    client.keyPress = [&](TMuViewText *, QChar &key) { typed = key; };
    int released = 0;
    // Zeroing '5' on key-up keeps the tab-size action from running, so the tab size stays at 4.
    client.keyUp = [&](TMuViewText *, int &key, Qt::KeyboardModifiers) {
        ++released;
        if (key == '5')
            key = 0;
    };
    view->SetRow(50);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->Row(), 50);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->Row(), 51);
    EXPECT_EQ(seen, (std::vector<int>{34, 40}));
    QTest::keyClick(view.get(), Qt::Key_5);
    EXPECT_EQ(view->GetTabSize(), 4);
    EXPECT_EQ(typed, QChar(u'5'));
    // Three key clicks give three key-ups, including those for Page Down and Down, which the keys
    // handled on key-down.
    EXPECT_EQ(released, 3);
}

TEST_F(Input, SpacingAndFontStepsStopAtTheirLimits)
{
    // Line spacing starts at its minimum, so a decrease fails. The top is 200, and a step is 5, as
    // 200 - 5 = 195 shows.
    EXPECT_FALSE(view->LineSpaceDec());
    EXPECT_TRUE(view->LineSpaceInc());
    view->SetLineSpace(200);
    EXPECT_FALSE(view->LineSpaceInc());
    EXPECT_FALSE(view->LineSpaceIncDec(1));
    EXPECT_TRUE(view->LineSpaceDec());
    EXPECT_EQ(view->GetLineSpace(), 195);

    // Character spacing is bounded below at its start and above at 10.
    EXPECT_FALSE(view->CharSpaceDec());
    view->SetCharSpace(10);
    EXPECT_FALSE(view->CharSpaceInc());

    // Font size is bounded from 8 to 96 points. At either bound a step the wrong way fails, while
    // a step back in succeeds by one point.
    QFont f = view->font();
    f.setPointSize(96);
    view->setFont(f);
    EXPECT_FALSE(view->FontSizeInc());
    f.setPointSize(8);
    view->setFont(f);
    EXPECT_FALSE(view->FontSizeDec());
    EXPECT_TRUE(view->FontSizeInc());
    EXPECT_EQ(view->font().pointSize(), 9);
}

// ---- URLs ----------------------------------------------------------------------------------

TEST(UrlFind, Table)
{
    struct Case {
        const char16_t *text;
        int pos;
        const char16_t *url; // null: none
    };
    // A URL is found when `pos` lies inside it, and a trailing comma is excluded. Four characters,
    // a one-letter suffix, a plain number, five dotted parts and a leading dot are all rejected.
    // `pos` 0 on Hangul text finds nothing even though a URL follows on the same row.
    const Case cases[] = {
        {u"see http://example.com/a?b=1 now", 6, u"http://example.com/a?b=1"},
        {u"https://x.org", 0, u"https://x.org"},
        {u"go www.example.com", 5, u"www.example.com"},
        {u"mailto:someone@example.org,", 3, u"mailto:someone@example.org"},
        {u"file.js", 2, u"file.js"},
        {u"a.bc", 1, nullptr},         // four characters
        {u"abc.d", 1, nullptr},        // a one-letter suffix
        {u"3.14159", 0, nullptr},      // a number
        {u"10.0.0.1", 4, u"10.0.0.1"}, // a dotted address
        {u"http://10.0.0.1", 9, u"http://10.0.0.1"},
        {u"1.2.3.4.5", 0, nullptr},
        {u".hidden", 3, nullptr}, // starts with the dot
        {u"nodothere", 3, nullptr},
        {u"한글 www.a.kr 한글", 0, nullptr},
        {u"한글 www.a.kr 한글", 5, u"www.a.kr"},
        {u"/etc/passwd.db", 3, u"/etc/passwd.db"}, // found; the host decides what opens
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        TMuUrlInfo range;
        // On success, Start and End are unit offsets into the text with End exclusive, as the
        // `mid` call below takes them.
        const bool found = MuSelect_FindUrl(reinterpret_cast<const char16_t *>(text.utf16()),
                                            int(text.size()), c.pos, range);
        // When no URL is found the range must also be left unset.
        if (!c.url) {
            EXPECT_FALSE(found) << text.toStdString();
            EXPECT_FALSE(range.isSet());
            continue;
        }
        ASSERT_TRUE(found) << text.toStdString();
        EXPECT_EQ(text.mid(range.Start, range.End - range.Start), QString::fromUtf16(c.url));
    }
}

TEST_F(Input, AUrlGoesToTheHostOnlyThroughItsEvent)
{
    // Whatever the desktop would open lands in this browser instead: it must stay empty.
    QTextBrowser opened;
    // Routes every scheme the desktop could open to the browser's setSource, so any attempt by the
    // view to open a URL would show in `opened.source()`.
    for (const char *scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "setSource");

    // The first row starts "visit " (6 units), so column 8 and column 10 lie inside the URL.
    view->SetText(QStringLiteral("visit https://example.com/x today\n/home/user/secret.sh\n") + lines(100));
    view->SetRow(0);
    QStringList executed;
    const QMetaObject::Connection opens = QObject::connect(
        view.get(), &TMuViewText::UrlClicked, [&](TMuViewText *, const QString &url) { executed << url; });
    QApplication::clipboard()->clear();

    // Hovering highlights; a left click hands the URL over instead of paging.
    move(cell(0, 8), Qt::NoButton);
    // Hovering records the URL range and marks it selected at row 0, column 8.
    EXPECT_TRUE(view->selection().Url.isSet());
    EXPECT_TRUE(view->selection().isSelected(0, 8, 0, 8));
    click(Qt::LeftButton, cell(0, 8));
    EXPECT_EQ(executed, QStringList{QStringLiteral("https://example.com/x")});
    // The click went to UrlClicked, so the row stays at 0 and no previous-file request is made,
    // although a left click up there would page.
    EXPECT_EQ(view->Row(), 0);
    EXPECT_EQ(fileFirst, 0);

    // A right click copies it.
    click(Qt::RightButton, cell(0, 10));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://example.com/x"));
    // The right click copied the URL without a second UrlClicked.
    EXPECT_EQ(executed.size(), 1);

    // A local path is handed over like any text; the view opens nothing itself.
    move(cell(1, 3), Qt::NoButton);
    click(Qt::MiddleButton, cell(1, 3));
    EXPECT_EQ(executed.last(), QStringLiteral("/home/user/secret.sh"));
    EXPECT_TRUE(opened.source().isEmpty());

    // Moving off the URL forgets it.
    move(cell(0, 30), Qt::NoButton);
    // Hovering text outside the URL clears the stored range.
    EXPECT_FALSE(view->selection().Url.isSet());

    // Without a connection or with UrlEnable off nothing is found.
    view->UrlEnable = false;
    move(cell(0, 9), Qt::NoButton);
    EXPECT_FALSE(view->selection().Url.isSet());
    view->UrlEnable = true;
    // With nothing connected to UrlClicked the view finds no URL even with UrlEnable on.
    QObject::disconnect(opens);
    move(cell(0, 10), Qt::NoButton);
    EXPECT_FALSE(view->selection().Url.isSet());
    EXPECT_FALSE(view->Url_Check(cell(0, 10).x(), cell(0, 10).y()));

    // Removes the handlers set above so later tests get the desktop's own handling.
    for (const char *scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(Input, UrlIsNotFoundRightOfItsRow)
{
    // Any connection to UrlClicked is enough to enable the search.
    QObject::connect(view.get(), &TMuViewText::UrlClicked, [] {});
    view->SetText(QStringLiteral("short\nwww.example.com"));
    // Right of "short" the hit is the next row's start; that is not under the pointer.
    EXPECT_FALSE(view->Url_Check(cell(0, 20).x(), cell(0, 20).y()));
    EXPECT_TRUE(view->Url_Check(cell(1, 2).x(), cell(1, 2).y()));
}

TEST_F(Input, HanjaAndKanaRunsFollowTheMouse)
{
    // Units run a b 漢 字 語 c d space か な カ ナ x. With a 3-pixel margin, x 43 lies inside 字 (35 to
    // 50) and x 99 inside か (91 to 106); y 11 is inside row 0, which starts at y 3.
    view->SetText(QStringLiteral("ab漢字語cd かなカナx"));
    // Units: a b 漢 字 語 c d ' ' か な カ ナ x; wide glyphs take 16 pixels.
    const QPoint onHanja(3 + 16 + 16 + 8, 11);
    const QPoint onKana(3 + 16 + 48 + 16 + 8 + 8, 11);
    move(onHanja, Qt::NoButton);
    // With the Hanja and Japanese modes off, hovering marks no run.
    EXPECT_FALSE(view->selection().Hanja.isSet()); // modes off
    view->SetHanjaMode(true);
    view->SetHanjaHelp(true);
    view->SetJapanMode(true);
    view->SetJapanHelp(true);
    // Moved one pixel to a different point so that a fresh move event is processed with the modes
    // now on.
    move(onHanja + QPoint(1, 0), Qt::NoButton);
    // The Hanja run covers units 2 to 5 (end exclusive), the three ideographs, and no kana run is
    // set.
    EXPECT_EQ(view->selection().Hanja.Start, 2);
    EXPECT_EQ(view->selection().Hanja.End, 5);
    EXPECT_FALSE(view->selection().Kana.isSet());
    move(onKana, Qt::NoButton);
    EXPECT_FALSE(view->selection().Hanja.isSet());
    // Over か the kana run covers units 8 to 12, both scripts of kana together, and the Hanja run
    // is cleared.
    EXPECT_EQ(view->selection().Kana.Start, 8);
    EXPECT_EQ(view->selection().Kana.End, 12);
    // A new layout forgets them.
    view->ReDraw();
    EXPECT_FALSE(view->selection().Kana.isSet());
}

} // namespace
