/*
 * Drives TMuThreadTimer through a FakeClock, so every tick time in these tests is exact and
 * repeatable. The fixture hands the clock to the timer, and the timer's worker thread blocks in
 * FakeClock::wait. That wait re-checks its ready predicate every real millisecond and treats a
 * deadline as reached only once the test has moved the clock there. settle() pumps the main event
 * loop, where synchronous ticks are delivered, until blockedUntil() reports the worker stuck;
 * runUntil() then steps the clock from one reported deadline to the next so that no tick is
 * skipped. The two steady tests at the end build timers without a clock and run on real time.
 */
#include "core/MuThreadTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A clock that stands still until the test moves it. It also tells when the
// worker is blocked in a wait that only the test can end, and until when.
class FakeClock final : public TMuTimerClock {
public:
    // Read by the worker and the test thread at once, hence the atomic.
    int64_t now() override { return m_now.load(); }
    void set(int64_t ms) { m_now = ms; }
    // Handlers call this to stand for time spent on their own work.
    void advance(int64_t ms) { m_now += ms; }

    // Takes the place of the timer's blocking wait. The real condition variable still wakes it on
    // notify; the 1 ms timed waits only re-check ready() and the fake deadline, and a negative
    // deadline waits for ready() alone. The waiter stays registered for the whole wait and is
    // removed under m_registry before returning, so blockedUntil() never reads a Waiter whose
    // stack frame is gone.
    void wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int64_t deadline,
              const std::function<bool()> &ready) override
    {
        Waiter waiter{lock.mutex(), &ready, deadline};
        {
            std::lock_guard guard(m_registry);
            m_waiters.push_back(&waiter);
        }
        while (!ready() && !(deadline >= 0 && now() >= deadline))
            cv.wait_for(lock, 1ms);
        std::lock_guard guard(m_registry);
        m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &waiter));
    }

    // The deadline of the wait the worker is stuck in (-1: no deadline), or none
    // while it is busy or about to wake.
    std::optional<int64_t> blockedUntil()
    {
        std::lock_guard guard(m_registry);
        // Zero waiters means the worker is running. This fake expects a single worker, so any
        // other count is read as not at rest.
        if (m_waiters.size() != 1)
            return std::nullopt;
        Waiter *waiter = m_waiters.front();
        // While the wait sleeps in cv.wait_for, the worker's mutex is free; if the lock fails, the
        // worker holds it and is busy. Holding the mutex here also lets ready() be evaluated
        // against state the worker cannot change meanwhile.
        if (!waiter->mutex->try_lock())
            return std::nullopt;
        // Same condition as the wait loop: stuck only while not ready and before the fake
        // deadline, so a worker about to wake reports none.
        const bool stuck = !(*waiter->ready)() && !(waiter->deadline >= 0 && now() >= waiter->deadline);
        waiter->mutex->unlock();
        return stuck ? std::optional<int64_t>(waiter->deadline) : std::nullopt;
    }

private:
    // Points into the arguments of one wait() call and is valid only while that call is
    // registered.
    struct Waiter {
        std::mutex *mutex;
        const std::function<bool()> *ready;
        int64_t deadline;
    };
    std::atomic<int64_t> m_now{0};
    std::mutex m_registry;
    std::vector<Waiter *> m_waiters;
};

// Runs the event loop until cond() holds; fails after a generous safety limit.
bool pumpUntil(const std::function<bool()> &cond)
{
    // Real time, not the fake clock: 20 s bounds a hang and does not time the timer.
    QDeadlineTimer limit(20s);
    while (!limit.hasExpired()) {
        // Queued ticks run here, on the main thread, when SyncExec is set.
        QCoreApplication::processEvents();
        if (cond())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

struct TimerFixture : ::testing::Test {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // The timer gets the fake clock; the fixture keeps its own reference so it can move time.
    std::unique_ptr<TMuThreadTimer> timer = std::make_unique<TMuThreadTimer>(nullptr, clock);
    std::vector<int64_t> ticks;

    void countTicks()
    {
        // Each tick records the fake time it ran at, after checking that it came from this timer
        // on the main thread.
        timer->OnTimer = [this](QObject *sender) {
            EXPECT_EQ(sender, timer.get());
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ticks.push_back(clock->now());
        };
    }

    // Delivers what is due and returns the deadline the worker then waits for.
    int64_t settle()
    {
        std::optional<int64_t> deadline;
        // A deadline of -1 means the worker waits with no deadline, which these tests read as
        // paused. The same -1 is returned if the 20 s limit passes.
        EXPECT_TRUE(pumpUntil([&] { return (deadline = clock->blockedUntil()).has_value(); }))
            << "the worker never came to rest";
        return deadline.value_or(-1);
    }

    // Moves the clock to t, letting the worker run through every deadline on the way.
    void runUntil(int64_t t)
    {
        // Stepping to each deadline in turn, instead of jumping straight to t, gives every due
        // tick its own time. For runUntil(450) at interval 100, after two ticks at 0, the
        // deadlines 200, 300 and 400 are visited; 500 is past 450, so the clock ends at 450.
        for (int64_t deadline = settle(); deadline >= 0 && deadline <= t; deadline = settle())
            clock->set(deadline);
        clock->set(t);
        // The final settle lets a tick due exactly at t be delivered before the caller checks.
        settle();
    }
};

using MuThreadTimer = TimerFixture;

TEST_F(MuThreadTimer, StartsWithTheDocumentedProperties)
{
    EXPECT_TRUE(timer->SyncExec);
    EXPECT_FALSE(timer->OneExec);
    EXPECT_FALSE(timer->AllowZero);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->GetInterval(), 1000);
    EXPECT_EQ(timer->GetThreadPriority(), QThread::NormalPriority);
    EXPECT_FALSE(timer->Worker()->isRunning());
}

TEST_F(MuThreadTimer, IntervalsOfZeroAndBelow)
{
    // Without AllowZero, an interval of 0 or below becomes 1.
    timer->SetInterval(0);
    EXPECT_EQ(timer->GetInterval(), 1);
    timer->SetInterval(-7);
    EXPECT_EQ(timer->GetInterval(), 1);

    timer->AllowZero = true;
    timer->SetInterval(-5);
    EXPECT_EQ(timer->GetInterval(), -5);
    countTicks();
    timer->SetEnabled(true);
    EXPECT_TRUE(timer->Enabled());
    // With AllowZero a non-positive interval is kept; enabling then reports true yet starts no
    // worker.
    EXPECT_FALSE(timer->Worker()->isRunning());
}

TEST_F(MuThreadTimer, PeriodicScheduleAndResumeAfterPause)
{
    countTicks();
    timer->SetInterval(100);
    timer->SetEnabled(true);
    runUntil(450);
    // Enabling at 0 gives two ticks at 0, then 200, 300 and 400 on the 100 ms grid; 500 lies past
    // 450.
    EXPECT_EQ(ticks, (std::vector<int64_t>{0, 0, 200, 300, 400}));

    timer->SetEnabled(false);
    runUntil(5450);
    // Five seconds of disabled time deliver nothing.
    EXPECT_EQ(ticks.size(), 5u);

    ticks.clear();
    timer->SetEnabled(true);
    runUntil(5760);
    // The schedule restarts from the moment of re-enabling, 5450, instead of continuing the old
    // grid.
    EXPECT_EQ(ticks, (std::vector<int64_t>{5450, 5450, 5550, 5650, 5750}));
}

TEST_F(MuThreadTimer, LateTicksFollowBackToBackAndRestartTheSchedule)
{
    timer->SetInterval(100);
    timer->OnTimer = [this](QObject *) {
        ticks.push_back(clock->now());
        clock->advance(250); // the handler's own work
        if (ticks.size() == 5)
            timer->SetEnabled(false);
    };
    timer->SetEnabled(true);
    // Each handler call moves the clock 250, past the next 100 ms deadline. Each tick is therefore
    // already late and follows at once, timed from where the last one ended: 0, 250, 500, 750,
    // 1000. The fifth tick disables the timer, leaving the worker waiting with no deadline.
    EXPECT_EQ(settle(), -1);
    EXPECT_EQ(ticks, (std::vector<int64_t>{0, 250, 500, 750, 1000}));
}

TEST_F(MuThreadTimer, LongIntervalWaitsInSlicesWithoutDrift)
{
    countTicks();
    timer->SetInterval(1000);
    timer->SetEnabled(true);
    runUntil(3500);
    // The enabling signal shortens only the first slice of the first wait.
    EXPECT_EQ(ticks, (std::vector<int64_t>{0, 990, 2000, 3000}));
}

TEST_F(MuThreadTimer, EnablingTwiceNeitherSignalsNorPauses)
{
    countTicks();
    timer->SetInterval(100);
    timer->SetEnabled(true);
    EXPECT_EQ(settle(), 200);
    EXPECT_EQ(ticks.size(), 2u);
    // A second enable while running leaves the deadline at 200 and adds no tick.
    timer->SetEnabled(true);
    EXPECT_EQ(settle(), 200);
    EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(MuThreadTimer, OneShotTicksOnceAtOnce)
{
    countTicks();
    timer->OneExec = true;
    timer->SetInterval(10);
    timer->SetEnabled(true);
    // A one-shot worker ends on its own after its single tick at 0, without the clock ever being
    // moved.
    ASSERT_TRUE(pumpUntil([&] { return timer->Worker()->isFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, (std::vector<int64_t>{0}));

    // Re-enabling a finished one-shot timer starts nothing: the worker stays finished and no tick
    // is added.
    timer->SetEnabled(false);
    timer->SetEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timer->Worker()->isFinished());
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(MuThreadTimer, DisablingInsideTheTickPausesAndEnablingResumes)
{
    timer->SetInterval(100);
    timer->OnTimer = [this](QObject *) {
        ticks.push_back(clock->now());
        if (ticks.size() == 3)
            timer->SetEnabled(false);
    };
    timer->SetEnabled(true);
    runUntil(1000);
    // Disabling from inside the third tick stops the run at 0, 0, 200 even though the clock goes
    // on to 1000.
    EXPECT_EQ(ticks, (std::vector<int64_t>{0, 0, 200}));
    EXPECT_EQ(settle(), -1);
    timer->SetEnabled(true);
    // Resumed at 1000, the same pattern follows: ticks at 1000, 1000 and 1100, six in all.
    runUntil(1150);
    EXPECT_EQ(ticks.size(), 6u);
}

TEST_F(MuThreadTimer, HandlerExceptionsAreDropped)
{
    timer->SetInterval(100);
    timer->OnTimer = [this](QObject *) {
        ticks.push_back(clock->now());
        throw std::runtime_error("handler failed");
    };
    timer->SetEnabled(true);
    runUntil(300);
    // Four ticks (0, 0, 200, 300) arrive although every handler call throws, so the exceptions do
    // not stop the schedule.
    EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(MuThreadTimer, WithoutSyncTicksRunOnTheWorker)
{
    std::atomic<int> count{0};
    std::atomic<bool> onMain{false};
    timer->SyncExec = false;
    timer->SetInterval(100);
    timer->OnTimer = [&](QObject *) {
        ++count;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onMain = true;
    };
    timer->SetEnabled(true);
    runUntil(300);
    // Same count as the synchronous case, but no call ever lands on the main thread.
    EXPECT_EQ(count.load(), 4);
    EXPECT_FALSE(onMain);
}

TEST_F(MuThreadTimer, RemovingTheHandlerEndsThePeriodicWorker)
{
    countTicks();
    timer->SetInterval(100);
    timer->SetEnabled(true);
    EXPECT_EQ(settle(), 200);
    // OnTimer is cleared while the worker waits for 200; when that deadline comes, the worker ends
    // instead of ticking.
    timer->OnTimer = nullptr;
    clock->set(200);
    ASSERT_TRUE(pumpUntil([&] { return timer->Worker()->isFinished(); }));
    EXPECT_EQ(ticks.size(), 2u);
}

// Holds back the calls queued on an object, as an event loop that has not come to them
// yet would: each one is counted and never run.
class HeldCalls final : public QObject {
public:
    std::atomic<int> held{0};

protected:
    // Swallowing QEvent::MetaCall keeps queued invocations on the watched object from running,
    // while all other events pass through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        ++held;
        return true;
    }
};

TEST_F(MuThreadTimer, DestroyedWithATickQueued)
{
    countTicks();
    timer->SetInterval(100);
    timer->SetEnabled(true);
    ASSERT_EQ(settle(), 200);
    ASSERT_EQ(ticks, (std::vector<int64_t>{0, 0}));

    // The next tick falls due and is posted; the worker waits for it to be run.
    HeldCalls queue;
    // Installed on the timer, the filter catches the tick the worker posts at 250.
    timer->installEventFilter(&queue);
    clock->set(250);
    ASSERT_TRUE(pumpUntil([&] { return queue.held == 1; })) << "no tick was posted";
    const QThread *worker = timer->Worker();
    ASSERT_TRUE(worker->isRunning());
    std::atomic<bool> workerEnded{false};
    // With DirectConnection the slot runs in the thread that emits finished, not in the main loop.
    // The flag is therefore set without any event processing, which is why it is atomic.
    QObject::connect(worker, &QThread::finished, worker, [&] { workerEnded = true; }, Qt::DirectConnection);

    // The reset must end the worker before it returns, since the next line checks with no event
    // processing in between.
    timer.reset();
    EXPECT_TRUE(workerEnded) << "the worker waiting for its tick ends with the timer";
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, (std::vector<int64_t>{0, 0})) << "the queued tick never runs";
}

TEST_F(MuThreadTimer, DestroyedByItsOwnHandler)
{
    int count = 0;
    timer->SetInterval(100);
    timer->OnTimer = [&](QObject *) {
        ++count;
        // The handler destroys the very timer that is calling it; the test expects that single
        // tick and nothing after it.
        timer.reset();
    };
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return timer == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(count, 1);
}

TEST_F(MuThreadTimer, DestroyedWhilePausedOrNeverStarted)
{
    countTicks();
    timer->SetInterval(100);
    timer->SetEnabled(true);
    settle();
    timer->SetEnabled(false);
    clock->set(200);
    // The paused worker waits with no deadline even at 200, and the timer is destroyed in that
    // state.
    EXPECT_EQ(settle(), -1);
    timer.reset();

    // Built without a clock and never enabled, so it is destroyed at scope end with no worker ever
    // started.
    TMuThreadTimer idle;
    idle.SetInterval(5);
}

// The owner's destruction takes the timer and its worker with it while it ticks: the
// worker has ended by the time the owner is gone, and nothing ticks afterwards.
TEST_F(MuThreadTimer, OwnerDestroysTheTimer)
{
    auto owner = std::make_unique<QObject>();
    // QPointer turns null when the parent deletes the timer, which lets the test see the
    // destruction.
    QPointer<TMuThreadTimer> owned = new TMuThreadTimer(owner.get(), clock);
    int count = 0;
    owned->OnTimer = [&](QObject *) { ++count; };
    owned->SetInterval(50);
    owned->SetEnabled(true);
    // Waits for two ticks at 0 and for the worker to rest waiting for 100; the optional compares
    // with 100 directly.
    ASSERT_TRUE(pumpUntil([&] { return count == 2 && clock->blockedUntil() == 100; }));
    std::atomic<bool> workerEnded{false};
    QObject::connect(owned->Worker(), &QThread::finished, owned->Worker(), [&] { workerEnded = true; },
                     Qt::DirectConnection);

    clock->set(100); // a tick falls due as the owner goes
    // Deleting the owner deletes its child timer inside the owner's destructor.
    owner.reset();
    EXPECT_TRUE(owned.isNull());
    EXPECT_TRUE(workerEnded);
    // Moving far past any later deadline checks that nothing is left to tick.
    clock->set(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(count, 2) << "no tick after the timer is gone";
}

TEST(MuThreadTimerSteady, OneShotTicksOnTheMainThread)
{
    // Built without a clock, so this test waits real milliseconds.
    TMuThreadTimer timer;
    int count = 0;
    timer.OneExec = true;
    timer.SetInterval(10);
    timer.SetThreadPriority(QThread::LowPriority);
    timer.OnTimer = [&](QObject *) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++count;
        // Disabling a one-shot timer from its own tick still lets the worker finish.
        timer.SetEnabled(false);
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return count == 1 && timer.Worker()->isFinished(); }));
    EXPECT_EQ(timer.GetThreadPriority(), QThread::LowPriority);
}

TEST(MuThreadTimerSteady, PeriodicKeepsTicking)
{
    TMuThreadTimer timer;
    int count = 0;
    timer.SetInterval(5);
    timer.OnTimer = [&](QObject *) { ++count; };
    timer.SetEnabled(true);
    // The priority is changed after enabling, while the worker runs.
    timer.SetThreadPriority(QThread::HighPriority);
    EXPECT_TRUE(pumpUntil([&] { return count >= 5; }));
    timer.SetEnabled(false);
}

} // namespace
