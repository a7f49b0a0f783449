#include "apps/orv-app/windows/TransferJob.h"

#include <utility>

#include "apps/orv-app/ActionLog.h"
#include "apps/orv-app/windows/ConflictDialog.h"
#include "apps/orv-app/windows/MainLoopObserver.h"
#include "apps/orv-app/windows/ProgressWindow.h"
#include "platform/linux/WorkerJob.h"

namespace orv::app {
namespace {

// Work that ends within this shows no window at all.
constexpr guint progressDelayMs = 1000;

}  // namespace

// What the worker thread works with: its own copies and its own bridge to the main loop, freed on the
// main thread once the worker is done, whether or not the job is still there to hear the end.
struct TransferJob::Work {
    Work(TransferJob& owner, GMainContext* context)
        : job(&owner),
          request(owner.request_),
          run(owner.run_),
          cancellable(owner.cancellable_),
          observer(context, cancellable.get(),
                   MainLoopObserver::Sinks{[this](const TransferProgress& progress) {
                                               if (job) job->onProgress(progress);
                                           },
                                           [this](const ConflictQuestion& question) {
                                               if (job) job->onQuestion(question);
                                           }}) {}

    TransferJob* job;  // the main thread's: null once the job is gone
    const TransferRequest request;
    const TransferRunner run;
    const linux_platform::GObjectPtr<GCancellable> cancellable;
    MainLoopObserver observer;

    static std::size_t running;  // the main thread's
};

std::size_t TransferJob::Work::running = 0;

std::size_t TransferJob::workersRunning() { return Work::running; }

TransferJob::TransferJob(TransferRequest request, TransferRunner run, std::function<void(const TransferEnd&)> finished)
    : request_(std::move(request)),
      run_(std::move(run)),
      finished_(std::move(finished)),
      cancellable_(g_cancellable_new()) {}

TransferJob::~TransferJob() {
    if (work_ != nullptr) {
        g_cancellable_cancel(cancellable_.get());
        work_->job = nullptr;
    }
    if (progressTimer_ != 0) g_source_remove(progressTimer_);
    if (refreshTimer_ != 0) g_source_remove(refreshTimer_);
}

void TransferJob::start() {
    GMainContext* context = g_main_context_ref_thread_default();
    work_ = new Work(*this, context);
    g_main_context_unref(context);
    ++Work::running;
    showProgressLater();
    Work* work = work_;
    linux_platform::WorkerJob<TransferResult>::run(
        [work] { return work->run(work->request, work->observer, work->cancellable.get()); },
        [work](TransferResult& result) {
            const std::unique_ptr<Work> done(work);
            --Work::running;
            if (TransferJob* job = work->job) {
                job->work_ = nullptr;
                job->onEnded(result);
            }
        });
}

void TransferJob::onProgress(const TransferProgress& progress) {
    latest_ = progress;
    timeLeft_.add(TimeLeftEstimate::Clock::now(), progress.bytesDone, progress.bytesTotal);
    if (progressWindow_) progressWindow_->show(progress, timeLeft_.timeLeft());
}

void TransferJob::onQuestion(const ConflictQuestion& question) {
    if (cancelled_) return;  // asked just before the cancel: the worker no longer waits for it
    // The time spent on a question is the person's, not the work's: a copy that ends soon after the
    // answer shows no progress window.
    if (progressTimer_ != 0) {
        g_source_remove(progressTimer_);
        progressTimer_ = 0;
    }
    conflictDialog_ = std::make_unique<ConflictDialog>(request_.operation, question,
                                                       progressWindow_ ? progressWindow_->window() : nullptr,
                                                       [this](std::optional<Conflict> answer) { onAnswer(answer); });
    conflictDialog_->present();
}

void TransferJob::onAnswer(std::optional<Conflict> answer) {
    if (!answer) {
        cancel();
        return;
    }
    conflictDialog_.reset();
    timeLeft_.restart();
    if (work_ != nullptr) work_->observer.answer(*answer);
    if (!progressWindow_ && progressTimer_ == 0) showProgressLater();
}

void TransferJob::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    // The worker stops waiting on an open question, and every GIO call of the engine returns.
    g_cancellable_cancel(cancellable_.get());
    conflictDialog_.reset();
    if (progressWindow_) progressWindow_->showCancelling();
}

void TransferJob::showProgressLater() {
    progressTimer_ = g_timeout_add(
        progressDelayMs,
        [](gpointer self) -> gboolean {
            auto& job = *static_cast<TransferJob*>(self);
            job.progressTimer_ = 0;
            job.showProgress();
            return G_SOURCE_REMOVE;
        },
        this);
}

void TransferJob::showProgress() {
    progressWindow_ =
        std::make_unique<ProgressWindow>(request_.operation, request_.destinationFolder, [this] { cancel(); });
    if (latest_) progressWindow_->show(*latest_, timeLeft_.timeLeft());
    if (cancelled_) progressWindow_->showCancelling();
    progressWindow_->present();
    // Work that stands still (a slow disk, a file that blocks) gets no progress from the engine: the
    // time left grows with the clock, and says it does not know once nothing moved for a while.
    refreshTimer_ = g_timeout_add_seconds(
        1,
        [](gpointer self) -> gboolean {
            auto& job = *static_cast<TransferJob*>(self);
            if (job.latest_) job.onProgress(*job.latest_);
            return G_SOURCE_CONTINUE;
        },
        this);
}

void TransferJob::onEnded(const TransferResult& result) {
    if (progressTimer_ != 0) {
        g_source_remove(progressTimer_);
        progressTimer_ = 0;
    }
    if (refreshTimer_ != 0) {
        g_source_remove(refreshTimer_);
        refreshTimer_ = 0;
    }
    conflictDialog_.reset();
    progressWindow_.reset();
    const TransferEnd end = transferEnd(result, request_.operation, actionLogPath());
    auto finished = std::move(finished_);
    finished(end);
}

}  // namespace orv::app
