/*
 * Runs a timer's ticks from its own worker thread. The worker measures time and waits through a
 * TMuTimerClock. The timer and its worker share one mutex and condition variable, which guard the
 * signalled, running and terminated flags. The timer drives them through Signal, Stop and
 * Terminate on the main thread. The worker's loop checks those flags around each wait and each
 * tick. With SyncExec, each tick is posted to the timer's event loop, and the worker blocks until
 * that tick is done or the worker is terminated.
 */
#include "core/MuThreadTimer.h"

#include <chrono>

namespace {

// A long wait is cut into slices so that disabling or dropping the handler ends it.
constexpr int64_t kLongWait = 500;
// For example, a wait of 1200 ms becomes up to 120 waits of 10 ms, and the conditions are checked
// before each one.
constexpr int64_t kSlice = 10;

class SteadyClock final : public TMuTimerClock {
public:
    int64_t now() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int64_t deadline,
              const std::function<bool()> &ready) override
    {
        if (deadline < 0) {
            cv.wait(lock, ready);
            return;
        }
        // now() counts milliseconds since the steady clock's epoch, so a deadline built from now()
        // converts straight back to a time point on that clock.
        const std::chrono::steady_clock::time_point until{std::chrono::milliseconds(deadline)};
        cv.wait_until(lock, until, ready);
    }
};

} // namespace

std::shared_ptr<TMuTimerClock> TMuTimerClock::steady()
{
    // A function-local static is built once, and that is thread-safe, so every timer without its
    // own clock shares this instance.
    static const std::shared_ptr<TMuTimerClock> clock = std::make_shared<SteadyClock>();
    return clock;
}

TMuTimerEvent &TMuTimerEvent::operator=(Handler handler)
{
    std::lock_guard guard(m_mutex);
    m_handler = std::move(handler);
    return *this;
}

TMuTimerEvent::operator bool() const
{
    std::lock_guard guard(m_mutex);
    return static_cast<bool>(m_handler);
}

TMuTimerEvent::Handler TMuTimerEvent::get() const
{
    std::lock_guard guard(m_mutex);
    return m_handler;
}

// ---------------------------------------------------------------------------

TMuTimerThreadBas::TMuTimerThreadBas(TMuThreadTimer *timer, std::shared_ptr<TMuTimerClock> clock)
    : FTimer(timer), m_clock(std::move(clock))
{
}

bool TMuTimerThreadBas::HasHandler() const
{
    return static_cast<bool>(FTimer->OnTimer);
}

void TMuTimerThreadBas::Execute()
{
    if (!FTimer)
        return;
    if (FTimer->OneExec)
        ExecuteOnce();
    else
        ExecutePeriodic();
}

void TMuTimerThreadBas::ExecuteOnce()
{
    if (Terminated())
        return;
    // Enabling has signalled the event, so this wait ends at once.
    if (Interval() > 0)
        WaitEvent(Interval());
    if (Terminated())
        return;
    DeliverTick();
}

void TMuTimerThreadBas::ExecutePeriodic()
{
    // due is when the last tick was due, and each round adds one interval to it. With interval 100
    // and a 30 ms tick, now is 30, so the worker waits 70 ms and due becomes 100. With a 150 ms
    // tick, wait is -50, so the next tick comes at once.
    int64_t due = m_clock->now();
    while (!Terminated()) {
        {
            std::unique_lock lock(m_mutex);
            if (!PauseWhileStopped(lock))
                break;
        }
        if (!HasHandler())
            break;
        DeliverTick();
        if (Terminated() || FTimer->OneExec || !HasHandler())
            break;
        // The pause at the top of the loop holds the worker until it is enabled again.
        if (!Running())
            continue;

        const int interval = Interval();
        const int64_t now = m_clock->now();
        const int64_t wait = interval + due - now;
        if (wait <= 0) {
            // Late: tick again at once and count the schedule from now.
            due = now;
            continue;
        }
        if (wait <= kLongWait) {
            WaitEvent(wait);
        } else {
            for (int64_t waited = 0; waited < wait; waited += kSlice) {
                if (Terminated() || !Running() || !HasHandler())
                    break;
                WaitEvent(kSlice);
            }
        }
        due += interval;
    }
}

void TMuTimerThreadBas::WaitEvent(int64_t ms)
{
    std::unique_lock lock(m_mutex);
    const int64_t deadline = m_clock->now() + ms;
    // The event is auto-reset: a wake consumes it, whether it came from a signal or the deadline.
    m_clock->wait(lock, m_cv, deadline, [this] { return m_signalled || Terminated(); });
    m_signalled = false;
    PauseWhileStopped(lock);
}

bool TMuTimerThreadBas::PauseWhileStopped(std::unique_lock<std::mutex> &lock)
{
    if (!Running() && !Terminated()) {
        m_clock->wait(lock, m_cv, -1, [this] { return Running() || Terminated(); });
        // The enabling that ended the pause signalled the event to end the wait
        // the worker was paused in; it must not also cut the next wait short.
        m_signalled = false;
    }
    return !Terminated();
}

void TMuTimerThreadBas::DeliverTick()
{
    if (FTimer->SyncExec)
        DeliverTickOnMainThread();
    else
        FTimer->DoTimer();
}

void TMuTimerThreadBas::DeliverTickOnMainThread()
{
    uint64_t ticket;
    {
        std::lock_guard guard(m_mutex);
        // Each posted tick gets a rising ticket number. The worker waits until the main thread
        // records that ticket as done.
        ticket = ++m_ticksPosted;
    }
    // The call is queued on the timer, so it is dropped when the timer is
    // destroyed first; the handler itself may destroy the timer and this worker.
    const std::weak_ptr<int> alive = FTimer->m_alive;
    QMetaObject::invokeMethod(
        FTimer,
        [this, ticket, alive] {
            FTimer->DoTimer();
            // If the handler destroyed the timer, this worker is gone too, so no member may be
            // touched.
            if (alive.expired())
                return;
            std::lock_guard guard(m_mutex);
            m_ticksDone = ticket;
            m_cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    // Terminated ends this wait because the destructor waits for the worker on the main thread,
    // where the queued call can then never run.
    m_cv.wait(lock, [this, ticket] { return m_ticksDone >= ticket || Terminated(); });
}

void TMuTimerThreadBas::Signal(bool run)
{
    std::lock_guard guard(m_mutex);
    m_signalled = true;
    m_running = run;
    m_cv.notify_all();
}

void TMuTimerThreadBas::Stop()
{
    std::lock_guard guard(m_mutex);
    // No notify: the worker sees the stop after its current wait or slice.
    m_running = false;
}

void TMuTimerThreadBas::Terminate()
{
    std::lock_guard guard(m_mutex);
    m_terminated = true;
    m_signalled = true;
    m_cv.notify_all();
}

// ---------------------------------------------------------------------------

TMuThreadTimer::TMuThreadTimer(QObject *owner, std::shared_ptr<TMuTimerClock> clock)
    : QObject(owner),
      FThread(std::make_unique<TMuTimerThreadBas>(this, clock ? clock : TMuTimerClock::steady()))
{
}

TMuThreadTimer::~TMuThreadTimer()
{
    // The flags are set before the join. Terminate wakes every wait the worker may be blocked in,
    // so the wait for the worker can end.
    m_destroying = true;
    FEnabled = false;
    FThread->Terminate();
    if (m_started)
        FThread->wait();
}

void TMuThreadTimer::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (!value) {
        FThread->Stop();
        return;
    }
    const int interval = FThread->Interval();
    // Here Enabled stays true, but the worker is neither signalled nor started.
    if (interval < 0 || (interval == 0 && !AllowZero))
        return;
    FThread->Signal(true);
    if (!m_started) {
        m_started = true;
        // The thread is started only once; later enablings only signal it.
        FThread->start(m_priority);
    }
}

int TMuThreadTimer::GetInterval() const
{
    return FThread->Interval();
}

void TMuThreadTimer::SetInterval(int value)
{
    // For example, SetInterval(0) without AllowZero stores 1.
    if (value <= 0 && !AllowZero)
        value = 1;
    if (value == FThread->Interval())
        return;
    const bool enabled = FEnabled;
    // Disabling and enabling again signals the worker, so a wait under the old interval ends at
    // once.
    SetEnabled(false);
    FThread->m_interval = value;
    SetEnabled(enabled);
}

QThread::Priority TMuThreadTimer::GetThreadPriority() const
{
    return m_priority;
}

void TMuThreadTimer::SetThreadPriority(QThread::Priority priority)
{
    m_priority = priority;
    if (FThread->isRunning())
        FThread->setPriority(priority);
}

void TMuThreadTimer::DoTimer()
{
    if (!FEnabled || m_destroying)
        return;
    // The handler is copied under its lock, so OnTimer may be reassigned while the tick runs.
    const TMuTimerEvent::Handler handler = OnTimer.get();
    if (!handler)
        return;
    try {
        handler(this);
    } catch (...) {
        // A failing handler must not stop the timer.
    }
}
