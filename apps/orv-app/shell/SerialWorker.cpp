#include "apps/orv-app/shell/SerialWorker.h"

#include <atomic>
#include <utility>

namespace orv::app {

namespace {

// GLib's context lock orders the hand-over to the main thread, but ThreadSanitizer cannot see
// GLib's locks: the continuation is also published with a release store.
struct Continuation {
    std::shared_ptr<bool> alive;
    std::function<void()> then;
    std::atomic<bool> published = false;
};

gboolean runContinuation(gpointer data) {
    auto* continuation = static_cast<Continuation*>(data);
    static_cast<void>(continuation->published.load(std::memory_order_acquire));
    // Nothing thrown may leave through the main loop.
    try {
        if (*continuation->alive && continuation->then) continuation->then();
    } catch (...) {
    }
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
        // A source of its own, never g_main_context_invoke: that runs the function on this thread
        // whenever it can take the context (between the main loop's iterations, say).
        auto* continuation = new Continuation{alive_, job()};
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, &runContinuation, continuation,
                              [](gpointer data) { delete static_cast<Continuation*>(data); });
        continuation->published.store(true, std::memory_order_release);
        g_source_attach(source, context_);
        g_source_unref(source);
    }
}

}  // namespace orv::app
