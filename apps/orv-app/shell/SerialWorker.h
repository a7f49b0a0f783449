// One worker thread for the quick actions that touch the disk or start programs (a new file, a
// terminal): they run one after the other in the order they were given, so that two new files asked
// for in a row get their names in that order, and never on the main thread. What a job hands back
// runs on the main context of the thread that made the worker.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include <glib.h>

#include "apps/orv-app/MainLoopPost.h"
#include "platform/OnceCallback.h"

namespace orv::app {

class SerialWorker {
public:
    // Runs on the worker; the function it returns runs afterwards on the main context.
    using Job = OnceCallback<OnceCallback<void()>()>;

    // Make it on the main thread; its continuations go to that thread's thread-default main context.
    SerialWorker();
    // Drops the jobs not started and lets the one that runs go on by itself, never waiting for it (it
    // may be stuck on a mount that hangs); no continuation runs after it. On the main thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // From the main thread.
    void post(Job job);

    // The jobs of every worker that have started and not ended yet, those of destroyed workers too; on
    // the main thread, whose main context wakes when one ends after its worker is gone, so that a quit
    // may give a job that makes a file the moment it needs to name it.
    static std::size_t jobsRunning();

private:
    // What the thread and the worker share; the thread keeps it for as long as it runs.
    struct Shared {
        explicit Shared(GMainContext* owner)
            : mainLoop(std::make_unique<MainLoopPost>(owner)),
              context(owner != nullptr ? g_main_context_ref(owner) : nullptr) {}
        ~Shared() {
            if (context != nullptr) g_main_context_unref(context);
        }
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool stopping = false;
        // Posted to under the lock, and only before `stopping`; gone with the worker, on the main thread.
        std::unique_ptr<MainLoopPost> mainLoop;
        GMainContext* const context;  // woken, once `stopping`, by the end of the job that ran
    };
    static void work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace orv::app
