#pragma once

#include <QPoint>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>

// Time for a held button's repeated clicks: a steady clock and one pending wake-up.
// Tests hand a button a clock of their own to drive the repeats without waiting.
class TMuRepeatClock {
public:
    virtual ~TMuRepeatClock() = default;

    // Milliseconds since an arbitrary, fixed start.
    virtual int64_t now() = 0;

    // Calls wake once, on the main thread, after about ms milliseconds; replaces a
    // wake-up still pending.
    virtual void schedule(int ms, std::function<void()> wake) = 0;

    // Drops the pending wake-up, if any.
    virtual void cancel() = 0;

    // The steady clock with a precise single-shot timer of the event loop.
    static std::shared_ptr<TMuRepeatClock> steady();
};

// A speed button that can repeat its click while a mouse button is held on it and
// that the user can drag around its parent.
//
// With Repeat on (and OnClick assigned), a press of any mouse button fires OnClick at
// once and again each time more than RepeatTime milliseconds have passed since the
// previous click, until the release, which fires nothing further. The repeats are
// wake-ups of the button's clock; no event loop runs inside the press. With Repeat
// off the button clicks on release like any button.
//
// With Movable on, the left button drags the button by the mouse's travel instead of
// starting the repeats. The button never takes the keyboard focus.
class TMuSpeedButton : public QToolButton {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject *sender)>;

    explicit TMuSpeedButton(QWidget *parent = nullptr);
    ~TMuSpeedButton() override;

    bool Movable = false;
    bool Repeat = false;

    // Repeat period in milliseconds, 300 at first.
    int RepeatTime() const { return FRepeatTime; }
    // Takes values from 1 to 10,000; any other value leaves the period as it was.
    void SetRepeatTime(int value);

    // Fires OnClick when Repeat is off; with Repeat on the clicks come from the press.
    virtual void Click();

    // True from a repeating press to its release.
    bool Repeating() const { return m_lastFiring >= 0; }

    // The clock of the repeats; null gives the steady clock back.
    void SetRepeatClock(std::shared_ptr<TMuRepeatClock> clock);

    NotifyEvent OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A button hidden or disabled while held never sees its release: the repeats end.
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void StartRepeat();
    void RepeatWake();
    void StopRepeat();
    // Fires OnClick; false when the handler deleted the button.
    bool FireClick();

    int FRepeatTime = 300;
    QPoint m_grab;
    int64_t m_lastFiring = -1; // clock time of the last repeated click; -1 while not repeating
    std::shared_ptr<TMuRepeatClock> m_clock;
};
