#include "platform/linux/GLibMainQueue.h"

#include <atomic>
#include <cassert>
#include <limits>
#include <utility>
#include <vector>

#include "platform/linux/MainContextThread.h"

namespace orv::linux_platform {

struct GLibMainQueue::Task {
    // Published once the task is complete, before it is attached. GLib's context lock already orders
    // the attach before the dispatch, but ThreadSanitizer cannot see GLib's locks; this makes the
    // hand-over from another thread visible to it.
    std::atomic<GLibMainQueue*> queue;
    GSource* source = nullptr;
    MonotonicClock::time_point deadline;
    std::function<void()> run;
};

GLibMainQueue::GLibMainQueue(GMainContext* context) : context_(g_main_context_ref(context)) {}

GLibMainQueue::~GLibMainQueue() {
    assert(runsMainContext(context_));
    std::vector<GSource*> sources;
    {
        const MutexLock lock(mutex_);
        sources.assign(sources_.begin(), sources_.end());
        sources_.clear();
    }
    // Destroying a source frees its task; unref drops the reference that `sources_` held.
    for (GSource* source : sources) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    g_main_context_unref(context_);
}

MonotonicClock::time_point GLibMainQueue::now() const { return MonotonicClock::now(); }

void GLibMainQueue::dispatchAfter(MonotonicClock::time_point deadline, std::function<void()> task) {
    arm(new Task{nullptr, nullptr, deadline, std::move(task)});
}

std::size_t GLibMainQueue::pendingTaskCount() const {
    const MutexLock lock(mutex_);
    return sources_.size();
}

void GLibMainQueue::arm(Task* task) {
    using std::chrono::milliseconds;
    const auto remaining = task->deadline - now();
    // Rounded up: a timeout of fewer milliseconds than remain would be due before the deadline.
    const auto ms = remaining <= MonotonicClock::duration::zero()
                        ? 0
                        : std::min<milliseconds::rep>(std::chrono::ceil<milliseconds>(remaining).count(),
                                                      std::numeric_limits<guint>::max());
    GSource* source = g_timeout_source_new(static_cast<guint>(ms));
    task->source = source;
    g_source_set_callback(source, &GLibMainQueue::fire, task, [](gpointer data) { delete static_cast<Task*>(data); });
    {
        const MutexLock lock(mutex_);
        sources_.insert(source);  // keeps the creation reference
    }
    // Nothing of this queue is read once the task is published: the task may run at once on the main
    // loop and end the queue's owner, a hand-over that the thread sanitizer sees only through the task.
    GMainContext* const context = context_;
    task->queue.store(this, std::memory_order_release);
    g_source_attach(source, context);
}

gboolean GLibMainQueue::fire(gpointer data) {
    auto* task = static_cast<Task*>(data);
    GLibMainQueue* queue = task->queue.load(std::memory_order_acquire);
    {
        const MutexLock lock(queue->mutex_);
        queue->sources_.erase(task->source);
    }
    g_source_unref(task->source);  // the context still holds the source until this returns

    if (queue->now() < task->deadline) {
        queue->arm(new Task{nullptr, nullptr, task->deadline, std::move(task->run)});
    } else {
        auto run = std::move(task->run);
        // Nothing thrown may leave through the main loop, which may be a host's (a file manager's).
        try {
            run();
        } catch (...) {}
    }
    return G_SOURCE_REMOVE;
}

}  // namespace orv::linux_platform
