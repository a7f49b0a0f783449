/*
 * Adapts the copy engine to GLib: a GCancellable becomes a function to poll, the journal gets a
 * path below the user state folder, and its clean-up runs as a worker job that hands its result to
 * a callback.
 */
#include "apps/orv-app/transfer/glib/TransferGLib.h"

#include <utility>

#include "platform/linux/GObjectPtr.h"
#include "platform/linux/WorkerJob.h"

namespace orv::app {

Cancelled cancelledBy(GCancellable* cancellable) {
    if (cancellable == nullptr) return {};
    return [cancellable] { return g_cancellable_is_cancelled(cancellable) != FALSE; };
}

std::string defaultJournalFolder() {
    // The GCharPtr temporary frees GLib's string at the end of the full expression, after the
    // returned std::string has copied it.
    return linux_platform::GCharPtr(g_build_filename(g_get_user_state_dir(), "orv", "transfers", nullptr)).get();
}

void removeAbandonedMeanwhile(std::shared_ptr<TemporariesJournal> journal, GCancellable* cancellable,
                              std::function<void(std::vector<InterruptedMove>)> found) {
    // The job owns the journal and the completion holds its own reference to the cancellable, so
    // the caller may drop both.
    linux_platform::WorkerJob<std::vector<InterruptedMove>>::run(
        [journal = std::move(journal)] { return journal->removeAbandoned(); },
        [cancelled = linux_platform::refGObject(cancellable),
         found = std::move(found)](std::vector<InterruptedMove>& interrupted) {
            // After a cancel, whoever gave `found` may be gone.
            if (cancelled && g_cancellable_is_cancelled(cancelled.get())) return;
            found(std::move(interrupted));
        });
}

}  // namespace orv::app
