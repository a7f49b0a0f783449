#include "platform/linux/BusNameOwners.h"

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Mutex.h"
#include "platform/linux/GLibMainQueue.h"

namespace orv::linux_platform {

namespace {

constexpr const char* busDaemon = "org.freedesktop.DBus";
constexpr const char* busDaemonPath = "/org/freedesktop/DBus";

std::string ownerChangeRule(const std::string& name) {
    return "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
           "path='/org/freedesktop/DBus',arg0='" +
           name + "'";
}

// Sent without waiting for the reply, and queued before this returns: a message sent after it on the
// same connection reaches the daemon after it.
void sendToDaemon(GDBusConnection* bus, const char* method, const std::string& rule) {
    g_dbus_connection_call(bus, busDaemon, busDaemonPath, busDaemon, method, g_variant_new("(s)", rule.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// Only the daemon can send as org.freedesktop.DBus: it sets the sender of every message itself.
bool isFromDaemon(GDBusMessage* message) { return g_strcmp0(g_dbus_message_get_sender(message), busDaemon) == 0; }

bool isOwnerChange(GDBusMessage* message) {
    return g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL && isFromDaemon(message) &&
           g_strcmp0(g_dbus_message_get_interface(message), busDaemon) == 0 &&
           g_strcmp0(g_dbus_message_get_member(message), "NameOwnerChanged") == 0 &&
           g_strcmp0(g_dbus_message_get_path(message), busDaemonPath) == 0 &&
           g_dbus_message_get_body(message) != nullptr &&
           g_variant_is_of_type(g_dbus_message_get_body(message), G_VARIANT_TYPE("(sss)"));
}

bool isReply(GDBusMessage* message) {
    const auto type = g_dbus_message_get_message_type(message);
    return (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR) && isFromDaemon(message);
}

}  // namespace

struct BusNameOwners::Subscription::Subscriber {
    Subscriber(GMainContext* context, std::function<void(bool)> observer_)
        : queue(context ? context : g_main_context_default()), observer(std::move(observer_)) {}

    // Tells the observer on its context's next iteration, unless the subscription has ended by then.
    // The task holds the subscriber, and with it the queue, until it has run.
    static void tell(std::shared_ptr<Subscriber> subscriber, bool hasOwner) {
        GLibMainQueue& queue = subscriber->queue;
        queue.dispatchAfter(queue.now(), [subscriber = std::move(subscriber), hasOwner] {
            if (subscriber->live.load()) subscriber->observer(hasOwner);
        });
    }

    GLibMainQueue queue;
    std::function<void(bool)> observer;
    std::atomic<bool> live = true;
};

BusNameOwners::Subscription& BusNameOwners::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Subscription ended(std::move(*this));
        subscriber_ = std::move(other.subscriber_);
    }
    return *this;
}

BusNameOwners::Subscription::~Subscription() {
    if (subscriber_) subscriber_->live = false;
}

// What is known of each watched name. The daemon reports every owner change that follows the watch's
// match rule, in order, and answers a question sent after the rule only once it has reported every
// change before the answer; so the last change reported, when there is one, is the current owner
// whatever the answer said, and the answer counts only while no change has been reported.
struct BusNameOwners::Names {
    using Subscriber = Subscription::Subscriber;
    struct Owner {
        bool known = false;  // answered, or a change reported
        bool hasOwner = false;
        std::vector<std::weak_ptr<Subscriber>> subscribers;

        std::optional<bool> answer() const { return known ? std::optional(hasOwner) : std::nullopt; }
    };

    // Under the lock: the name's entry, its watch started when it is new.
    Owner& watched(GDBusConnection* bus, const std::string& name) ORV_REQUIRES(mutex) {
        auto [entry, isNew] = owners.try_emplace(name);
        if (isNew) ask(bus, name);
        return entry->second;
    }

    // Under the lock: starts the watch of a name just added. The question's serial is recorded
    // before the filter, which takes the lock too, can see its reply.
    void ask(GDBusConnection* bus, const std::string& name) ORV_REQUIRES(mutex) {
        sendToDaemon(bus, "AddMatch", ownerChangeRule(name));
        GDBusMessage* question = g_dbus_message_new_method_call(busDaemon, busDaemonPath, busDaemon, "NameHasOwner");
        g_dbus_message_set_body(question, g_variant_new("(s)", name.c_str()));
        guint32 serial = 0;
        if (g_dbus_connection_send_message(bus, question, G_DBUS_SEND_MESSAGE_FLAGS_NONE, &serial, nullptr))
            questions.emplace(serial, name);
        else owners.find(name)->second.known = true;  // closed: no owner, ever
        g_object_unref(question);
    }

    // Records what became known of `name` and tells its subscribers; `answer` is the daemon's reply
    // to the question, which a change reported before it overrides.
    void learn(std::string_view name, bool hasOwner, bool answer) {
        std::vector<std::shared_ptr<Subscriber>> told;
        {
            const MutexLock lock(mutex);
            const auto watched = owners.find(name);
            if (watched == owners.end()) return;
            auto& owner = watched->second;
            if (answer && owner.known) return;
            owner.known = true;
            owner.hasOwner = hasOwner;
            std::erase_if(owner.subscribers, [&](const std::weak_ptr<Subscriber>& weak) {
                auto subscriber = weak.lock();
                if (!subscriber) return true;  // its subscription has ended
                told.push_back(std::move(subscriber));
                return false;
            });
        }
        for (auto& subscriber : told) Subscriber::tell(std::move(subscriber), hasOwner);
    }

    void answered(guint32 serial, GDBusMessage* reply) {
        std::string name;
        {
            const MutexLock lock(mutex);
            const auto question = questions.find(serial);
            if (question == questions.end()) return;
            name = std::move(question->second);
            questions.erase(question);
        }
        // An error for NameHasOwner means the daemon could not say: taken as no owner.
        GVariant* body = g_dbus_message_get_body(reply);
        gboolean hasOwner = FALSE;
        if (g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN && body != nullptr &&
            g_variant_is_of_type(body, G_VARIANT_TYPE("(b)")))
            g_variant_get(body, "(b)", &hasOwner);
        learn(name, hasOwner != FALSE, true);
    }

    Mutex mutex;  // the filter takes it on GDBus's worker thread, so no call that waits for the bus is made under it
    std::map<std::string, Owner, std::less<>> owners ORV_GUARDED_BY(mutex);
    std::map<guint32, std::string> questions
        ORV_GUARDED_BY(mutex);  // the NameHasOwner questions not yet answered, by serial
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
        { const MutexLock lock(filter->names->mutex); }
        delete filter;
    }

    std::shared_ptr<Names> names;
    std::atomic<Names*> published = nullptr;
};

GDBusMessage* BusNameOwners::onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming) return message;
    Names* names = static_cast<Filter*>(data)->published.load(std::memory_order_acquire);
    if (isOwnerChange(message)) {
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(g_dbus_message_get_body(message), "(&s&s&s)", &name, &oldOwner, &newOwner);
        names->learn(name, *newOwner != '\0', false);
    } else if (isReply(message)) {
        names->answered(g_dbus_message_get_reply_serial(message), message);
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
        const MutexLock lock(names_->mutex);
        for (const auto& [name, owner] : names_->owners) sendToDaemon(bus_, "RemoveMatch", ownerChangeRule(name));
    }
    g_object_unref(bus_);
}

bool BusNameOwners::isConnected() const { return bus_ && !g_dbus_connection_is_closed(bus_); }

void BusNameOwners::watch(std::string_view name) const { static_cast<void>(hasOwner(name)); }

std::optional<bool> BusNameOwners::hasOwner(std::string_view name) const {
    if (!isConnected()) return false;
    const std::string wanted(name);
    if (!g_dbus_is_name(wanted.c_str())) return false;
    const MutexLock lock(names_->mutex);
    return names_->watched(bus_, wanted).answer();
}

BusNameOwners::Subscription BusNameOwners::subscribe(std::string_view name, GMainContext* context,
                                                     std::function<void(bool hasOwner)> observer) const {
    auto subscriber = std::make_shared<Subscription::Subscriber>(context, std::move(observer));
    const std::string wanted(name);
    std::optional<bool> known = false;
    if (isConnected() && g_dbus_is_name(wanted.c_str())) {
        const MutexLock lock(names_->mutex);
        auto& owner = names_->watched(bus_, wanted);
        owner.subscribers.push_back(subscriber);
        known = owner.answer();
    }
    if (known) Subscription::Subscriber::tell(subscriber, *known);
    return Subscription(std::move(subscriber));
}

}  // namespace orv::linux_platform
