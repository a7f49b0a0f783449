/*
 * Exports one read-only D-Bus object and answers its calls from the context that the host has
 * noted. GDBus calls onCall while a main context is iterated, and awaitQuestion does that
 * iterating for a command that would otherwise exit first. The two meet in answered_: onCall
 * raises it, and the waiting loop watches it.
 */
#include "apps/orv-host/PickedContextService.h"

#include <string>

#include "apps/orv-app/shell/PickedContext.h"

namespace orv::host {

namespace {

// The out arguments must match the "(bsas)" reply built in onCall, in number, order and type.
constexpr const char* introspection =
    "<node><interface name='app.orv.mac.Host'><method name='PickedContext'>"
    "<arg direction='out' type='b' name='hasTargeted'/><arg direction='out' type='s' name='targeted'/>"
    "<arg direction='out' type='as' name='selected'/></method></interface></node>";

// An empty path passes; a NUL byte inside a path fails, as does malformed UTF-8.
bool isText(const std::string& path) { return g_utf8_validate_len(path.data(), path.size(), nullptr) != FALSE; }

}  // namespace

PickedContextService::PickedContextService(GDBusConnection* bus, const StandInHost& host) : host_(host) {
    if (bus == nullptr) return;
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable{&PickedContextService::onCall, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_, app::hostObjectPath, node->interfaces[0], &vtable, this,
                                                      nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the node can go
    // now.
    g_dbus_node_info_unref(node);
}

PickedContextService::~PickedContextService() {
    if (bus_ == nullptr) return;
    // GDBus holds a bare pointer to this object, so the export must end before the object does. A
    // registration of 0 means that exporting failed.
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
}

void PickedContextService::onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    // The interface has one method, which GDBus has checked the call against.
    auto* self = static_cast<PickedContextService*>(data);
    // Counted before the paths are checked, so a question answered with an error also ends
    // awaitQuestion.
    ++self->answered_;
    const auto& targeted = self->host_.pickedTargeted();
    std::string targetedPath = targeted ? targeted->path() : std::string();
    bool allText = isText(targetedPath);
    GVariantBuilder selected;
    g_variant_builder_init(&selected, G_VARIANT_TYPE("as"));
    for (const auto& item : self->host_.pickedSelected()) {
        allText = allText && isText(item.path());
        // After the first path that is not text nothing more is added, since the list will be
        // dropped.
        if (allText) g_variant_builder_add(&selected, "s", item.path().c_str());
    }
    if (!allText) {
        // A D-Bus string is UTF-8, as every path of an action record is.
        g_variant_builder_clear(&selected);
        g_dbus_method_invocation_return_dbus_error(invocation, "app.orv.mac.Host.Error.NotText",
                                                   "a picked path is not UTF-8 text");
        return;
    }
    // This consumes the builder, which is why only the error path clears it. With no targeted
    // folder the reply carries false and an empty string.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(bsas)", static_cast<gboolean>(targeted.has_value()), targetedPath.c_str(), &selected));
}

void PickedContextService::awaitQuestion(std::size_t before, std::chrono::milliseconds limit) const {
    if (bus_ == nullptr) return;
    bool late = false;
    // Besides setting the limit, the timer wakes the blocking iteration below, which could
    // otherwise sleep on when no question comes.
    const guint timer = g_timeout_add(static_cast<guint>(limit.count()), [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
    }, &late);
    while (answered_ <= before && !late) g_main_context_iteration(nullptr, TRUE);
    // A timer that has fired has removed itself; one still pending must go, because it points to
    // the local `late`.
    if (!late) g_source_remove(timer);
}

}  // namespace orv::host
