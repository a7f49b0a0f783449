#include "platform/linux/BusNameOwners.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/linux/DbusNotificationCenter.h"

namespace orv::linux_platform {

namespace {

constexpr const char* busDaemon = "org.freedesktop.DBus";
constexpr const char* busDaemonPath = "/org/freedesktop/DBus";

std::string ownerChangeRule(const std::string& name) {
    return "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
           "path='/org/freedesktop/DBus',arg0='" + name + "'";
}

// Sent without waiting for the reply, and queued before this returns: a call made after it on the
// same connection reaches the daemon after it.
void sendToDaemon(GDBusConnection* bus, const char* method, const std::string& rule) {
    g_dbus_connection_call(bus, busDaemon, busDaemonPath, busDaemon, method, g_variant_new("(s)", rule.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

bool isOwnerChange(GDBusMessage* message) {
    // Only the daemon can send as org.freedesktop.DBus: it sets the sender of every message itself.
    return g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL &&
           g_strcmp0(g_dbus_message_get_sender(message), busDaemon) == 0 &&
           g_strcmp0(g_dbus_message_get_interface(message), busDaemon) == 0 &&
           g_strcmp0(g_dbus_message_get_member(message), "NameOwnerChanged") == 0 &&
           g_strcmp0(g_dbus_message_get_path(message), busDaemonPath) == 0 && g_dbus_message_get_body(message) != nullptr &&
           g_variant_is_of_type(g_dbus_message_get_body(message), G_VARIANT_TYPE("(sss)"));
}

}  // namespace

// What is known of each watched name. The daemon reports every owner change that follows the watch's
// match rule, in order, and answers a question sent after the rule only once it has reported every
// change before the answer; so the last change reported, when there is one, is the current owner
// whatever the answer said, and the answer counts only while no change has been reported.
struct BusNameOwners::Names {
    struct Owner {
        bool known = false;  // answered, or a change reported
        bool hasOwner = false;
    };

    void ownerChanged(std::string_view name, bool hasOwner) {
        std::lock_guard lock(mutex);
        if (auto watched = owners.find(name); watched != owners.end()) watched->second = {true, hasOwner};
    }

    std::mutex mutex;  // never held across a call to the bus: the filter takes it on GDBus's worker thread
    std::map<std::string, Owner, std::less<>> owners;
};

// What the filter holds. GLib's lock already orders its making before the filter's first run, and
// the filter's last run before its freeing, but ThreadSanitizer cannot see GLib's locks: the names
// are also published with a release store, and the freeing first takes the names' lock, which the
// filter's every use of them ends by releasing.
struct BusNameOwners::Filter {
    explicit Filter(std::shared_ptr<Names> watched) : names(std::move(watched)) {
        published.store(names.get(), std::memory_order_release);
    }
    static void destroy(gpointer data) {
        auto* filter = static_cast<Filter*>(data);
        { std::lock_guard lock(filter->names->mutex); }
        delete filter;
    }

    std::shared_ptr<Names> names;
    std::atomic<Names*> published = nullptr;
};

GDBusMessage* BusNameOwners::onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (incoming && isOwnerChange(message)) {
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(g_dbus_message_get_body(message), "(&s&s&s)", &name, &oldOwner, &newOwner);
        static_cast<Filter*>(data)->published.load(std::memory_order_acquire)->ownerChanged(name, *newOwner != '\0');
    }
    return message;
}

BusNameOwners::BusNameOwners(GDBusConnection* bus)
    : bus_(bus ? static_cast<GDBusConnection*>(g_object_ref(bus)) : nullptr), names_(std::make_shared<Names>()) {
    if (!bus_) return;
    filter_ = g_dbus_connection_add_filter(bus_, &onMessage, new Filter(names_), &Filter::destroy);
}

BusNameOwners::~BusNameOwners() {
    if (!bus_) return;
    g_dbus_connection_remove_filter(bus_, filter_);
    if (!g_dbus_connection_is_closed(bus_)) {
        std::lock_guard lock(names_->mutex);
        for (const auto& [name, owner] : names_->owners) sendToDaemon(bus_, "RemoveMatch", ownerChangeRule(name));
    }
    g_object_unref(bus_);
}

bool BusNameOwners::hasOwner(std::string_view name) const {
    if (!bus_ || g_dbus_connection_is_closed(bus_)) return false;
    const std::string wanted(name);
    if (!g_dbus_is_name(wanted.c_str())) return false;
    {
        std::lock_guard lock(names_->mutex);
        auto [watched, isNew] = names_->owners.try_emplace(wanted);
        if (watched->second.known) return watched->second.hasOwner;
        // Under the lock, so that the rule goes out before any thread's first question.
        if (isNew) sendToDaemon(bus_, "AddMatch", ownerChangeRule(wanted));
    }
    const bool answer = busNameHasOwner(bus_, wanted);
    std::lock_guard lock(names_->mutex);
    auto& owner = names_->owners.find(wanted)->second;
    if (!owner.known) owner = {true, answer};
    return owner.hasOwner;
}

}  // namespace orv::linux_platform
