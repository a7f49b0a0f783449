#include "apps/orv-mac/Transfers.h"

#include <utility>

#include "apps/orv-app/transfer/MainThreadObserver.h"
#include "apps/orv-app/transfer/TimeLeft.h"

namespace orv::mac_app {

namespace {

using app::Conflict;
using app::ConflictQuestion;
using app::TransferProgress;

// Work that ends within this shows no window at all; while the window shows, the time left is said
// again this often, so that it grows with the clock when the work stands still.
constexpr std::chrono::milliseconds tick{1000};

}  // namespace

// One copy or move, on the main thread, from its start to its end.
class QueuedTransfers::Job final : public std::enable_shared_from_this<Job> {
public:
    Job(QueuedTransfers& owner, app::TransferRequest request, Done done)
        : owner_(owner), request_(std::move(request)), done_(std::move(done)) {}

    ~Job() {
        // Destroyed before its end (by the owner's destructor): the worker stops and ends by itself.
        if (observer_) observer_->cancel();
    }

    void start() {
        // The tasks of the engine's queue reach this job only while it is there.
        Queues& queues = owner_.queues_;
        observer_ = std::make_shared<app::MainThreadObserver>(
            [&queues](std::function<void()> task) { queues.onMain(std::move(task)); },
            app::MainThreadObserver::Sinks{[weak = weak_from_this()](const TransferProgress& progress) {
                                               if (auto job = weak.lock()) job->onProgress(progress);
                                           },
                                           [weak = weak_from_this()](const ConflictQuestion& question) {
                                               if (auto job = weak.lock()) job->onQuestion(question);
                                           }});
        window_ = owner_.windows_.open(request_.operation, request_.destinationFolder, [weak = weak_from_this()] {
            if (auto job = weak.lock()) job->cancel();
        });
        queues.apart([observer = observer_, request = request_, run = owner_.run_, &queues, weak = weak_from_this()] {
            app::TransferResult result = run(request, *observer, [observer] { return observer->cancelled(); });
            queues.onMain([weak, result = std::move(result)] {
                if (auto job = weak.lock()) job->onEnded(result);
            });
        });
        later();
    }

private:
    void onProgress(const TransferProgress& progress) {
        latest_ = progress;
        timeLeft_.add(app::TimeLeftEstimate::Clock::now(), progress.bytesDone, progress.bytesTotal);
        if (shown_) window_->show(progress, timeLeft_.timeLeft());
    }

    void onQuestion(const ConflictQuestion& question) {
        if (cancelled_) return;  // asked just before the cancel: the engine no longer waits for it
        shown_ = true;
        window_->ask(question, [weak = weak_from_this()](std::optional<Conflict> answer) {
            auto job = weak.lock();
            if (!job) return;
            if (!answer) return job->cancel();
            // The time spent on the question was the person's: the rate before it says nothing.
            job->timeLeft_.restart();
            job->observer_->answer(*answer);
        });
    }

    void cancel() {
        if (cancelled_) return;
        cancelled_ = true;
        observer_->cancel();
        if (shown_) window_->showCancelling();
    }

    // A second from now: the window shows, or says the time left again.
    void later() {
        owner_.queues_.onMain(
            [weak = weak_from_this()] {
                auto job = weak.lock();
                if (!job) return;
                if (!job->shown_) {
                    job->shown_ = true;
                    job->window_->show(job->latest_.value_or(TransferProgress{}), job->timeLeft_.timeLeft());
                    if (job->cancelled_) job->window_->showCancelling();
                } else if (job->latest_ && !job->cancelled_) {
                    job->onProgress(*job->latest_);
                }
                job->later();
            },
            tick);
    }

    void onEnded(const app::TransferResult& result) {
        window_.reset();
        const app::TransferEnd end = app::transferEnd(result, request_.operation, owner_.logPath_);
        Done done = std::move(done_);
        const std::shared_ptr<Job> keep = shared_from_this();
        owner_.forget(*this);
        std::move(done)(end);
    }

    QueuedTransfers& owner_;
    const app::TransferRequest request_;
    Done done_;
    std::shared_ptr<app::MainThreadObserver> observer_;  // the engine's queue holds it too
    std::unique_ptr<TransferWindow> window_;
    std::optional<TransferProgress> latest_;
    app::TimeLeftEstimate timeLeft_;
    bool shown_ = false;
    bool cancelled_ = false;
};

TransferRunner journaledEngine(std::shared_ptr<app::TemporariesJournal> journal) {
    return [journal = std::move(journal)](const app::TransferRequest& request, app::TransferObserver& observer,
                                          const app::Cancelled& cancelled) {
        return app::runJournaledTransfer(request, observer, cancelled, *journal);
    };
}

void removeAbandoned(std::shared_ptr<app::TemporariesJournal> journal, Queues& queues,
                     std::function<void(std::vector<app::InterruptedMove>)> found) {
    queues.apart([journal = std::move(journal), &queues, found = std::move(found)] {
        queues.onMain([found, interrupted = journal->removeAbandoned()]() mutable { found(std::move(interrupted)); });
    });
}

QueuedTransfers::QueuedTransfers(TransferWindows& windows, Queues& queues, TransferRunner run, std::string logPath)
    : windows_(windows), queues_(queues), run_(std::move(run)), logPath_(std::move(logPath)) {}

QueuedTransfers::~QueuedTransfers() {
    *alive_ = false;
    jobs_.clear();
}

void QueuedTransfers::chooseAndTransfer(app::TransferOperation operation, std::vector<std::string> sources,
                                        std::optional<std::string> chooserFolder, Done done) {
    windows_.chooseFolder(operation, chooserFolder,
                          [this, alive = alive_, operation, sources = std::move(sources),
                           done = std::move(done)](std::optional<std::string> folder) mutable {
                              if (!*alive) return;
                              if (!folder) return std::move(done)(app::TransferEnd{.cancelled = true});
                              transfer(operation, std::move(sources), std::move(*folder), std::move(done));
                          });
}

void QueuedTransfers::transfer(app::TransferOperation operation, std::vector<std::string> sources,
                               std::string destinationFolder, Done done) {
    auto job = std::make_shared<Job>(
        *this, app::TransferRequest{operation, std::move(sources), std::move(destinationFolder)}, std::move(done));
    jobs_.push_back(job);
    job->start();
}

void QueuedTransfers::forget(const Job& job) {
    jobs_.remove_if([&](const std::shared_ptr<Job>& held) { return held.get() == &job; });
}

}  // namespace orv::mac_app
