/*
 * Drives the auto scroll. The constructor makes a thread timer whose callback calls tick at the
 * set interval, and tick moves the page by the set kind through the host and the scroll's pixel
 * counter. refresh keeps the timer's interval and enabled state in step with m_interval and
 * m_running, so each setter that changes either one calls it. setRunning tells the host,
 * refreshes, and on an end resets the counter and repaints; halt ends a run without the host.
 * setClock ends a run before it replaces the timer.
 */
#include "view/MuViewAutoScroll.h"

#include "view/MuViewScroll.h"

#include <utility>

TMuViewAutoScroll::TMuViewAutoScroll(TMuAutoScrollHost &host, TMuViewScroll &scroll)
    : m_host(host), m_scroll(scroll)
{
    makeTimer(nullptr);
}

TMuViewAutoScroll::~TMuViewAutoScroll()
{
    // OnTimer captures this, so it is cleared and the timer disabled before the members go.
    if (m_timer) {
        m_timer->OnTimer = nullptr;
        m_timer->SetEnabled(false);
    }
}

void TMuViewAutoScroll::makeTimer(std::shared_ptr<TMuTimerClock> clock)
{
    // Each new timer gets the kept interval and priority, so a timer made anew by setClock keeps
    // the run's settings.
    m_timer = std::make_unique<TMuThreadTimer>(nullptr, std::move(clock));
    m_timer->SetInterval(m_interval);
    m_timer->SetThreadPriority(m_priority);
    m_timer->OnTimer = [this](QObject *) { tick(); };
}

void TMuViewAutoScroll::setClock(std::shared_ptr<TMuTimerClock> clock)
{
    // The run ends while the old timer still exists, so the host hears of it and the page is
    // redrawn before the timer is replaced.
    stop();
    m_timer.reset();
    makeTimer(std::move(clock));
}

void TMuViewAutoScroll::refresh()
{
    if (!m_timer)
        return;
    m_timer->SetInterval(m_interval);
    // The timer is enabled exactly while a run lasts; without a timer the settings are only
    // stored.
    m_timer->SetEnabled(m_running);
}

void TMuViewAutoScroll::setRunning(bool on)
{
    if (m_running == on)
        return;
    try {
        // m_running is stored first, so a throwing handler leaves the new state, and the refresh
        // and repaint after the throw are skipped.
        m_running = on;
        m_host.autoScrollSwitched(on);
        refresh();
        if (!on) {
            // An end drops the partial pixel offset, so the page is drawn back at its row.
            m_scroll.SetPixelCounter(0);
            m_host.autoScrollPaint();
        }
    } catch (...) {
        // A failing handler leaves the stored state.
    }
}

void TMuViewAutoScroll::halt()
{
    m_running = false;
    if (m_timer)
        m_timer->SetEnabled(false);
    m_scroll.SetPixelCounter(0);
}

bool TMuViewAutoScroll::setInterval(int ms)
{
    if (m_interval == ms)
        return false;
    m_interval = ms;
    refresh();
    return true;
}

bool TMuViewAutoScroll::setType(TAutoScrollType type)
{
    if (m_type == type)
        return false;
    m_type = type;
    // A new kind starts with no pixel offset.
    m_scroll.SetPixelCounter(0);
    refresh();
    return true;
}

bool TMuViewAutoScroll::setPriority(QThread::Priority priority)
{
    // Without a timer nothing is stored, so priority() keeps its old value.
    if (!m_timer || m_priority == priority)
        return false;
    m_priority = priority;
    m_timer->SetThreadPriority(priority);
    return true;
}

void TMuViewAutoScroll::tick()
{
    // A tick after the timer was disabled, or while the view goes, does nothing.
    if (!m_timer || !m_timer->Enabled() || !m_host.autoScrollAlive())
        return;
    switch (m_type) {
    case smPixel:
        // PixelTick moves the counter within the row band. While it asks for Paint, the page is
        // drawn higher; otherwise a whole row has passed and the page moves down a row, and the
        // run ends when it cannot.
        if (m_scroll.PixelTick(m_host.autoScrollRowBand()) == TMuViewScroll::PixelStep::Paint)
            m_host.autoScrollPaint();
        else if (!m_host.autoScrollRow())
            setRunning(false); // the last rows are in view
        break;
    case smLine:
        // Row and page steps leave no pixel offset. A failed step means the end of the text.
        m_scroll.SetPixelCounter(0);
        if (!m_host.autoScrollStep(scLineDown))
            setRunning(false);
        break;
    case smPage:
        m_scroll.SetPixelCounter(0);
        if (!m_host.autoScrollStep(scPageDown))
            setRunning(false);
        break;
    }
}
