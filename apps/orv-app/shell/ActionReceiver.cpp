#include "apps/orv-app/shell/ActionReceiver.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"

namespace orv::app {

namespace {

void ignore(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) {}

}  // namespace

// A signal's handler is told its sender but not its serial, which only the message holds: the filter
// reads each notification from the message as it comes in and hands it to the receiver's main context.
struct ActionReceiver::Arrivals {
    struct Arrival {
        ActionPost post;
        std::string object;
    };

    explicit Arrivals(ActionReceiver* owner) : receiver(owner), context(g_main_context_ref_thread_default()) {}
    ~Arrivals() { g_main_context_unref(context); }

    // On the worker thread.
    void add(Arrival arrival, const std::shared_ptr<Arrivals>& self) {
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(arrival));
        if (scheduled) return;
        scheduled = true;
        auto* held = new Held{self};
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, &Arrivals::onIdle, held, [](gpointer data) { delete static_cast<Held*>(data); });
        held->published.store(true, std::memory_order_release);
        g_source_attach(source, context);
        g_source_unref(source);
    }

    // What the idle source holds. GLib's context lock orders the hand-over to the main thread, but the
    // thread sanitizer cannot see GLib's locks: the holder is also published with a release store.
    struct Held {
        std::shared_ptr<Arrivals> arrivals;
        std::atomic<bool> published = false;
    };

    // On the receiver's context: hands on every arrival, in order, unless the receiver is gone.
    static gboolean onIdle(gpointer data) {
        auto* held = static_cast<Held*>(data);
        static_cast<void>(held->published.load(std::memory_order_acquire));
        Arrivals& self = *held->arrivals;
        std::deque<Arrival> arrived;
        {
            std::lock_guard lock(self.mutex);
            arrived.swap(self.waiting);
            self.scheduled = false;
        }
        for (auto& arrival : arrived)
            if (self.receiver != nullptr) self.receiver->receive(arrival.post, arrival.object);
        return G_SOURCE_REMOVE;
    }

    ActionReceiver* receiver;  // on the receiver's context only; null once it is gone
    GMainContext* context;
    std::mutex mutex;
    std::deque<Arrival> waiting;
    bool scheduled = false;
};

ActionReceiver::ActionReceiver(GDBusConnection* bus, ActionLog& log, bool echo, Receive receive)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      log_(log),
      echo_(echo),
      receive_(std::move(receive)),
      arrivals_(std::make_shared<Arrivals>(this)) {
    filter_ = g_dbus_connection_add_filter(bus_, &ActionReceiver::onMessage, new std::shared_ptr<Arrivals>(arrivals_),
                                           [](gpointer data) { delete static_cast<std::shared_ptr<Arrivals>*>(data); });
    // The subscription asks the bus for the notifications (its match rule); the filter reads them.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, nullptr, linux_platform::notificationInterface, linux_platform::notificationSignal,
        linux_platform::notificationObjectPath, actionNotificationName().c_str(), G_DBUS_SIGNAL_FLAGS_NONE, &ignore,
        nullptr, nullptr);
}

ActionReceiver::~ActionReceiver() {
    arrivals_->receiver = nullptr;
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_dbus_connection_remove_filter(bus_, filter_);
    g_object_unref(bus_);
}

GDBusMessage* ActionReceiver::onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL ||
        g_strcmp0(g_dbus_message_get_path(message), linux_platform::notificationObjectPath) != 0 ||
        g_strcmp0(g_dbus_message_get_interface(message), linux_platform::notificationInterface) != 0 ||
        g_strcmp0(g_dbus_message_get_member(message), linux_platform::notificationSignal) != 0)
        return message;
    // Any process may send a signal of this name; one of another shape is no notification.
    GVariant* body = g_dbus_message_get_body(message);
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)"))) return message;
    const gchar* name = nullptr;
    const gchar* object = nullptr;
    g_variant_get(body, "(&s&s)", &name, &object);
    if (name != actionNotificationName()) return message;
    const gchar* sender = g_dbus_message_get_sender(message);
    const auto& arrivals = *static_cast<std::shared_ptr<Arrivals>*>(data);
    arrivals->add({{sender != nullptr ? sender : "", g_dbus_message_get_serial(message)}, object}, arrivals);
    return message;
}

void ActionReceiver::receive(const ActionPost& post, const std::string& object) {
    // Logged before anything is done with it.
    const ActionLine line = describeAction(object);
    log_.append(line.text);
    if (echo_) {
        std::printf("%s\n", line.text.c_str());
        std::fflush(stdout);
    }
    if (line.action) receive_(*line.action, post);
}

}  // namespace orv::app
