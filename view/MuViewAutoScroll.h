#pragma once

// TMuViewAutoScroll: the auto scroll of a text view. While a run lasts, a timer of its
// own (core/MuThreadTimer.h) ticks on the view's thread at the set interval, and every
// tick moves the page one step of the set kind: a pixel of the row band (the page is
// drawn higher until a whole row has passed, then it moves down a row), a row or a
// page. The end of the text ends the run. It keeps the run's settings; the view moves
// its page and tells its listeners through TMuAutoScrollHost.

#include "core/MuThreadTimer.h"
#include "view/MuViewTypes.h"

#include <QThread>

#include <memory>

class TMuViewScroll;

// What an auto scroll needs of its view. Every call comes on the view's thread.
class TMuAutoScrollHost {
public:
    // One step of the page (scLineDown, scPageDown) that leaves the run going; false at
    // the end of the text.
    virtual bool autoScrollStep(int code) = 0;
    // The page down one row; false when the last rows are in view.
    virtual bool autoScrollRow() = 0;
    // Draws the page where it stands, the pixel counter higher.
    virtual void autoScrollPaint() = 0;
    // The height of a row with its gap: the pixels of one row step.
    virtual int autoScrollRowBand() const = 0;
    // A run started (on) or ended: the view tells its listeners.
    virtual void autoScrollSwitched(bool on) = 0;
    // False while the view goes: ticks do nothing then.
    virtual bool autoScrollAlive() const = 0;

protected:
    ~TMuAutoScrollHost() = default;
};

class TMuViewAutoScroll {
public:
    // scroll: the view's scroll rules, which keep the pixel counter.
    TMuViewAutoScroll(TMuAutoScrollHost &host, TMuViewScroll &scroll);
    ~TMuViewAutoScroll();
    TMuViewAutoScroll(const TMuViewAutoScroll &) = delete;
    TMuViewAutoScroll &operator=(const TMuViewAutoScroll &) = delete;

    bool running() const { return m_running; }
    // Starts or ends a run: the host hears of it, the timer follows, and an end draws the
    // page at its row again. A host that throws leaves the state stored.
    void setRunning(bool on);
    void stop()
    {
        if (m_running)
            setRunning(false);
    }
    // Ends a run without telling anyone (the document goes).
    void halt();

    // While on, a draw of the page that asks for it ends a run (the view's Draw).
    bool stopsOnDraw() const { return m_stopsOnDraw; }
    void setStopsOnDraw(bool on) { m_stopsOnDraw = on; }
    // The setters return whether the value changed.
    int interval() const { return m_interval; }
    bool setInterval(int ms);
    TAutoScrollType type() const { return m_type; }
    bool setType(TAutoScrollType type);
    // The timer thread's priority; unchanged without a timer.
    QThread::Priority priority() const { return m_priority; }
    bool setPriority(QThread::Priority priority);

    // Makes the timer anew on the clock (null: the real one; tests drive it with their
    // own); a run ends first.
    void setClock(std::shared_ptr<TMuTimerClock> clock);
    TMuThreadTimer *timer() const { return m_timer.get(); }
    // One tick of the timer.
    void tick();

private:
    void makeTimer(std::shared_ptr<TMuTimerClock> clock);
    // The timer follows the interval and the run.
    void refresh();

    TMuAutoScrollHost &m_host;
    TMuViewScroll &m_scroll;
    std::unique_ptr<TMuThreadTimer> m_timer;
    bool m_running = false;
    bool m_stopsOnDraw = false;
    int m_interval = 50;
    TAutoScrollType m_type = smPixel;
    QThread::Priority m_priority = QThread::NormalPriority;
};
