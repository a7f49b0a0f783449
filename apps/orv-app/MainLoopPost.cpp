#include "apps/orv-app/MainLoopPost.h"

#include <cassert>
#include <utility>
#include <vector>

#include "platform/Mutex.h"
#include "platform/linux/MainContextThread.h"

namespace orv::app {

// What the posts hand over passes through this lock, never through GLib's alone, which the thread
// sanitizer cannot see.
struct MainLoopPost::Shared : std::enable_shared_from_this<Shared> {
    Mutex mutex;
    std::vector<OnceCallback<void()>> posted ORV_GUARDED_BY(mutex);  // oldest first
    bool alive = true;                                               // the main thread's alone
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
    : shared_(std::make_shared<Shared>()),
      context_(g_main_context_ref(context ? context : g_main_context_default())),
      wake_(g_source_new(&wakeFuncs, sizeof(GSource))) {
    g_source_set_callback(wake_, &MainLoopPost::onWoken, shared_.get(), nullptr);
    g_source_attach(wake_, context_);
}

MainLoopPost::~MainLoopPost() {
    assert(runsMainContext());
    shared_->alive = false;
    g_source_destroy(wake_);
    g_source_unref(wake_);
    g_main_context_unref(context_);
}

void MainLoopPost::post(OnceCallback<void()> work) {
    {
        const MutexLock lock(shared_->mutex);
        shared_->posted.push_back(std::move(work));
    }
    g_source_set_ready_time(wake_, 0);
}

bool MainLoopPost::runsMainContext() const { return linux_platform::runsMainContext(context_); }

gboolean MainLoopPost::onWoken(gpointer data) {
    // Held while the calls run: a call may destroy the owner, and the MainLoopPost with it.
    const std::shared_ptr<Shared> shared = static_cast<Shared*>(data)->shared_from_this();
    std::vector<OnceCallback<void()>> calls;
    {
        const MutexLock lock(shared->mutex);
        calls.swap(shared->posted);
    }
    for (auto& call : calls) {
        if (!shared->alive) break;
        // Nothing thrown may leave through the main loop.
        try {
            std::move(call)();
        } catch (...) {}
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace orv::app
