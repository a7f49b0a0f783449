/*
 * Answers the main application's question over D-Bus from the contexts kept for the host's posts.
 * A call arrives in onCall, which starts a check of the calling process; the check's callback then
 * refuses, or hands the serial to answer, which takes the context and builds the reply. The open
 * invocation travels along until one of GDBus's return calls uses it up. readPickedContext unpacks
 * the same reply in the asking process.
 */
#include "link/gdbus/PickedContextService.h"

#include <optional>
#include <string>
#include <sys/stat.h>

#include "platform/linux/InfoPlist.h"
#include "platform/linux/PeerProcess.h"

namespace orv::link_gdbus {

using linux_platform::bundleExecutable;
using linux_platform::checkPeerProcess;
using linux_platform::PeerVerdict;
using linux_platform::readInfoPlist;
using linux_platform::Refusal;

namespace {

// GDBus checks calls and replies against this text, so its names and types must stay in step with
// the constants in PickedContext.h and the "(u)" and "(bsas)" formats below.
constexpr const char* introspection =
    "<node><interface name='app.orv.mac.Host'><method name='PickedContext'>"
    "<arg direction='in' type='u' name='serial'/>"
    "<arg direction='out' type='b' name='hasTargeted'/><arg direction='out' type='s' name='targeted'/>"
    "<arg direction='out' type='as' name='selected'/></method></interface></node>";

constexpr const char* accessDenied = "org.freedesktop.DBus.Error.AccessDenied";

// The length is passed, so a NUL byte inside a path fails too and c_str() cannot cut one short.
// The empty string passes.
bool isText(const std::string& path) { return g_utf8_validate_len(path.data(), path.size(), nullptr) != FALSE; }

// Whether the process in `processFolder` (its /proc folder) runs the executable of the application
// bundle at `bundlePath`: the same file, by device and inode, whatever path either was reached by.
Refusal runsExecutableOf(const std::string& bundlePath, int processFolder) {
    const auto info = readInfoPlist(bundlePath + "/Contents/Info.plist");
    const auto executable = info ? bundleExecutable(bundlePath, *info) : std::nullopt;
    struct stat expected = {};
    if (!executable || ::stat(executable->c_str(), &expected) != 0)
        return "the main application's executable cannot be found in " + bundlePath;
    struct stat running = {};
    // Flags of 0 follow the exe link to the running file itself. If the executable was replaced by
    // a new file after the caller started, the inodes differ and the caller is refused.
    if (::fstatat(processFolder, "exe", &running, 0) != 0) return "the caller's executable cannot be seen";
    if (running.st_dev != expected.st_dev || running.st_ino != expected.st_ino)
        return "the caller does not run " + *executable;
    return std::nullopt;
}

}  // namespace

PickedContextService::PickedContextService(GDBusConnection* bus, PickedContexts& contexts,
                                           const FileURL& mainApplication)
    : bus_(linux_platform::refGObject(bus)), contexts_(contexts), mainApplication_(mainApplication.path()) {
    if (!bus_) return;
    cancellable_.reset(g_cancellable_new());
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable{&PickedContextService::onCall, nullptr, nullptr, {}};
    // Gives 0 when the object cannot be registered, which isExported reports. The registration
    // keeps its own reference to the interface, so the node can go, but holds only a bare pointer
    // to this service.
    registration_ = g_dbus_connection_register_object(bus_.get(), hostObjectPath, node->interfaces[0], &vtable, this,
                                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

PickedContextService::~PickedContextService() {
    if (!bus_) return;
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
    // Checks still under way hold a bare pointer to this service; the cancelled verdict is what
    // keeps their callback from using it.
    g_cancellable_cancel(cancellable_.get());
}

void PickedContextService::onCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    // The interface has one method, which GDBus has checked the call against.
    auto* service = static_cast<PickedContextService*>(self);
    guint32 serial = 0;
    g_variant_get(parameters, "(u)", &serial);
    if (sender == nullptr) return service->refuse(invocation, accessDenied, "only the main application is answered");
    checkPeerProcess(
        bus, sender, service->cancellable_.get(),
        [bundle = service->mainApplication_](int processFolder) { return runsExecutableOf(bundle, processFolder); },
        [service, invocation, serial](const PeerVerdict& verdict) {
            // The service is gone; the caller still gets its answer.
            if (verdict.cancelled)
                return g_dbus_method_invocation_return_dbus_error(invocation, "app.orv.mac.Host.Error.Gone",
                                                                  "the host is closing");
            if (verdict.refusal)
                return service->refuse(invocation, accessDenied,
                                       ("only the main application is answered: " + *verdict.refusal).c_str());
            service->answer(invocation, serial);
        });
}

void PickedContextService::answer(GDBusMethodInvocation* invocation, std::uint32_t serial) {
    // Taken before the text check: a post with a path that is not UTF-8 gets notTextError once,
    // and unknownPostError when asked about again.
    const auto context = contexts_.take(serial);
    if (!context)
        return refuse(invocation, unknownPostError,
                      "no cut or paste was posted under this serial, or it was asked for already");
    // D-Bus has no null string, so an absent folder travels as false with an empty text.
    const std::string targeted = context->targeted.value_or(std::string());
    bool allText = isText(targeted);
    GVariantBuilder selected;
    g_variant_builder_init(&selected, G_VARIANT_TYPE("as"));
    for (const auto& path : context->selected) {
        // After the first bad path nothing more is added, as a GVariant string must be UTF-8.
        allText = allText && isText(path);
        if (allText) g_variant_builder_add(&selected, "s", path.c_str());
    }
    if (!allText) {
        // Only g_variant_new below would use up the builder, so this way out has to free it.
        g_variant_builder_clear(&selected);
        return refuse(invocation, notTextError, "a picked path is not UTF-8 text");
    }
    ++answered_;
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(bsas)", static_cast<gboolean>(context->targeted.has_value()), targeted.c_str(), &selected));
}

PickedContext readPickedContext(GVariant* reply) {
    gboolean hasTargeted = FALSE;
    const gchar* targeted = nullptr;
    GVariantIter* selected = nullptr;
    // The & borrows the text from the reply, which must have this type; the iterator is newly
    // allocated and freed below.
    g_variant_get(reply, "(b&sas)", &hasTargeted, &targeted, &selected);
    PickedContext context;
    if (hasTargeted) context.targeted = targeted;
    for (const gchar* path = nullptr; g_variant_iter_next(selected, "&s", &path);) context.selected.emplace_back(path);
    g_variant_iter_free(selected);
    return context;
}

void PickedContextService::refuse(GDBusMethodInvocation* invocation, const char* error, const char* message) {
    ++answered_;
    g_dbus_method_invocation_return_dbus_error(invocation, error, message);
}

}  // namespace orv::link_gdbus
