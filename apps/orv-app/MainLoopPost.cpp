#include "apps/orv-app/MainLoopPost.h"

#include <mutex>
#include <utility>
#include <vector>

namespace orv::app {

// What the posts hand over passes through this lock, never through GLib's alone, which the thread
// sanitizer cannot see.
struct MainLoopPost::Shared : std::enable_shared_from_this<Shared> {
    std::mutex mutex;
    std::vector<std::function<void()>> posted;  // oldest first
    bool alive = true;                          // the main thread's alone
};

namespace {

// A source that is ready only when it is woken, from any thread, by its ready time.
gboolean dispatchWoken(GSource* source, GSourceFunc callback, gpointer data) {
    g_source_set_ready_time(source, -1);
    return callback(data);
}
GSourceFuncs wakeFuncs = {nullptr, nullptr, &dispatchWoken, nullptr, nullptr, nullptr};

}  // namespace

MainLoopPost::MainLoopPost(GMainContext* context)
    : shared_(std::make_shared<Shared>()), context_(g_main_context_ref(context ? context : g_main_context_default())),
      wake_(g_source_new(&wakeFuncs, sizeof(GSource))) {
    g_source_set_callback(wake_, &MainLoopPost::onWoken, shared_.get(), nullptr);
    g_source_attach(wake_, context_);
}

MainLoopPost::~MainLoopPost() {
    shared_->alive = false;
    g_source_destroy(wake_);
    g_source_unref(wake_);
    g_main_context_unref(context_);
}

void MainLoopPost::post(std::function<void()> work) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->posted.push_back(std::move(work));
    }
    g_source_set_ready_time(wake_, 0);
}

gboolean MainLoopPost::onWoken(gpointer data) {
    // Held while the calls run: a call may destroy the owner, and the MainLoopPost with it.
    const std::shared_ptr<Shared> shared = static_cast<Shared*>(data)->shared_from_this();
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(shared->mutex);
        calls.swap(shared->posted);
    }
    for (auto& call : calls) {
        if (!shared->alive) break;
        // Nothing thrown may leave through the main loop.
        try {
            call();
        } catch (...) {
        }
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace orv::app
