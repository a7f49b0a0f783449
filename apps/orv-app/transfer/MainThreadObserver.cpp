#include "apps/orv-app/transfer/MainThreadObserver.h"

#include <atomic>
#include <optional>
#include <utility>

#include "platform/Mutex.h"

namespace orv::app {

// What the worker, the main thread and the tasks handed to it share.
struct MainThreadObserver::State {
    explicit State(Sinks handed) : sinks(std::move(handed)) {}

    const Sinks sinks;  // called on the main thread alone
    // Read by the engine between its steps, on its own threads too: no lock.
    std::atomic<bool> cancelled = false;
    Mutex mutex;
    ConditionVariable changed;
    std::optional<TransferProgress> unseenProgress ORV_GUARDED_BY(mutex);
    bool asking ORV_GUARDED_BY(mutex) = false;
    std::optional<Conflict> answer ORV_GUARDED_BY(mutex);
};

MainThreadObserver::MainThreadObserver(ToMain toMain, Sinks sinks)
    : toMain_(std::move(toMain)), state_(std::make_shared<State>(std::move(sinks))) {}

void MainThreadObserver::progress(const TransferProgress& progress) {
    {
        const MutexLock lock(state_->mutex);
        const bool handed = state_->unseenProgress.has_value();
        state_->unseenProgress = progress;
        if (handed) return;
    }
    toMain_([state = state_] {
        std::optional<TransferProgress> latest;
        {
            const MutexLock lock(state->mutex);
            latest.swap(state->unseenProgress);
        }
        if (latest && state->sinks.progress) state->sinks.progress(*latest);
    });
}

Conflict MainThreadObserver::resolve(const ConflictQuestion& question) {
    {
        const MutexLock lock(state_->mutex);
        if (state_->cancelled) return {};
        state_->asking = true;
        state_->answer.reset();
    }
    toMain_([state = state_, question] {
        if (state->sinks.question) state->sinks.question(question);
    });
    State& state = *state_;
    MutexLock lock(state.mutex);
    state.changed.wait(lock, [&state]() ORV_REQUIRES(state.mutex) { return state.answer || state.cancelled; });
    state.asking = false;
    return state.answer.value_or(Conflict{});
}

void MainThreadObserver::answer(const Conflict& conflict) {
    {
        const MutexLock lock(state_->mutex);
        if (!state_->asking || state_->answer) return;
        state_->answer = conflict;
    }
    state_->changed.notify_all();
}

void MainThreadObserver::cancel() {
    state_->cancelled = true;
    // Taken once, so that a worker between its look at the flag and its wait is waiting by now.
    { const MutexLock lock(state_->mutex); }
    state_->changed.notify_all();
}

bool MainThreadObserver::cancelled() const { return state_->cancelled; }

}  // namespace orv::app
