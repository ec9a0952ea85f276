/*
 * Makes a tool button that, with Repeat on, fires OnClick at a held press and again from wake-ups
 * of a TMuRepeatClock, and that, with Movable on, follows a left-button drag. A press calls
 * StartRepeat, each wake runs RepeatWake, and a release, hide or disable ends the run through
 * StopRepeat. m_lastFiring, -1 between runs, is the state these share. The steady clock pairs an
 * elapsed timer with one precise single-shot timer that holds the pending wake.
 */
#include "controls/MuSpeedButton.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

class SteadyRepeatClock : public TMuRepeatClock {
public:
    SteadyRepeatClock()
    {
        m_elapsed.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The wake-up may schedule the next one, which replaces m_wake.
            auto wake = std::move(m_wake);
            // A moved-from std::function is left in an unspecified state, so it is cleared here.
            m_wake = nullptr;
            if (wake)
                wake();
        });
    }

    int64_t now() override { return m_elapsed.elapsed(); }

    void schedule(int ms, std::function<void()> wake) override
    {
        m_wake = std::move(wake);
        // Restarting the single-shot timer drops any earlier timeout, so only the latest wake
        // runs.
        m_timer.start(ms);
    }

    void cancel() override
    {
        m_timer.stop();
        m_wake = nullptr;
    }

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::function<void()> m_wake;
};

} // namespace

std::shared_ptr<TMuRepeatClock> TMuRepeatClock::steady()
{
    return std::make_shared<SteadyRepeatClock>();
}

TMuSpeedButton::TMuSpeedButton(QWidget *parent) : QToolButton(parent), m_clock(TMuRepeatClock::steady())
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

TMuSpeedButton::~TMuSpeedButton()
{
    // The pending wake captures this, and the clock may be shared beyond the button, so the wake
    // has to go before the button does.
    m_clock->cancel();
}

void TMuSpeedButton::SetRepeatTime(int value)
{
    if (value >= 1 && value <= 10000)
        FRepeatTime = value;
}

// With Repeat on, the base button's release still emits clicked; this check keeps that from adding
// a click after the repeats.
void TMuSpeedButton::Click()
{
    if (!Repeat && OnClick)
        OnClick(this);
}

void TMuSpeedButton::SetRepeatClock(std::shared_ptr<TMuRepeatClock> clock)
{
    // Drops the wake pending on the old clock, which would otherwise call back into this button
    // later.
    StopRepeat();
    m_clock = clock ? std::move(clock) : TMuRepeatClock::steady();
}

void TMuSpeedButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (Movable && event->button() == Qt::LeftButton && (event->buttons() & Qt::LeftButton)) {
        m_grab = event->position().toPoint();
        return;
    }
    if (Repeat && OnClick) {
        // Any button repeats; the base button takes only the left one, so keep the
        // others here to receive their release.
        event->accept();
        if (!Repeating())
            StartRepeat();
    }
}

void TMuSpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    if (Movable && (event->buttons() & Qt::LeftButton))
        move(pos() + event->position().toPoint() - m_grab);
    QToolButton::mouseMoveEvent(event);
}

void TMuSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    StopRepeat();
    m_grab = QPoint();
    QToolButton::mouseReleaseEvent(event);
}

void TMuSpeedButton::hideEvent(QHideEvent *event)
{
    StopRepeat();
    QToolButton::hideEvent(event);
}

void TMuSpeedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        StopRepeat();
    QToolButton::changeEvent(event);
}

void TMuSpeedButton::StartRepeat()
{
    m_lastFiring = m_clock->now();
    if (!FireClick() || !Repeating())
        return;
    // With RepeatTime 300 this waits 301 ms, so more than the period has passed when the wake
    // checks.
    m_clock->schedule(FRepeatTime + 1, [this] { RepeatWake(); });
}

void TMuSpeedButton::RepeatWake()
{
    if (!Repeating())
        return;
    if (!Repeat || !OnClick) {
        StopRepeat();
        return;
    }
    const int64_t now = m_clock->now();
    const int64_t elapsed = now - m_lastFiring;
    int wait = FRepeatTime + 1;
    if (elapsed > FRepeatTime) {
        m_lastFiring = now;
        // Returns without rescheduling when the handler deleted the button or ended the repeats,
        // for example by hiding or disabling it.
        if (!FireClick() || !Repeating())
            return;
    } else {
        // The wake came early. With RepeatTime 300 and 290 ms elapsed, it waits 11 more and lands
        // 301 ms after the last click.
        wait = static_cast<int>(FRepeatTime + 1 - elapsed);
    }
    m_clock->schedule(wait, [this] { RepeatWake(); });
}

void TMuSpeedButton::StopRepeat()
{
    m_lastFiring = -1;
    m_clock->cancel();
}

bool TMuSpeedButton::FireClick()
{
    QPointer<TMuSpeedButton> self(this);
    auto handler = OnClick; // the handler may reassign OnClick
    handler(this);
    // The QPointer turns null when the handler deleted the button, which tells callers not to
    // touch members.
    return !self.isNull();
}
