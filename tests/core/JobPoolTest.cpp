// The pool every job starts on: a start says whether the job will run, and a job it
// says will run does, also when the system gives no new thread for it.
#include "core/JobPool.h"

#include "tests/support/TestGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(JobPoolTest, AJobNoThreadCanTakeIsRefusedAndDroppedAtOnce)
{
    // Waiting first means no job from an earlier test still holds a thread, so with the pool idle
    // under noThreads the start below has no thread to use.
    ASSERT_TRUE(JobPool::waitForDone(60000));
    const JobPool::ScopedNoThreads noThreads;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> kept = held;
    std::atomic_bool ran{false};
    EXPECT_FALSE(JobPool::start([held = std::move(held), &ran] { ran = true; }));
    // `held` was moved into the job, so an expired weak_ptr shows that start destroyed the refused
    // job and its captures before returning.
    EXPECT_TRUE(kept.expired()) << "the refused job still holds what it was given";
    EXPECT_TRUE(JobPool::waitForDone(60000));
    EXPECT_FALSE(ran);
}

TEST(JobPoolTest, AJobWaitsForABusyThreadWhenNoNewOneCanBeHad)
{
    TestGate gate;
    std::atomic_bool first{false};
    std::atomic_bool second{false};
    // This job blocks on the gate for up to two minutes, keeping one pool thread busy.
    ASSERT_TRUE(JobPool::start([&] {
        gate.pass(2min);
        first = true;
    }));
    {
        const JobPool::ScopedNoThreads noThreads;
        // With no new thread allowed, the job is still accepted because a busy thread exists. It
        // cannot have run yet while that thread waits at the gate, and it runs once the gate
        // opens.
        EXPECT_TRUE(JobPool::start([&] { second = true; }));
        EXPECT_FALSE(second);
        gate.open();
        EXPECT_TRUE(JobPool::waitForDone(60000));
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST(JobPoolTest, JobsRunOnThreadsOfTheirOwn)
{
    std::atomic_int ran{0};
    std::atomic_bool onWindowThread{false};
    const std::thread::id here = std::this_thread::get_id();
    // Each of the 20 jobs records whether it ran on the test's own thread; ran equal to 20 after
    // waitForDone shows that every accepted job ran.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(JobPool::start([&] {
            onWindowThread = onWindowThread || std::this_thread::get_id() == here;
            ++ran;
        }));
    EXPECT_TRUE(JobPool::waitForDone(60000));
    EXPECT_EQ(ran, 20);
    EXPECT_FALSE(onWindowThread);
}

} // namespace
