#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TMuThreadTimer;

// Time source and waiting of a timer's worker: milliseconds of a steady clock.
// Tests hand a timer a clock of their own to drive its schedule.
class TMuTimerClock {
public:
    virtual ~TMuTimerClock() = default;

    // Milliseconds since an arbitrary, fixed start.
    virtual int64_t now() = 0;

    // Blocks on cv (lock held on entry and on return) until ready() is true or,
    // when deadline is not negative, until now() reaches deadline.
    virtual void wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int64_t deadline,
                      const std::function<bool()> &ready) = 0;

    // The process-wide steady clock.
    static std::shared_ptr<TMuTimerClock> steady();
};

// The tick handler of a timer. Assigning and testing it are safe while the worker
// runs; the worker checks it between ticks.
class TMuTimerEvent {
public:
    using Handler = std::function<void(QObject *sender)>;

    TMuTimerEvent &operator=(Handler handler);
    explicit operator bool() const;
    Handler get() const;

private:
    mutable std::mutex m_mutex;
    Handler m_handler;
};

// The worker thread of a TMuThreadTimer: waits its interval on an auto-reset
// event that the timer signals to cut a wait short, and delivers the ticks.
class TMuTimerThreadBas : public QThread {
public:
    TMuTimerThreadBas(TMuThreadTimer *timer, std::shared_ptr<TMuTimerClock> clock);

    int Interval() const { return m_interval.load(); }

protected:
    void run() override { Execute(); }

private:
    friend class TMuThreadTimer;

    void Execute();
    void ExecuteOnce();
    void ExecutePeriodic();
    bool Terminated() const { return m_terminated.load(); }
    bool Running() const { return m_running.load(); }
    bool HasHandler() const;

    // Waits on the event for at most ms milliseconds; the event is consumed.
    void WaitEvent(int64_t ms);
    // Holds the worker while its timer is paused; true unless terminated.
    bool PauseWhileStopped(std::unique_lock<std::mutex> &lock);
    void DeliverTick();
    void DeliverTickOnMainThread();

    // Called by the timer (main thread).
    void Signal(bool run);
    void Stop();
    void Terminate();

    TMuThreadTimer *FTimer;
    std::shared_ptr<TMuTimerClock> m_clock;
    std::atomic<int> m_interval{1000};

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_terminated{false};
    uint64_t m_ticksPosted = 0;
    uint64_t m_ticksDone = 0;
};

// A timer whose ticks come from its own worker thread and, with SyncExec set,
// are delivered on the thread the timer lives on (the main thread) through its
// event loop while the worker waits for them.
//
// Periodic schedule: a tick when enabled, a second one at once (enabling signals
// the worker), then one every Interval from the first, without drift; a late tick
// restarts the schedule from the moment it was due. A one-shot timer ticks once,
// as soon as its worker runs after the first enabling, and never again.
//
// Set the properties and OnTimer first, then Enabled; change Interval and
// Enabled from the main thread only. Setting Enabled false inside the handler and
// destroying the timer with a tick still queued are safe.
class TMuThreadTimer : public QObject {
    Q_OBJECT

public:
    explicit TMuThreadTimer(QObject *owner = nullptr, std::shared_ptr<TMuTimerClock> clock = nullptr);
    ~TMuThreadTimer() override;

    std::atomic<bool> SyncExec{true};   // ticks on the main thread; false: on the worker
    std::atomic<bool> OneExec{false};   // a single tick
    std::atomic<bool> AllowZero{false}; // intervals of 0 and below are kept as given
    TMuTimerEvent OnTimer;

    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool value);

    int GetInterval() const;
    void SetInterval(int value);

    QThread::Priority GetThreadPriority() const;
    void SetThreadPriority(QThread::Priority priority);

    // Runs the handler with the timer as sender while enabled and not being
    // destroyed; whatever the handler throws is dropped.
    void DoTimer();

    // The worker, for watching it (started, finished).
    const TMuTimerThreadBas *Worker() const { return FThread.get(); }

private:
    friend class TMuTimerThreadBas;

    std::atomic<bool> FEnabled{false};
    std::atomic<bool> m_destroying{false};
    bool m_started = false;
    QThread::Priority m_priority = QThread::NormalPriority;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<TMuTimerThreadBas> FThread;
};
