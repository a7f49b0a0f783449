// How Orv tells a failure, or a notice: a line in its log after the action's own, and a desktop
// notification (GNotification) with the file concerned in its body. Where no notification server runs
// (no owner of org.freedesktop.Notifications on the session bus, as on minimal systems and under some
// window managers), the same title and text show in a window of their own; without a display they go
// to standard error. Whether a server runs is asked anew for each one, without waiting for the answer.
#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>

#include "apps/orv-app/ActionLog.h"
#include "apps/orv-app/shell/Dispatcher.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

// On the main thread. `application` is registered (it sends the notifications) and, with `log`,
// outlives the teller.
class NotifyingTeller final : public Teller {
public:
    // Shows a failure in a window of its own (windows/FailureWindow.h) and calls `closed` once the
    // person has closed it; false, with nothing shown, without a display.
    using ShowWindow =
        std::function<bool(const std::string& title, const std::string& message, std::function<void()> closed)>;

    NotifyingTeller(GApplication* application, ActionLog& log, ShowWindow showWindow);
    // A failure whose question about the server is still out is told nowhere but in the log.
    ~NotifyingTeller() override;
    NotifyingTeller(const NotifyingTeller&) = delete;
    NotifyingTeller& operator=(const NotifyingTeller&) = delete;

    void tell(const OrvAction& action, const ActionError& failure) override;

private:
    struct Told;
    static void onServerAnswer(GObject* bus, GAsyncResult* result, gpointer told);
    void show(const std::string& title, const std::string& body, bool serverRuns);

    GApplication* application_;
    ActionLog& log_;
    ShowWindow showWindow_;
    const linux_platform::GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
};

}  // namespace orv::app
