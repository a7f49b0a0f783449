#include "apps/orv-app/windows/MainLoopObserver.h"

#include <cassert>
#include <utility>

#include "platform/Mutex.h"

namespace orv::app {

// What the worker and the main thread share, under its lock.
struct MainLoopObserver::State {
    Mutex mutex;
    ConditionVariable changed;
    std::optional<TransferProgress> unseenProgress ORV_GUARDED_BY(mutex);
    bool asking ORV_GUARDED_BY(mutex) = false;
    std::optional<Conflict> answer ORV_GUARDED_BY(mutex);
    bool cancelled ORV_GUARDED_BY(mutex) = false;
};

void MainLoopObserver::onCancelled(GCancellable*, gpointer data) {
    auto& state = *static_cast<State*>(data);
    {
        const MutexLock lock(state.mutex);
        state.cancelled = true;
    }
    state.changed.notify_all();
}

MainLoopObserver::MainLoopObserver(GMainContext* context, GCancellable* cancellable, Sinks sinks)
    : cancellable_(linux_platform::refGObject(cancellable)),
      sinks_(std::move(sinks)),
      state_(std::make_unique<State>()),
      mainLoop_(context) {
    // Called at once when it is cancelled already.
    cancelHandler_ = g_cancellable_connect(cancellable_.get(), G_CALLBACK(&onCancelled), state_.get(), nullptr);
}

MainLoopObserver::~MainLoopObserver() {
    // Waits for a handler running on another thread.
    g_cancellable_disconnect(cancellable_.get(), cancelHandler_);
}

void MainLoopObserver::progress(const TransferProgress& progress) {
    {
        const MutexLock lock(state_->mutex);
        const bool posted = state_->unseenProgress.has_value();
        state_->unseenProgress = progress;
        if (posted) return;
    }
    mainLoop_.post([this] {
        std::optional<TransferProgress> latest;
        {
            const MutexLock lock(state_->mutex);
            latest.swap(state_->unseenProgress);
        }
        if (latest && sinks_.progress) sinks_.progress(*latest);
    });
}

Conflict MainLoopObserver::resolve(const ConflictQuestion& question) {
    {
        const MutexLock lock(state_->mutex);
        if (state_->cancelled) return {};
        state_->asking = true;
        state_->answer.reset();
    }
    mainLoop_.post([this, question] {
        if (sinks_.question) sinks_.question(question);
    });
    MutexLock lock(state_->mutex);
    state_->changed.wait(lock, [this]() ORV_REQUIRES(state_->mutex) { return state_->answer || state_->cancelled; });
    state_->asking = false;
    return state_->answer.value_or(Conflict{});
}

void MainLoopObserver::answer(const Conflict& conflict) {
    assert(mainLoop_.runsMainContext());
    {
        const MutexLock lock(state_->mutex);
        if (!state_->asking || state_->answer) return;
        state_->answer = conflict;
    }
    state_->changed.notify_all();
}

}  // namespace orv::app
