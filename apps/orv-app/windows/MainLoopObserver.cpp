#include "apps/orv-app/windows/MainLoopObserver.h"

#include <utility>

namespace orv::app {

struct MainLoopObserver::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<TransferProgress> unseenProgress;
    bool asking = false;
    std::optional<Conflict> answer;
    bool cancelled = false;
    // The main thread's alone: the sinks, and whether the observer is still there to call them.
    Sinks sinks;
    bool alive = true;
};

void MainLoopObserver::onCancelled(GCancellable*, gpointer data) {
    auto& state = *static_cast<MainLoopObserver::State*>(data);
    {
        const std::lock_guard lock(state.mutex);
        state.cancelled = true;
    }
    state.changed.notify_all();
}

MainLoopObserver::MainLoopObserver(GMainContext* context, GCancellable* cancellable, Sinks sinks)
    : context_(g_main_context_ref(context)), cancellable_(G_CANCELLABLE(g_object_ref(cancellable))),
      state_(std::make_shared<State>()) {
    state_->sinks = std::move(sinks);
    // Called at once when it is cancelled already.
    cancelHandler_ = g_cancellable_connect(cancellable_, G_CALLBACK(&onCancelled), state_.get(), nullptr);
}

MainLoopObserver::~MainLoopObserver() {
    state_->alive = false;
    // Waits for a handler running on another thread; the state outlives it either way.
    g_cancellable_disconnect(cancellable_, cancelHandler_);
    g_object_unref(cancellable_);
    g_main_context_unref(context_);
}

void MainLoopObserver::post(std::function<void(State&)> call) {
    struct Posted {
        std::shared_ptr<State> state;
        std::function<void(State&)> call;
    };
    // An idle source of its own, never g_main_context_invoke: that runs the call on the calling
    // thread whenever the main context happens to be free, and the sinks are the main thread's.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto& posted = *static_cast<Posted*>(data);
            // The posted call holds the state, so a sink that destroys the observer destroys nothing
            // that runs.
            if (posted.state->alive) posted.call(*posted.state);
            return G_SOURCE_REMOVE;
        },
        new Posted{state_, std::move(call)}, [](gpointer data) { delete static_cast<Posted*>(data); });
    g_source_attach(source, context_);
    g_source_unref(source);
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
