#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A gate a worker waits at until the test opens it, woken the moment it opens; the
// ceiling lets a worker go on should the test end without opening it.
class TestGate {
public:
    void open() { set(true); }
    void close() { set(false); }
    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    // False when the ceiling came first.
    bool pass(std::chrono::milliseconds ceiling) const
    {
        std::unique_lock lock(m_mutex);
        return m_opened.wait_for(lock, ceiling, [this] { return m_open; });
    }

private:
    void set(bool open)
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = open;
        }
        m_opened.notify_all();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_opened;
    bool m_open = false;
};
