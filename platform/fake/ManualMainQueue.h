// A main queue on a virtual monotonic clock. Tasks run only when a test advances the clock, in the
// order of their deadlines (then of their posting), each with the clock set to its deadline, so no
// task ever runs before it is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/MainQueue.h"

namespace orv::fake {

class ManualMainQueue final : public MainQueue {
public:
    MonotonicClock::time_point now() const override;
    // Safe to call from any thread.
    void dispatchAfter(MonotonicClock::time_point deadline, std::function<void()> task) override;

    // Runs every task due by now + `duration` on the calling thread; the clock ends at now + duration.
    void advanceBy(MonotonicClock::duration duration);
    std::size_t pendingTaskCount() const;

private:
    mutable std::mutex mutex_;
    MonotonicClock::time_point now_{};
    std::uint64_t nextSequence_ = 0;
    std::map<std::pair<MonotonicClock::time_point, std::uint64_t>, std::function<void()>> tasks_;
};

}  // namespace orv::fake
