#pragma once

// Between work that runs on another thread (reading a document, extracting a member,
// converting a book) and the window that waits for it: how far the work is, and the
// request to stop, which the work checks between its blocks.

#include <atomic>
#include <cstdint>

struct TMuWorkControl {
    std::atomic<bool> Cancel{false};
    // Bytes done of Total; Total 0 while unknown.
    std::atomic<int64_t> Done{0};
    std::atomic<int64_t> Total{0};
    // Which step of the work runs, numbered by the work's owner; 0 before the first.
    std::atomic<int> Step{0};

    bool Cancelled() const { return Cancel.load(std::memory_order_relaxed); }
    // Starts a new step of known size: the progress counts from 0 again.
    void BeginStep(int64_t total)
    {
        Done.store(0, std::memory_order_relaxed);
        Total.store(total, std::memory_order_relaxed);
    }
};
