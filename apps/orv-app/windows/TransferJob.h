// One copy or move in flight: the engine on a thread of GIO's (a GTask's), a progress window once the
// work has taken about a second, a conflict dialog for each question, and how it ended. The work is
// the engine's; this only carries what it tells to the windows and the person's answers back.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include <gio/gio.h>

#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/transfer/TimeLeft.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

class ConflictDialog;
class MainLoopObserver;
class ProgressWindow;

// What carries out a request: runTransfer, or in the window tests a stand-in that holds it up.
using TransferRunner = std::function<TransferResult(const TransferRequest&, TransferObserver&, GCancellable*)>;

// On the main thread only, once GTK is initialised.
class TransferJob {
public:
    TransferJob(TransferRequest request, TransferRunner run, std::function<void(const TransferEnd&)> finished);
    // A job destroyed before its end cancels the work and lets its worker go, never waiting for it (it
    // may be stuck on a mount that hangs): the worker ends by itself, and `finished` is not called.
    ~TransferJob();
    TransferJob(const TransferJob&) = delete;
    TransferJob& operator=(const TransferJob&) = delete;

    // Starts the worker; `finished` is called once, when the worker is done and the windows are closed,
    // as the job's last act (it may destroy the job).
    void start();

    // The workers of every job that have not yet ended, those of destroyed jobs too; on the main thread.
    static std::size_t workersRunning();

private:
    struct Work;
    void onProgress(const TransferProgress& progress);
    void onQuestion(const ConflictQuestion& question);
    void onAnswer(std::optional<Conflict> answer);
    void onEnded(const TransferResult& result);
    void cancel();
    void showProgressLater();
    void showProgress();

    const TransferRequest request_;
    const TransferRunner run_;
    std::function<void(const TransferEnd&)> finished_;
    const linux_platform::GObjectPtr<GCancellable> cancellable_;
    Work* work_ = nullptr;  // the worker's, which outlives the job; tells this job nothing once it is gone
    std::unique_ptr<ProgressWindow> progressWindow_;
    std::unique_ptr<ConflictDialog> conflictDialog_;
    std::optional<TransferProgress> latest_;
    TimeLeftEstimate timeLeft_;
    guint progressTimer_ = 0;  // until the progress window shows
    guint refreshTimer_ = 0;   // while it shows
    bool cancelled_ = false;
};

}  // namespace orv::app
