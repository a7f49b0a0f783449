/*
 * Keeps tasks in a map sorted by deadline, then posting number, and runs due ones from its front.
 */
#include "platform/fake/ManualMainQueue.h"

namespace orv::fake {

MonotonicClock::time_point ManualMainQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualMainQueue::dispatchAfter(MonotonicClock::time_point deadline, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.emplace(std::pair(deadline, nextSequence_++), std::move(task));
}

void ManualMainQueue::advanceBy(MonotonicClock::duration duration) {
    std::unique_lock lock(mutex_);
    const auto end = now_ + duration;
    // A task may schedule another; it runs in this call too when it falls due by the end.
    while (!tasks_.empty()) {
        const auto next = tasks_.begin();
        const MonotonicClock::time_point deadline = next->first.first;
        if (deadline > end) break;
        auto task = std::move(next->second);
        tasks_.erase(next);
        // A past deadline must not turn the clock back: at time 10, a task due at 7 runs at 10.
        if (deadline > now_) now_ = deadline;
        // Released because the task may call now() or dispatchAfter(), which lock the same
        // non-recursive mutex.
        lock.unlock();
        task();
        lock.lock();
    }
    now_ = end;
}

std::size_t ManualMainQueue::pendingTaskCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace orv::fake
