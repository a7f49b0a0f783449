// Copy and move on the Mac (copyTo, moveTo, and the move of a paste): the folder chooser, then the
// engine of apps/orv-app/transfer on a queue of its own, with a window that shows where the work stands
// once it has taken about a second, its cancel, and each conflict question on that window. The windows
// and queues are AppKit's and GCD's (CocoaTransfers.mm); what passes between them and the engine is
// here, where Linux's tests reach it.
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "platform/OnceCallback.h"

namespace orv::mac_app {

// Where the work runs.
class Queues {
public:
    using Task = std::function<void()>;
    virtual ~Queues() = default;
    // Runs `work` away from the main thread, on a queue of its own: it may block on the disk, and on
    // the person, for as long as it takes, without holding up any other work.
    virtual void apart(Task work) = 0;
    // From any thread: runs `task` on the main thread once `delay` has passed, after what was handed
    // to it before.
    virtual void onMain(Task task, std::chrono::milliseconds delay = {}) = 0;
};

// The window of one copy or move, on the main thread. Made hidden; it shows with the first progress
// or question. Destroyed, it closes, with any question open on it.
class TransferWindow {
public:
    // With the person's answer, or with none for "İptal".
    using Answered = OnceCallback<void(std::optional<app::Conflict>)>;
    virtual ~TransferWindow() = default;
    virtual void show(const app::TransferProgress& progress, std::optional<std::chrono::seconds> timeLeft) = 0;
    // The work stops: the window says so, and its cancel is spent.
    virtual void showCancelling() = 0;
    // Shows the window, with the question on it; `answered` is called once, unless the window goes first.
    virtual void ask(const app::ConflictQuestion& question, Answered answered) = 0;
};

class TransferWindows {
public:
    // The folder the person chose, or none when they cancelled.
    using Chosen = OnceCallback<void(std::optional<std::string> folder)>;
    virtual ~TransferWindows() = default;
    // Asks for the destination folder, starting in `startIn` when there is one; `chosen` is called once,
    // on the main thread.
    virtual void chooseFolder(app::TransferOperation operation, const std::optional<std::string>& startIn,
                              Chosen chosen) = 0;
    // The window of a copy or move into `destinationFolder`; `cancel` is called each time the person
    // asks to stop it (its button, its close button, Escape).
    virtual std::unique_ptr<TransferWindow> open(app::TransferOperation operation, const std::string& destinationFolder,
                                                 std::function<void()> cancel) = 0;
};

// What carries out a request on its queue: the engine, or in the tests a stand-in that holds it up.
using TransferRunner =
    std::function<app::TransferResult(const app::TransferRequest&, app::TransferObserver&, const app::Cancelled&)>;

// The engine, each transfer's temporaries and each move noted in `journal`.
TransferRunner journaledEngine(std::shared_ptr<app::TemporariesJournal> journal);

// Removes, away from the main thread, what an earlier Orv left in `journal`, then hands the moves it
// did not see to their end to `found` on the main thread.
void removeAbandoned(std::shared_ptr<app::TemporariesJournal> journal, Queues& queues,
                     std::function<void(std::vector<app::InterruptedMove>)> found);

// On the main thread only, as the interface says. The windows and the queues outlive it; each
// transfer's end is told with the whole list of its failures in the file `logPath`.
class QueuedTransfers final : public app::TransferActions {
public:
    QueuedTransfers(TransferWindows& windows, Queues& queues, TransferRunner run, std::string logPath);
    // Closes the windows and cancels the work in flight, waiting for none of it; the `done` of the calls
    // that were not over then is not called.
    ~QueuedTransfers() override;
    QueuedTransfers(const QueuedTransfers&) = delete;
    QueuedTransfers& operator=(const QueuedTransfers&) = delete;

    void chooseAndTransfer(app::TransferOperation operation, std::vector<std::string> sources,
                           std::optional<std::string> chooserFolder, Done done) override;
    void transfer(app::TransferOperation operation, std::vector<std::string> sources, std::string destinationFolder,
                  Done done) override;

private:
    class Job;
    void forget(const Job& job);

    TransferWindows& windows_;
    Queues& queues_;
    const TransferRunner run_;
    const std::string logPath_;
    // What a chooser answers after this is gone starts nothing.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::list<std::shared_ptr<Job>> jobs_;
};

}  // namespace orv::mac_app
