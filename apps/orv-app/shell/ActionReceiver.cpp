#include "apps/orv-app/shell/ActionReceiver.h"

#include <utility>

#include "link/ActionDelivery.h"
#include "platform/Mutex.h"
#include "platform/linux/DbusNotificationCenter.h"

namespace orv::app {

namespace {

void ignore(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) {}

}  // namespace

// A signal's handler is told its sender but not its serial, which only the message holds: the filter
// reads each notification from the message as it comes in and posts it to the receiver's main loop.
// The filter may still run after it is removed, so it posts only while the receiver is there.
struct ActionReceiver::Arrivals {
    explicit Arrivals(ActionReceiver* owner) : receiver(owner) {}

    Mutex mutex;
    ActionReceiver* receiver ORV_GUARDED_BY(mutex);  // null once it is going
};

ActionReceiver::ActionReceiver(GDBusConnection* bus, ActionLog& log, Receive receive)
    : bus_(linux_platform::refGObject(bus)),
      log_(log),
      receive_(std::move(receive)),
      post_(g_main_context_get_thread_default()),
      arrivals_(std::make_shared<Arrivals>(this)) {
    filter_ =
        g_dbus_connection_add_filter(bus_.get(), &ActionReceiver::onMessage, new std::shared_ptr<Arrivals>(arrivals_),
                                     [](gpointer data) { delete static_cast<std::shared_ptr<Arrivals>*>(data); });
    // The subscription asks the bus for the notifications (its match rule); the filter reads them.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), nullptr, linux_platform::notificationInterface, linux_platform::notificationSignal,
        linux_platform::notificationObjectPath, actionNotificationName().c_str(), G_DBUS_SIGNAL_FLAGS_NONE, &ignore,
        nullptr, nullptr);
}

ActionReceiver::~ActionReceiver() {
    {
        const MutexLock lock(arrivals_->mutex);
        arrivals_->receiver = nullptr;
    }
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    g_dbus_connection_remove_filter(bus_.get(), filter_);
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
    ActionPost post{sender != nullptr ? sender : "", g_dbus_message_get_serial(message)};
    Arrivals& arrivals = **static_cast<std::shared_ptr<Arrivals>*>(data);
    const MutexLock lock(arrivals.mutex);
    if (ActionReceiver* receiver = arrivals.receiver)
        receiver->post_.post(
            [receiver, post = std::move(post), text = std::string(object)] { receiver->receive(post, text); });
    return message;
}

void ActionReceiver::receive(const ActionPost& post, const std::string& object) {
    // Logged before anything is done with it.
    const ActionLine line = describeAction(object);
    log_.append(line.text);
    if (line.action) receive_(*line.action, post);
}

}  // namespace orv::app
