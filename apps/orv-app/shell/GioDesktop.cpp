#include "apps/orv-app/shell/GioDesktop.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "link/gdbus/PickedContextService.h"
#include "platform/linux/GObjectPtr.h"
#include "platform/linux/PeerProcess.h"

namespace orv::app {

using linux_platform::GCharPtr;
using linux_platform::GErrorPtr;
using linux_platform::GObjectPtr;

namespace {

// A file manager selects only a file it lists: GNOME Files 43 keeps a request for a file it does not
// list yet until it does, GNOME Files 48 drops it, and it lists a new file a little after the file
// appears. So the file is shown at once, and once more when the file manager has surely listed it.
constexpr guint showAgainMilliseconds = 1000;

// No auto-start: a new file is no reason to open a file manager window that was not there.
void callShowItems(GDBusConnection* bus, const char* uri, GCancellable* cancellable) {
    const gchar* uris[] = {uri, nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable, nullptr, nullptr);
}

struct ShowAgain {
    GObjectPtr<GDBusConnection> bus;
    GObjectPtr<GCancellable> cancellable;
    GCharPtr uri;
};

// Whether the process in `processFolder` (its /proc folder) has one of the files in `folder` mapped.
linux_platform::Refusal mapsOneOf(int processFolder, const std::string& folder) {
    const auto own = linux_platform::filesIn(folder);
    if (own.empty()) return "the extension's files cannot be found in " + folder;
    const auto mapped = linux_platform::filesMappedBy(processFolder);
    if (!mapped) return "the sender's process cannot be looked at";
    for (const auto& file : *mapped)
        if (std::ranges::find(own, file) != own.end()) return std::nullopt;
    return "the sender's process has none of the extension's files in " + folder + " loaded";
}

std::string failureMessage(const GError* error) { return error != nullptr ? error->message : "no answer"; }

void onPickedContext(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Desktop::ContextAnswer> answer(static_cast<Desktop::ContextAnswer*>(data));
    GError* rawError = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError);
    if (reply == nullptr) {
        const GErrorPtr error(rawError);
        const bool cancelled = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
        std::string detail = failureMessage(error.get());
        // A cancel comes only as the desktop goes: nobody waits for the answer then.
        if (!cancelled)
            (*answer)(ActionError{
                "Dosya yöneticisi hangi klasörün ve öğelerin seçili olduğunu bildirmedi; hiçbir şey yapılmadı.",
                std::move(detail)});
        return;
    }
    PickedContext context = link_gdbus::readPickedContext(reply);
    g_variant_unref(reply);
    (*answer)(std::move(context));
}

}  // namespace

GioDesktop::GioDesktop(GDBusConnection* bus, std::string extensionFiles)
    : bus_(linux_platform::refGObject(bus)),
      extensionFiles_(std::move(extensionFiles)),
      cancellable_(g_cancellable_new()) {}

GioDesktop::~GioDesktop() { g_cancellable_cancel(cancellable_.get()); }

void GioDesktop::showItem(const std::string& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) return;
    callShowItems(bus_.get(), uri.get(), cancellable_.get());
    auto* again = new ShowAgain{bus_, cancellable_, std::move(uri)};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, showAgainMilliseconds,
        [](gpointer data) -> gboolean {
            const auto& show = *static_cast<ShowAgain*>(data);
            if (!g_cancellable_is_cancelled(show.cancellable.get()))
                callShowItems(show.bus.get(), show.uri.get(), show.cancellable.get());
            return G_SOURCE_REMOVE;
        },
        again, [](gpointer data) { delete static_cast<ShowAgain*>(data); });
}

void GioDesktop::verifyHost(const ActionPost& post, HostVerdict verdict) {
    if (!g_dbus_is_unique_name(post.sender.c_str())) return verdict("it has no sender on the bus: " + post.sender);
    linux_platform::checkPeerProcess(
        bus_.get(), post.sender, cancellable_.get(),
        [folder = extensionFiles_](int processFolder) { return mapsOneOf(processFolder, folder); },
        [verdict = std::move(verdict)](const linux_platform::PeerVerdict& checked) {
            // A cancel comes only as the desktop goes: nobody waits for the verdict then.
            if (!checked.cancelled) verdict(checked.refusal);
        });
}

void GioDesktop::askPickedContext(const ActionPost& post, ContextAnswer answer) {
    // A signal that came on a connection without a bus has no sender to ask.
    if (!g_dbus_is_unique_name(post.sender.c_str()))
        return answer(ActionError{"Eylemi gönderen dosya yöneticisi bilinmiyor; hiçbir şey yapılmadı.",
                                  "sender: " + post.sender});
    g_dbus_connection_call(bus_.get(), post.sender.c_str(), hostObjectPath, hostInterface, pickedContextMethod,
                           g_variant_new(pickedContextArgumentType, post.serial),
                           G_VARIANT_TYPE(pickedContextReplyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           pickedContextTimeoutMilliseconds, cancellable_.get(), &onPickedContext,
                           new ContextAnswer(std::move(answer)));
}

}  // namespace orv::app
