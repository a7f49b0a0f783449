#include "apps/orv-app/shell/ActionReceiver.h"

#include <cstdio>
#include <utility>

#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"

namespace orv::app {

ActionReceiver::ActionReceiver(GDBusConnection* bus, ActionLog& log, bool echo, Receive receive)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), log_(log), echo_(echo), receive_(std::move(receive)) {
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, nullptr, linux_platform::notificationInterface, linux_platform::notificationSignal,
        linux_platform::notificationObjectPath, actionNotificationName().c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
        &ActionReceiver::onPosted, this, nullptr);
}

ActionReceiver::~ActionReceiver() {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

void ActionReceiver::onPosted(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
    // Any process may send a signal of this name; one of another shape is no notification.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;
    auto* self = static_cast<ActionReceiver*>(data);
    const gchar* object = nullptr;
    g_variant_get(parameters, "(&s&s)", nullptr, &object);
    // Logged before anything is done with it.
    const ActionLine line = describeAction(object);
    self->log_.append(line.text);
    if (self->echo_) {
        std::printf("%s\n", line.text.c_str());
        std::fflush(stdout);
    }
    if (line.action) self->receive_(*line.action, sender != nullptr ? sender : "");
}

}  // namespace orv::app
