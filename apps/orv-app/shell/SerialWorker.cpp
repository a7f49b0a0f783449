#include "apps/orv-app/shell/SerialWorker.h"

#include <utility>

namespace orv::app {

namespace {

struct Continuation {
    std::shared_ptr<bool> alive;
    std::function<void()> then;
};

gboolean runContinuation(gpointer data) {
    auto* continuation = static_cast<Continuation*>(data);
    if (*continuation->alive && continuation->then) continuation->then();
    return G_SOURCE_REMOVE;
}

}  // namespace

SerialWorker::SerialWorker() : context_(g_main_context_ref_thread_default()), thread_([this] { work(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
    // On the main thread, as every continuation runs: none that is queued still runs after this.
    *alive_ = false;
    g_main_context_unref(context_);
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
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, &runContinuation,
                                   new Continuation{alive_, job()},
                                   [](gpointer data) { delete static_cast<Continuation*>(data); });
    }
}

}  // namespace orv::app
