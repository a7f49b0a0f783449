// The bridge between the engine's worker thread and the main thread, where the windows live: the
// engine's progress is handed to the main loop, and a question blocks the worker until the main
// thread answers it, or until the operation is cancelled. The end comes through the GTask that runs
// the engine (TransferJob.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <gio/gio.h>

#include "apps/orv-app/MainLoopPost.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

class MainLoopObserver final : public TransferObserver {
public:
    // What the main thread is told; each runs on the main loop of `context`, never after the observer
    // is destroyed. Progress is passed on as it stands when the main loop gets to it: updates the
    // main loop has not yet seen are replaced by later ones, never queued.
    struct Sinks {
        std::function<void(const TransferProgress&)> progress;
        std::function<void(const ConflictQuestion&)> question;
    };

    // Made and destroyed on the thread that runs `context`, and destroyed only after the worker is
    // done with it. A cancel of `cancellable` (from any thread) ends the wait of an open question.
    MainLoopObserver(GMainContext* context, GCancellable* cancellable, Sinks sinks);
    ~MainLoopObserver() override;
    MainLoopObserver(const MainLoopObserver&) = delete;
    MainLoopObserver& operator=(const MainLoopObserver&) = delete;

    // On the worker thread.
    void progress(const TransferProgress& progress) override;
    // Blocks until answer() or a cancel; after a cancel the engine leaves the answer unused.
    Conflict resolve(const ConflictQuestion& question) override;

    // On the main thread: the answer to the open question; ignored when none is open.
    void answer(const Conflict& conflict);

private:
    struct State;
    static void onCancelled(GCancellable* cancellable, gpointer state);

    linux_platform::GObjectPtr<GCancellable> cancellable_;
    gulong cancelHandler_ = 0;
    Sinks sinks_;  // the main thread's alone
    std::unique_ptr<State> state_;
    MainLoopPost mainLoop_;
};

}  // namespace orv::app
