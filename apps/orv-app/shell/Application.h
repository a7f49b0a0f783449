// Orv's GApplication: "app.orv.mac" on the session bus, a service with no window of its own. GIO's
// application gives the single instance (a second Orv finds the name owned and exits at once) and
// the use count: every action in flight holds it (Dispatcher.h). Once started, Orv keeps its name for
// the rest of the session: a name let go while Orv waits for the next action is a name another
// process may take, and the next action would pay for a launch. Only when its own executable is
// replaced (an upgrade) does Orv end, once no action is in flight: the hosts answer only the Orv they
// launch, the new one.
//
// Windows are not its business: GTK is initialised by whatever first needs a window, so that Orv runs
// without a display too (plain GApplication, since GTK 4's gtk_init() ends a process that has none).
#pragma once

#include <functional>

#include <gio/gio.h>

#include "apps/orv-app/shell/Dispatcher.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

class Application {
public:
    // Called once with the application and its bus connection during its registration, before the name is
    // asked for: what subscribes there hears every action sent once the name is owned.
    using BeforeOwningName = std::function<void(GApplication* application, GDBusConnection* bus)>;

    explicit Application(BeforeOwningName beforeOwningName);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    GApplication* get() const { return application_.get(); }

    // Registers on the session bus, then runs the main loop until SIGINT or SIGTERM, the loss of the
    // bus, or the replacement of Orv's executable with no action in flight. The exit status: 0, or 1
    // (with a line on standard error) when there is no session bus or another Orv owns the name.
    // `onStart` runs once the name is owned.
    int run(const std::function<void()>& onStart);

private:
    struct ExecutableWatch;
    int registerAndRun(const std::function<void()>& onStart);
    static GType applicationType();
    static gboolean onDbusRegister(GApplication* application, GDBusConnection* bus, const gchar* path, GError** error);

    BeforeOwningName beforeOwningName_;
    linux_platform::GObjectPtr<GApplication> application_;
};

// The application's use count as the Dispatcher holds it.
class ApplicationLifetime final : public Lifetime {
public:
    explicit ApplicationLifetime(GApplication* application) : application_(application) {}
    void hold() override { g_application_hold(application_); }
    void release() override { g_application_release(application_); }

private:
    GApplication* application_;
};

}  // namespace orv::app
