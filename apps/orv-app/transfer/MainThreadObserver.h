// The bridge between the engine's worker thread and the main thread, where the windows live: the
// engine's progress is handed to the main thread, and a question blocks the worker until the main
// thread answers it, or until the operation is cancelled. Each system hands a task to its main thread
// its own way (GLib's main loop on Linux, the main queue on the Mac).
#pragma once

#include <functional>
#include <memory>

#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

class MainThreadObserver final : public TransferObserver {
public:
    // From any thread: `task` runs on the main thread, after what was handed to it before.
    using ToMain = std::function<void(std::function<void()> task)>;
    // What the main thread is told, in the tasks handed to it. Progress is passed on as it stands when
    // the main thread gets to it: updates it has not yet seen are replaced by later ones, never queued.
    struct Sinks {
        std::function<void(const TransferProgress&)> progress;
        std::function<void(const ConflictQuestion&)> question;
    };

    // The tasks keep what they need alive, the sinks among them: whatever the sinks reach must be
    // there when a task runs, or `toMain` must drop the tasks once it is gone.
    MainThreadObserver(ToMain toMain, Sinks sinks);

    // On the worker thread.
    void progress(const TransferProgress& progress) override;
    // Blocks until answer() or cancel(); after a cancel the engine leaves the answer unused.
    Conflict resolve(const ConflictQuestion& question) override;

    // On the main thread: the answer to the open question; ignored when none is open.
    void answer(const Conflict& conflict);

    // From any thread: an open question stops waiting, and every later one returns at once.
    void cancel();
    bool cancelled() const;

private:
    struct State;
    ToMain toMain_;
    std::shared_ptr<State> state_;
};

}  // namespace orv::app
