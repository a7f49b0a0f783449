/*
 * Carries out copy and move calls with their windows and reports each end through the `done` that
 * came with the call. A call lives as a Call in calls_, which owns first its folder chooser, if it
 * needs one, and then its job. chooseAndTransfer goes through begin, the chooser and start, while
 * transfer goes from begin straight to start. The paths meet in end, which takes the Call out of
 * the list before telling `done`. The callbacks hold plain references to their Call, so none of
 * them may use it after end.
 */
#include "apps/orv-app/windows/WindowTransferActions.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/glib/TransferGLib.h"
#include "apps/orv-app/windows/FolderChooser.h"
#include "apps/orv-app/windows/WindowParts.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GCharPtr;

namespace {

std::string nothingDone(TransferOperation operation) {
    return operation == TransferOperation::copy ? "Hiçbir şey kopyalanmadı." : "Hiçbir şey taşınmadı.";
}

// `chooser` selects which missing window the message speaks of: the question for a folder, or the
// progress and conflict windows.
ActionError noDisplay(TransferOperation operation, bool chooser) {
    return {std::string("Pencere gösterilemiyor: bir ekran yok, bu yüzden ") +
                (chooser ? "hedef klasör sorulamıyor. " : "ilerleme ve sorular gösterilemiyor. ") +
                nothingDone(operation),
            "gtk_init_check: no display could be opened"};
}

}  // namespace

// One call of the interface, from its start to its `done`.
struct WindowTransferActions::Call {
    explicit Call(Done finished) : done(std::move(finished)) {}
    ~Call() {
        // The job and the chooser go while `done` still exists. Destroying a job that has not
        // ended cancels its work without waiting for the worker.
        job.reset();
        chooser.reset();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Done done;
    std::unique_ptr<FolderChooser> chooser;
    std::unique_ptr<TransferJob> job;
};

std::unique_ptr<TransferActions> makeWindowTransferActions(std::shared_ptr<TemporariesJournal> journal) {
    return std::make_unique<WindowTransferActions>(
        [journal](const TransferRequest& request, TransferObserver& observer, GCancellable* cancellable) {
            // The lambda owns a share of the journal, so the journal lives as long as any copy of
            // this runner. It is dereferenced here without a check and must not be null.
            return runJournaledTransfer(request, observer, cancelledBy(cancellable), *journal);
        });
}

WindowTransferActions::WindowTransferActions(TransferRunner run)
    : run_(std::move(run)), mainLoop_(g_main_context_get_thread_default()) {}

WindowTransferActions::~WindowTransferActions() = default;

void WindowTransferActions::chooseAndTransfer(TransferOperation operation, std::vector<std::string> sources,
                                              std::optional<std::string> chooserFolder, Done done) {
    Call& call = begin(std::move(done));
    if (!displayOpened()) {
        endLater(call, {false, noDisplay(operation, true)});
        return;
    }
    call.chooser = std::make_unique<FolderChooser>(
        operation, chooserFolder, [this, &call, operation, sources = std::move(sources)](GFile* folder) {
            // Without a folder the call ends with no error and no job is started.
            if (!folder) {
                end(call, {true, std::nullopt});
                return;
            }
            const GCharPtr path(g_file_get_path(folder));
            // A GFile without a local path, such as one on a remote location, yields null. The
            // request takes a path, so the call ends here with the URI in its message.
            if (!path) {
                const GCharPtr uri(g_file_get_uri(folder));
                end(call, {false, ActionError{"Seçilen klasör yerel bir klasör değil: " + std::string(uri.get()) +
                                                  ". " + nothingDone(operation),
                                              ""}});
                return;
            }
            // The request gets copies of the captured values, since start destroys the chooser and
            // this callback may go with it. Nothing captured may be read after this line.
            start(call, {operation, sources, path.get()});
        });
    call.chooser->show();
}

void WindowTransferActions::transfer(TransferOperation operation, std::vector<std::string> sources,
                                     std::string destinationFolder, Done done) {
    Call& call = begin(std::move(done));
    if (!displayOpened()) {
        endLater(call, {false, noDisplay(operation, false)});
        return;
    }
    start(call, {operation, std::move(sources), std::move(destinationFolder)});
}

WindowTransferActions::Call& WindowTransferActions::begin(Done done) {
    // Each Call has its own heap allocation, so the reference handed out stays good while other
    // calls come and go.
    calls_.push_back(std::make_unique<Call>(std::move(done)));
    return *calls_.back();
}

void WindowTransferActions::start(Call& call, TransferRequest request) {
    // The chooser's work is over; it may be the one calling.
    call.chooser.reset();
    call.job = std::make_unique<TransferJob>(std::move(request), run_,
                                             [this, &call](const TransferEnd& ended) { end(call, ended); });
    call.job->start();
}

// The call is over: `done` is told, then the application let go.
void WindowTransferActions::end(Call& call, const TransferEnd& ended) {
    // Every call lies in calls_ until its end; it is kept alive until `done` has returned.
    const auto kept = std::find_if(calls_.begin(), calls_.end(),
                                   [&call](const std::unique_ptr<Call>& each) { return each.get() == &call; });
    // The Call leaves the list first, so `done` may start another call or destroy this object.
    // `over` keeps the job alive meanwhile, as `ended` may belong to it, and no member may be
    // touched after `done` has run.
    const std::unique_ptr<Call> over = std::move(*kept);
    calls_.erase(kept);
    Done done = std::move(call.done);
    std::move(done)(ended);
}

// Never within the call itself: its caller goes on after it returns, before it hears the end.
void WindowTransferActions::endLater(Call& call, TransferEnd ended) {
    // The Call stays in calls_ until the posted function runs, which keeps the captured reference
    // valid.
    mainLoop_.post([this, &call, ended = std::move(ended)] { end(call, ended); });
}

}  // namespace orv::app
