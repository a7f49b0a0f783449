// The bridge between the engine's worker thread and Orv for Linux's main loop, where the windows
// live (MainThreadObserver.h). The end comes through the GTask that runs the engine (TransferJob.h).
#pragma once

#include <gio/gio.h>

#include "apps/orv-app/MainLoopPost.h"
#include "apps/orv-app/transfer/MainThreadObserver.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

// MainThreadObserver on GLib's main loop, its questions' wait ended by a cancel of the operation's
// GCancellable.
class MainLoopObserver final : public TransferObserver {
public:
    using Sinks = MainThreadObserver::Sinks;

    // Made and destroyed on the thread that runs `context`, and destroyed only after the worker is
    // done with it; what was handed to the main loop and has not run by then never runs. A cancel of
    // `cancellable` (from any thread) ends the wait of an open question.
    MainLoopObserver(GMainContext* context, GCancellable* cancellable, Sinks sinks);
    ~MainLoopObserver() override;
    MainLoopObserver(const MainLoopObserver&) = delete;
    MainLoopObserver& operator=(const MainLoopObserver&) = delete;

    // On the worker thread.
    void progress(const TransferProgress& progress) override { bridge_.progress(progress); }
    Conflict resolve(const ConflictQuestion& question) override { return bridge_.resolve(question); }

    // On the main thread: the answer to the open question; ignored when none is open.
    void answer(const Conflict& conflict);

private:
    static void onCancelled(GCancellable* cancellable, gpointer bridge);

    linux_platform::GObjectPtr<GCancellable> cancellable_;
    MainLoopPost mainLoop_;
    MainThreadObserver bridge_;  // hands its tasks to mainLoop_
    gulong cancelHandler_ = 0;
};

}  // namespace orv::app
