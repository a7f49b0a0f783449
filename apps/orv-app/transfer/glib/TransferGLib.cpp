#include "apps/orv-app/transfer/glib/TransferGLib.h"

#include <mutex>
#include <utility>

#include "platform/linux/GObjectPtr.h"

namespace orv::app {

namespace {

// What the main thread hands to the remover's GTask thread, and back, passes under this lock: GLib's
// own hand-over is one the thread sanitizer cannot see. Made before any thread, so that no thread
// sees it being made.
std::mutex handOver;

}  // namespace

Cancelled cancelledBy(GCancellable* cancellable) {
    if (cancellable == nullptr) return {};
    return [cancellable] { return g_cancellable_is_cancelled(cancellable) != FALSE; };
}

std::string defaultJournalFolder() {
    return linux_platform::GCharPtr(g_build_filename(g_get_user_state_dir(), "orv", "transfers", nullptr)).get();
}

void removeAbandonedMeanwhile(std::shared_ptr<TemporariesJournal> journal, GCancellable* cancellable,
                              std::function<void(std::vector<InterruptedMove>)> found) {
    struct Work {
        std::shared_ptr<TemporariesJournal> journal;
        std::function<void(std::vector<InterruptedMove>)> found;
        std::vector<InterruptedMove> interrupted;  // under handOver
    };
    auto* handed = new Work{std::move(journal), std::move(found), {}};
    GTask* task = g_task_new(
        nullptr, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Work> work(static_cast<Work*>(data));
            std::vector<InterruptedMove> interrupted;
            {
                const std::lock_guard lock(handOver);
                interrupted.swap(work->interrupted);
            }
            // False after a cancel: whoever gave `found` may be gone.
            if (g_task_propagate_boolean(G_TASK(result), nullptr)) work->found(std::move(interrupted));
        },
        handed);
    g_task_set_task_data(task, handed, nullptr);
    { const std::lock_guard published(handOver); }
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
        auto& work = *static_cast<Work*>(data);
        { const std::lock_guard published(handOver); }
        auto interrupted = work.journal->removeAbandoned();
        {
            const std::lock_guard lock(handOver);
            work.interrupted = std::move(interrupted);
        }
        g_task_return_boolean(running, TRUE);
    });
    g_object_unref(task);
}

}  // namespace orv::app
