/*
 * Tests the speed buttons' click, auto-repeat and drag behaviour with synthetic mouse events and a
 * clock driven by hand. The repeating button takes the clock through SetRepeatClock and asks it
 * for the time and for one pending wake-up. The tests then check that a press clicks once, that
 * another click comes each time more than RepeatTime milliseconds have passed, and that release,
 * hiding, disabling, turning Repeat off or deleting the button ends the repeats. Other tests cover
 * the range RepeatTime accepts, dragging a Movable button with the left button, and the flat
 * button that clicks on release.
 */
#include "controls/MuSpeedButton.h"
#include "controls/MuFlatSpeedButton.h"
#include "controls/MuSpeedButtonS.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A clock the test moves by hand; each wake-up runs when the time passes it. skew
// makes every wake-up arrive that many milliseconds off its request (never before
// the next millisecond), as coarse timers do.
class FakeRepeatClock : public TMuRepeatClock {
public:
    explicit FakeRepeatClock(int skew = 0) : m_skew(skew) {}

    int64_t now() override { return m_time; }
    // Holds only one wake-up: a new request replaces the old one. Example: skew -150 on a 200 ms
    // request makes it due 50 ms later, and the max keeps it at least 1 ms ahead.
    void schedule(int ms, std::function<void()> wake) override
    {
        m_due = m_time + std::max(ms + m_skew, 1);
        m_wake = std::move(wake);
    }
    void cancel() override
    {
        m_due = -1;
        m_wake = nullptr;
    }

    // Runs every wake-up due by the end in turn, first setting the time to its due moment so that
    // now() reads the wake time. The callback is moved out before it runs, so it can schedule the
    // next one.
    void advance(int64_t ms)
    {
        const int64_t end = m_time + ms;
        while (m_wake && m_due <= end) {
            m_time = m_due;
            auto wake = std::move(m_wake);
            m_wake = nullptr;
            wake();
        }
        m_time = end;
    }
    bool pending() const { return static_cast<bool>(m_wake); }

private:
    int m_skew;
    int64_t m_time = 5000;
    // -1 marks no pending wake-up.
    int64_t m_due = -1;
    std::function<void()> m_wake;
};

void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    // The event gets both local and global positions; sendEvent delivers it at once, so effects
    // are visible on return.
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void press(QWidget *w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5})
{
    // A press lists its own button as held.
    sendMouse(w, QEvent::MouseButtonPress, button, button, at);
}

void moveHeld(QWidget *w, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseMove, Qt::NoButton, held, at);
}

void release(QWidget *w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5})
{
    // A release lists no buttons held.
    sendMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, at);
}

class RepeatButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(400, 300);
        button = new TsMuSpeedButton(&parent);
        // Pointer positions such as the default (5, 5) are inside the button's 30 x 20 area.
        button->setGeometry(50, 40, 30, 20);
        button->SetRepeatClock(clock);
        button->Repeat = true;
        button->SetRepeatTime(200);
        button->OnClick = [this](QObject *sender) {
            EXPECT_EQ(sender, button);
            ++clicks;
        };
        parent.show();
    }

    QWidget parent;
    TsMuSpeedButton *button = nullptr;
    std::shared_ptr<FakeRepeatClock> clock = std::make_shared<FakeRepeatClock>();
    int clicks = 0;
};

} // namespace

TEST_F(RepeatButtonTest, FirstClickAtPressThenOneEachPeriodAndNoneAtRelease)
{
    press(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Repeating());

    // The time since the last click must be more than 200 ms, so 200 gives nothing and 201 gives
    // the second click.
    clock->advance(200); // exactly one period is not more than it
    EXPECT_EQ(clicks, 1);
    clock->advance(1);
    EXPECT_EQ(clicks, 2);
    // At 1000 ms the clicks are at 0, 201, 402, 603 and 804: five in all.
    clock->advance(799); // held for one second in all
    EXPECT_EQ(clicks, 5);

    release(button);
    EXPECT_EQ(clicks, 5);
    EXPECT_FALSE(button->Repeating());
    // Release cancels the pending wake-up as well as stopping the clicks.
    EXPECT_FALSE(clock->pending());
    clock->advance(1000);
    EXPECT_EQ(clicks, 5);
}

TEST_F(RepeatButtonTest, QuickClickFiresOnce)
{
    press(button);
    release(button);
    clock->advance(1000);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RepeatButtonTest, EarlyWakeUpsStillWaitMoreThanThePeriod)
{
    auto early = std::make_shared<FakeRepeatClock>(-150);
    button->SetRepeatClock(early);
    press(button);
    // Wake-ups arrive 150 ms early, so the first comes at 50 ms. The button schedules again
    // without clicking, so a wake-up is still pending.
    early->advance(51);
    EXPECT_TRUE(early->pending());
    early->advance(149);
    EXPECT_EQ(clicks, 1);
    early->advance(1);
    // The second click still comes only at 201 ms, one past the period.
    EXPECT_EQ(clicks, 2);
    release(button);
}

TEST_F(RepeatButtonTest, AnyMouseButtonRepeatsAndItsReleaseEndsIt)
{
    press(button, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
    clock->advance(402);
    // Clicks at 0, 201 and 402 ms with the right button.
    EXPECT_EQ(clicks, 3);
    release(button, Qt::RightButton);
    clock->advance(1000);
    EXPECT_EQ(clicks, 3);
}

TEST_F(RepeatButtonTest, RepeatsEndWhenTheButtonIsHiddenOrDisabledWhileHeld)
{
    press(button);
    button->hide();
    clock->advance(1000);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->Repeating());

    button->show();
    press(button);
    button->setEnabled(false);
    clock->advance(1000);
    // After the button is shown again the new press clicks once, and disabling it stops any more.
    EXPECT_EQ(clicks, 2);
}

TEST_F(RepeatButtonTest, TurningRepeatOffWhileHeldEndsTheRepeats)
{
    press(button);
    button->Repeat = false;
    clock->advance(1000);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->Repeating());
}

TEST_F(RepeatButtonTest, AHandlerThatDeletesTheButtonEndsTheRepeats)
{
    button->OnClick = [this](QObject *) {
        if (++clicks == 2)
            delete button;
    };
    press(button);
    clock->advance(1000);
    // Deletion inside the second click leaves no wake-up pending and no third click.
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(clock->pending());
}

TEST_F(RepeatButtonTest, WithoutRepeatItClicksOnReleaseOnly)
{
    button->Repeat = false;
    press(button);
    clock->advance(1000);
    // Without Repeat, holding the button clicks nothing.
    EXPECT_EQ(clicks, 0);
    release(button);
    EXPECT_EQ(clicks, 1);
}

TEST(SpeedButtonTest, RepeatTimeTakesOneToTenThousand)
{
    struct Case {
        int value;
        int expected;
    };
    // Values outside 1..10000 leave the default 300; both ends of the range are kept.
    const Case cases[] = {{0, 300}, {-5, 300}, {10001, 300}, {1, 1}, {10000, 10000}, {200, 200}};
    for (const Case &c : cases) {
        TMuSpeedButton button;
        EXPECT_EQ(button.RepeatTime(), 300);
        button.SetRepeatTime(c.value);
        EXPECT_EQ(button.RepeatTime(), c.expected) << c.value;
    }
}

TEST(SpeedButtonTest, MovableDragsWithTheLeftButtonInsteadOfRepeating)
{
    QWidget parent;
    parent.resize(400, 300);
    auto *button = new TMuSpeedButton(&parent);
    button->setGeometry(50, 40, 30, 20);
    auto clock = std::make_shared<FakeRepeatClock>();
    button->SetRepeatClock(clock);
    button->Movable = true;
    button->Repeat = true;
    int clicks = 0;
    button->OnClick = [&](QObject *) { ++clicks; };
    parent.show();

    press(button, Qt::LeftButton, {5, 5});
    moveHeld(button, {25, 15});
    // A left drag moves the button by the pointer's offset from the press point: (25, 15) - (5, 5)
    // = (20, 10), taking (50, 40) to (70, 50).
    EXPECT_EQ(button->pos(), QPoint(70, 50));
    moveHeld(button, {2, 8}); // the pointer now measured from the moved button
    // (2, 8) - (5, 5) = (-3, 3) moves (70, 50) to (67, 53).
    EXPECT_EQ(button->pos(), QPoint(67, 53));
    moveHeld(button, {30, 30}, Qt::NoButton); // moves without the button held do nothing
    EXPECT_EQ(button->pos(), QPoint(67, 53));
    clock->advance(1000);
    release(button, Qt::LeftButton, {5, 5});
    // A left press on a movable button neither clicks nor repeats, even after 1000 ms held.
    EXPECT_EQ(clicks, 0);

    press(button, Qt::RightButton); // other buttons still repeat
    EXPECT_EQ(clicks, 1);
    release(button, Qt::RightButton);
}

TEST(FlatSpeedButtonTest, MovableDragsAndAnyButtonClicksOnRelease)
{
    QWidget parent;
    parent.resize(400, 300);
    auto *button = new TMuFlatSpeedButton(&parent);
    button->setGeometry(50, 40, 30, 20);
    int clicks = 0;
    button->OnClick = [&](QObject *) { ++clicks; };
    parent.show();

    press(button);
    release(button);
    EXPECT_EQ(clicks, 1) << "a flat button that is not movable still clicks";

    button->Movable = true;
    press(button, Qt::LeftButton, {5, 5});
    moveHeld(button, {15, 9});
    // (15, 9) - (5, 5) = (10, 4) takes (50, 40) to (60, 44), and the release after the drag still
    // clicks.
    EXPECT_EQ(button->pos(), QPoint(60, 44));
    release(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}
