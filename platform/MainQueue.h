// The serial queue of the process's main thread, with delayed execution on the monotonic clock.
#pragma once

#include <chrono>
#include <functional>

namespace orv {

using MonotonicClock = std::chrono::steady_clock;

class MainQueue {
public:
    virtual ~MainQueue() = default;

    virtual MonotonicClock::time_point now() const = 0;

    // Runs `task` once on the main thread, never before `deadline`.
    // Safe to call from any thread.
    virtual void dispatchAfter(MonotonicClock::time_point deadline, std::function<void()> task) = 0;
};

}  // namespace orv
