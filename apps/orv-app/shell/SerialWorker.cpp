/*
 * Hands jobs from post to one thread through a deque under a mutex, and sends what each returns to
 * the main loop.
 */
#include "apps/orv-app/shell/SerialWorker.h"

#include <utility>

namespace orv::app {

SerialWorker::SerialWorker() : mainLoop_(g_main_context_get_thread_default()), thread_([this] { work(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialWorker::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tested before the queue is touched, since stopping also ends the wait with no jobs
            // left.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so post need not wait for a long job.
        if (auto then = job()) mainLoop_.post(std::move(then));
    }
}

}  // namespace orv::app
