#include "apps/orv-app/windows/MainLoopObserver.h"

#include <utility>
#include <vector>

namespace orv::app {

struct MainLoopObserver::State : std::enable_shared_from_this<State> {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void(State&)>> posted;  // for the main loop, oldest first
    std::optional<TransferProgress> unseenProgress;
    bool asking = false;
    std::optional<Conflict> answer;
    bool cancelled = false;
    // The main thread's alone: the sinks, and whether the observer is still there to call them.
    Sinks sinks;
    bool alive = true;
};

namespace {

// A source that is ready only when it is woken, from any thread, by its ready time.
gboolean dispatchWoken(GSource* source, GSourceFunc callback, gpointer data) {
    g_source_set_ready_time(source, -1);
    return callback(data);
}
GSourceFuncs wakeFuncs = {nullptr, nullptr, &dispatchWoken, nullptr, nullptr, nullptr};

}  // namespace

void MainLoopObserver::onCancelled(GCancellable*, gpointer data) {
    auto& state = *static_cast<State*>(data);
    {
        const std::lock_guard lock(state.mutex);
        state.cancelled = true;
    }
    state.changed.notify_all();
}

// The calls pass from the worker to the main thread through the state's own lock, never through
// GLib's, which the thread sanitizer cannot see.
gboolean MainLoopObserver::onWoken(gpointer data) {
    // Held while the calls run: a sink may destroy the observer.
    const std::shared_ptr<State> state = static_cast<State*>(data)->shared_from_this();
    std::vector<std::function<void(State&)>> calls;
    {
        const std::lock_guard lock(state->mutex);
        calls.swap(state->posted);
    }
    for (auto& call : calls) {
        if (!state->alive) break;
        call(*state);
    }
    return G_SOURCE_CONTINUE;
}

MainLoopObserver::MainLoopObserver(GMainContext* context, GCancellable* cancellable, Sinks sinks)
    : cancellable_(G_CANCELLABLE(g_object_ref(cancellable))), state_(std::make_shared<State>()),
      wake_(g_source_new(&wakeFuncs, sizeof(GSource))) {
    state_->sinks = std::move(sinks);
    g_source_set_callback(wake_, &MainLoopObserver::onWoken, state_.get(), nullptr);
    g_source_attach(wake_, context);
    // Called at once when it is cancelled already.
    cancelHandler_ = g_cancellable_connect(cancellable_, G_CALLBACK(&onCancelled), state_.get(), nullptr);
}

MainLoopObserver::~MainLoopObserver() {
    state_->alive = false;
    g_source_destroy(wake_);
    g_source_unref(wake_);
    // Waits for a handler running on another thread.
    g_cancellable_disconnect(cancellable_, cancelHandler_);
    g_object_unref(cancellable_);
}

void MainLoopObserver::post(std::function<void(State&)> call) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->posted.push_back(std::move(call));
    }
    g_source_set_ready_time(wake_, 0);
}

void MainLoopObserver::progress(const TransferProgress& progress) {
    {
        const std::lock_guard lock(state_->mutex);
        const bool posted = state_->unseenProgress.has_value();
        state_->unseenProgress = progress;
        if (posted) return;
    }
    post([](State& state) {
        std::optional<TransferProgress> latest;
        {
            const std::lock_guard lock(state.mutex);
            latest.swap(state.unseenProgress);
        }
        if (latest && state.sinks.progress) state.sinks.progress(*latest);
    });
}

Conflict MainLoopObserver::resolve(const ConflictQuestion& question) {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return {};
        state_->asking = true;
        state_->answer.reset();
    }
    post([question](State& state) {
        if (state.sinks.question) state.sinks.question(question);
    });
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->answer || state_->cancelled; });
    state_->asking = false;
    return state_->answer.value_or(Conflict{});
}

void MainLoopObserver::end(TransferResult result) {
    post([result = std::move(result)](State& state) {
        if (state.sinks.ended) state.sinks.ended(result);
    });
}

void MainLoopObserver::answer(const Conflict& conflict) {
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->asking || state_->answer) return;
        state_->answer = conflict;
    }
    state_->changed.notify_all();
}

}  // namespace orv::app
