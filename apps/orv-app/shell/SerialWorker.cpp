/*
 * Runs queued jobs one at a time on a detached thread and posts what each returns to the owner's
 * main context. The mutex guards the queue and `stopping`, and the thread's own reference to
 * Shared keeps both alive after the worker is destroyed.
 */
#include "apps/orv-app/shell/SerialWorker.h"

#include <atomic>
#include <cassert>
#include <thread>
#include <utility>

namespace orv::app {

namespace {

std::atomic<std::size_t> running = 0;

}  // namespace

std::size_t SerialWorker::jobsRunning() { return running; }

SerialWorker::SerialWorker() : shared_(std::make_shared<Shared>(g_main_context_get_thread_default())) {
    std::thread([shared = shared_] { work(shared); }).detach();
}

SerialWorker::~SerialWorker() {
    std::deque<Job> dropped;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        // Swapped out so that the dropped jobs are destroyed after the lock is released.
        dropped.swap(shared_->jobs);
    }
    shared_->wake.notify_one();
    // The thread no longer posts: it looks at `stopping` under the lock first.
    shared_->mainLoop.reset();
}

void SerialWorker::post(Job job) {
    assert(shared_->mainLoop->runsMainContext());
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
    }
    shared_->wake.notify_one();
}

void SerialWorker::work(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            if (shared->stopping) return;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            ++running;
        }
        // Runs without the lock, so neither `post` nor the destructor waits for a slow job.
        auto then = std::move(job)();
        // Lowered before the wakeup below, so the woken thread reads the new count.
        --running;
        const std::lock_guard lock(shared->mutex);
        if (shared->stopping) {
            g_main_context_wakeup(shared->context);
            return;
        }
        if (then) shared->mainLoop->post(std::move(then));
    }
}

}  // namespace orv::app
