/*
 * Sends and receives notifications as broadcast signals on a D-Bus connection. A post packs name
 * and object into one signal message; an observer's match on the name lets only its own signals
 * reach onPosted, which passes the object on. The centre and each live Observation hold their own
 * reference to the connection, so neither depends on the other's lifetime. With a null bus, posts
 * and subscriptions do nothing.
 */
#include "platform/linux/DbusNotificationCenter.h"

#include <utility>

#include "platform/linux/GObjectPtr.h"

namespace orv::linux_platform {

namespace {

// Embedded NULs fail too: "a\0b" is refused here, where c_str() would otherwise cut it to "a" in
// the message.
bool isDbusString(const std::string& text) { return g_utf8_validate_len(text.data(), text.size(), nullptr) != FALSE; }

using Observer = std::function<void(const std::string&)>;

void onPosted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
              gpointer data) {
    // Any process may send a signal of this name; one of another shape is no notification.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;
    const gchar* name = nullptr;
    const gchar* object = nullptr;
    // The & formats borrow both strings from `parameters`, so nothing is freed here; the observer
    // gets a std::string made from `object` for the call.
    g_variant_get(parameters, "(&s&s)", &name, &object);
    (*static_cast<Observer*>(data))(object);
}

}  // namespace

DbusNotificationCenter::DbusNotificationCenter(GDBusConnection* bus, PostWriteOut writeOut)
    : bus_(bus ? static_cast<GDBusConnection*>(g_object_ref(bus)) : nullptr), writeOut_(writeOut) {}

DbusNotificationCenter::~DbusNotificationCenter() {
    if (bus_) g_object_unref(bus_);
}

std::optional<std::uint32_t> DbusNotificationCenter::postNotification(const std::string& name,
                                                                      const std::string& object) {
    if (!bus_ || !isDbusString(name) || !isDbusString(object)) return std::nullopt;
    // Sent as a message of its own, for the serial the connection gives it (emitting gives none).
    const GObjectPtr<GDBusMessage> signal(
        g_dbus_message_new_signal(notificationObjectPath, notificationInterface, notificationSignal));
    // The new variant is floating and the message takes it over, so it needs no unref here.
    g_dbus_message_set_body(signal.get(), g_variant_new("(ss)", name.c_str(), object.c_str()));
    guint32 serial = 0;
    if (!g_dbus_connection_send_message(bus_, signal.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, &serial, nullptr))
        return std::nullopt;
    // Delivered immediately either way: GDBus's worker thread writes the signal out at once.
    if (writeOut_ == PostWriteOut::beforeReturning) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    // A serial means the connection accepted the message, not that an observer received it.
    return serial;
}

DbusNotificationCenter::Observation DbusNotificationCenter::addObserver(const std::string& name, Observer observer) {
    if (!bus_) return {};
    // The null sender matches every process. GLib owns the heap copy of the observer and deletes
    // it through the last argument after the subscription ends.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_, nullptr, notificationInterface, notificationSignal, notificationObjectPath, name.c_str(),
        G_DBUS_SIGNAL_FLAGS_NONE, &onPosted, new Observer(std::move(observer)),
        [](gpointer data) { delete static_cast<Observer*>(data); });
    return Observation(static_cast<GDBusConnection*>(g_object_ref(bus_)), subscription);
}

DbusNotificationCenter::Observation::Observation(Observation&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), subscription_(std::exchange(other.subscription_, 0)) {}

DbusNotificationCenter::Observation& DbusNotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // `old` takes the current subscription and ends it on leaving this block; overwriting the
        // fields directly would leak it and its connection reference.
        Observation old(std::move(*this));
        bus_ = std::exchange(other.bus_, nullptr);
        subscription_ = std::exchange(other.subscription_, 0);
    }
    return *this;
}

DbusNotificationCenter::Observation::~Observation() {
    if (!bus_) return;
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

bool busNameHasOwner(GDBusConnection* bus, std::string_view name) {
    if (!bus) return false;
    const std::string owned(name);
    if (!g_dbus_is_name(owned.c_str())) return false;
    // Asking for reply type (b) turns an answer of another shape into a null reply, so the
    // unpacking below can rely on it.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", owned.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    gboolean hasOwner = FALSE;
    g_variant_get(reply, "(b)", &hasOwner);
    g_variant_unref(reply);
    return hasOwner != FALSE;
}

}  // namespace orv::linux_platform
