// What receives the actions: Orv's subscription to the notification "app.orv.mac.action" on the
// session bus, with the notification's sender and serial kept (the cut and paste actions ask the
// sender for the context of that one post). Each notification's object is read, logged at once
// (ActionLog.h), and, when it is an action record, handed on; a text that is not one is logged and
// goes nowhere else.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "apps/orv-app/ActionLog.h"
#include "apps/orv-app/MainLoopPost.h"
#include "link/PickedContext.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

class ActionReceiver {
public:
    using Receive = std::function<void(const OrvAction& action, const ActionPost& post)>;

    // Subscribes on `bus` at once; the notifications come on the calling thread's thread-default main
    // context, in the order they arrived. Make it before the name is owned, so that whoever sees the
    // name owned may post. `log` outlives it.
    ActionReceiver(GDBusConnection* bus, ActionLog& log, Receive receive);
    // Ends the subscription; on the thread that made it. Nothing is received after it.
    ~ActionReceiver();
    ActionReceiver(const ActionReceiver&) = delete;
    ActionReceiver& operator=(const ActionReceiver&) = delete;

private:
    struct Arrivals;
    // The filter: on GDBus's worker thread, for every message that comes in.
    static GDBusMessage* onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer arrivals);
    void receive(const ActionPost& post, const std::string& object);

    linux_platform::GObjectPtr<GDBusConnection> bus_;
    ActionLog& log_;
    Receive receive_;
    MainLoopPost post_;
    std::shared_ptr<Arrivals> arrivals_;  // shared with the filter, which may still run after it is removed
    guint filter_;
    guint subscription_;
};

}  // namespace orv::app
