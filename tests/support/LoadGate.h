#pragma once

#include "view/MuTextModel.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds a load at its blocks until the test opens the gate. The load waits on the gate
// itself, with a ceiling, so a test that fails before opening it cannot hang the run.
class TLoadGate {
public:
    // The block hook that holds a load here; it may outlive the gate.
    TMuTextModel::BlockHook hook() const
    {
        return [state = m_state](int64_t) {
            std::unique_lock lock(state->mutex);
            state->reached = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, kCeiling, [&] { return state->open; });
        };
    }
    // Whether a load has come to the gate.
    bool reached() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->reached;
    }
    // Lets every load held here, and every later one, go on.
    void open() const
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

private:
    static constexpr std::chrono::seconds kCeiling{120};
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
