// The main queue on a GLib main context: tasks run on the thread that iterates the context (the
// process's main thread, which runs the global default context), each no earlier than its deadline
// on the monotonic clock.
#pragma once

#include <cstddef>
#include <unordered_set>

#include <glib.h>

#include "platform/MainQueue.h"
#include "platform/Mutex.h"

namespace orv::linux_platform {

class GLibMainQueue final : public MainQueue {
public:
    // Must be made, and destroyed, on the thread that iterates `context`.
    explicit GLibMainQueue(GMainContext* context = g_main_context_default());
    // Drops the tasks that have not run yet.
    ~GLibMainQueue() override;
    GLibMainQueue(const GLibMainQueue&) = delete;
    GLibMainQueue& operator=(const GLibMainQueue&) = delete;

    MonotonicClock::time_point now() const override;

    // Safe to call from any thread; wakes the context. GLib's timeouts count whole milliseconds and
    // may wake a little early, so a task that wakes before its deadline waits again for the rest. What
    // a task throws is dropped: nothing leaves through the main loop.
    void dispatchAfter(MonotonicClock::time_point deadline, std::function<void()> task) override;

    // Tasks scheduled and not yet run. Safe to call from any thread.
    std::size_t pendingTaskCount() const;

    GMainContext* context() const { return context_; }

private:
    struct Task;
    static gboolean fire(gpointer data);
    void arm(Task* task);

    GMainContext* context_;
    mutable Mutex mutex_;
    std::unordered_set<GSource*> sources_ ORV_GUARDED_BY(mutex_);  // one per task not yet run
};

}  // namespace orv::linux_platform
