// What receives the actions: Orv's subscription to the notification "app.orv.mac.action" on the
// session bus, made with the sender's unique name kept (the cut and paste actions ask it for their
// context). Each notification's object is read, logged at once (ActionLog.h), and, when it is an
// action record, handed on; a text that is not one is logged and goes nowhere else.
#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>

#include "apps/orv-app/ActionLog.h"

namespace orv::app {

class ActionReceiver {
public:
    using Receive = std::function<void(const OrvAction& action, const std::string& sender)>;

    // Subscribes on `bus` at once, on the calling thread's thread-default main context: make it before
    // the name is owned, so that whoever sees the name owned may post. `echo` prints each log line on
    // standard output too. `log` outlives it.
    ActionReceiver(GDBusConnection* bus, ActionLog& log, bool echo, Receive receive);
    // Ends the subscription; on the thread that made it.
    ~ActionReceiver();
    ActionReceiver(const ActionReceiver&) = delete;
    ActionReceiver& operator=(const ActionReceiver&) = delete;

private:
    static void onPosted(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data);

    GDBusConnection* bus_;
    ActionLog& log_;
    bool echo_;
    Receive receive_;
    guint subscription_;
};

}  // namespace orv::app
