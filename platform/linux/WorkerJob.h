// Work handed to one of GIO's worker threads, so that a host's thread never waits on the disk.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <gio/gio.h>

namespace orv::linux_platform {

// Work for one of GIO's worker threads, whose result comes back on the thread-default main context
// of the thread that hands it over. GTask's locks already order the hand-overs, but ThreadSanitizer
// cannot see GLib's locks: each one is also published with a release store.
template <typename Result>
class WorkerJob {
public:
    static void run(std::function<Result()> work, std::function<void(Result&)> done) {
        // Freed on the main context once its result is used, rather than with the task, whose last
        // reference may go on the worker.
        auto* job = new WorkerJob(std::move(work), std::move(done));
        GTask* task = g_task_new(nullptr, nullptr, &finished, nullptr);
        g_task_set_task_data(task, job, nullptr);
        job->stage.store(Stage::handedOver, std::memory_order_release);
        g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
            auto* self = static_cast<WorkerJob*>(data);
            static_cast<void>(self->stage.load(std::memory_order_acquire));
            self->result = self->work();
            self->stage.store(Stage::worked, std::memory_order_release);
            g_task_return_boolean(running, TRUE);
        });
        g_object_unref(task);
    }

private:
    enum class Stage { made, handedOver, worked };

    WorkerJob(std::function<Result()> work_, std::function<void(Result&)> done_)
        : work(std::move(work_)), done(std::move(done_)) {}

    static void finished(GObject*, GAsyncResult* task, gpointer) {
        const std::unique_ptr<WorkerJob> self(static_cast<WorkerJob*>(g_task_get_task_data(G_TASK(task))));
        static_cast<void>(self->stage.load(std::memory_order_acquire));
        // Nothing thrown may leave through the main loop, which may be a host's.
        try {
            self->done(self->result);
        } catch (...) {}
    }

    std::function<Result()> work;
    std::function<void(Result&)> done;
    Result result{};
    std::atomic<Stage> stage = Stage::made;
};

}  // namespace orv::linux_platform
