#include "apps/orv-app/shell/Application.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <glib-unix.h>
#include <glib/gstdio.h>

#include "link/ActionDelivery.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GObjectPtr;

namespace {

constexpr const char* ownerKey = "orv-application";

// Filled in when the class is initialised, which GObject does before the first instance exists, so
// onDbusRegister can call the step it overrides.
GApplicationClass* parentClass = nullptr;

// Serves as signal source and as "closed" handler. Keeping the source alive lets run() remove it
// by its id afterwards; a source already gone would make g_source_remove complain.
gboolean quit(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

// The file this process runs, by device and inode, and the path it was started from.
struct RunningFile {
    GObjectPtr<GFile> path;
    guint64 device = 0;
    guint64 inode = 0;
};

RunningFile runningFile() {
    RunningFile running;
    GStatBuf status{};
    gchar* path = g_file_read_link("/proc/self/exe", nullptr);
    if (path != nullptr && g_stat("/proc/self/exe", &status) == 0) {
        running.path.reset(g_file_new_for_path(path));
        running.device = status.st_dev;
        running.inode = status.st_ino;
    }
    g_free(path);
    return running;
}

}  // namespace

// Watches the file Orv was started from: when an upgrade replaces it (or it is removed), the Orv that
// runs is no longer the one the hosts launch and answer, so it lets go of the run's hold and ends once
// no action is in flight; the next action starts the new one.
struct Application::ExecutableWatch {
    ExecutableWatch(GApplication* application_, RunningFile file)
        : application(application_), running(std::move(file)) {
        if (!running.path) return;
        cancellable.reset(g_cancellable_new());
        monitor.reset(g_file_monitor_file(running.path.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
        if (monitor) g_signal_connect(monitor.get(), "changed", G_CALLBACK(&ExecutableWatch::onChanged), this);
        // A replacement made before the monitor was in place (Orv owns its name, and a host may see it
        // run, a moment before this) sends no event: the file is looked at once now.
        onChanged(nullptr, nullptr, nullptr, G_FILE_MONITOR_EVENT_CHANGED, this);
    }
    ~ExecutableWatch() {
        if (monitor) g_signal_handlers_disconnect_by_data(monitor.get(), this);
        if (cancellable) g_cancellable_cancel(cancellable.get());
    }
    ExecutableWatch(const ExecutableWatch&) = delete;
    ExecutableWatch& operator=(const ExecutableWatch&) = delete;

    static void onChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
        auto* watch = static_cast<ExecutableWatch*>(self);
        if (watch->replaced) return;
        g_file_query_info_async(watch->running.path.get(), G_FILE_ATTRIBUTE_UNIX_DEVICE "," G_FILE_ATTRIBUTE_UNIX_INODE,
                                G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, watch->cancellable.get(),
                                &ExecutableWatch::onQueried, watch);
    }

    static void onQueried(GObject* file, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        const GObjectPtr<GFileInfo> info(g_file_query_info_finish(G_FILE(file), result, &error));
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return g_error_free(error);
        auto* watch = static_cast<ExecutableWatch*>(self);
        const bool same =
            info &&
            g_file_info_get_attribute_uint32(info.get(), G_FILE_ATTRIBUTE_UNIX_DEVICE) == watch->running.device &&
            g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_UNIX_INODE) == watch->running.inode;
        if (error != nullptr) g_error_free(error);
        if (same || watch->replaced) return;
        watch->replaced = true;
        g_application_release(watch->application);
    }

    GApplication* application;
    RunningFile running;
    GObjectPtr<GCancellable> cancellable;
    GObjectPtr<GFileMonitor> monitor;
    bool replaced = false;  // the run's hold is let go
};

GType Application::applicationType() {
    // GApplication with its dbus_register step, the one moment between knowing the connection and
    // asking for the name.
    static const GType type = g_type_register_static_simple(
        G_TYPE_APPLICATION, "OrvApplication", sizeof(GApplicationClass),
        [](gpointer klass, gpointer) {
            parentClass = static_cast<GApplicationClass*>(g_type_class_peek_parent(klass));
            static_cast<GApplicationClass*>(klass)->dbus_register = &Application::onDbusRegister;
        },
        sizeof(GApplication), nullptr, static_cast<GTypeFlags>(0));
    return type;
}

Application::Application(BeforeOwningName beforeOwningName) : beforeOwningName_(std::move(beforeOwningName)) {
    const std::string id(mainAppBundleIdentifier);
    application_.reset(G_APPLICATION(
        g_object_new(applicationType(), "application-id", id.c_str(), "flags", G_APPLICATION_IS_SERVICE, nullptr)));
    g_object_set_data(G_OBJECT(application_.get()), ownerKey, this);
}

gboolean Application::onDbusRegister(GApplication* application, GDBusConnection* bus, const gchar* path,
                                     GError** error) {
    if (!parentClass->dbus_register(application, bus, path, error)) return FALSE;
    auto* self = static_cast<Application*>(g_object_get_data(G_OBJECT(application), ownerKey));
    // The bus going away ends Orv calmly, not through GDBus's exit on close.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_signal_connect_object(bus, "closed", G_CALLBACK(&quit), application, G_CONNECT_SWAPPED);
    self->beforeOwningName_(application, bus);
    return TRUE;
}

int Application::run(const std::function<void()>& onStart) {
    // Handled from before the name is owned: whoever sees Orv run may end it at once, and it ends
    // calmly, its name given back.
    const guint interrupt = g_unix_signal_add(SIGINT, &quit, application_.get());
    const guint terminate = g_unix_signal_add(SIGTERM, &quit, application_.get());
    const int status = registerAndRun(onStart);
    g_source_remove(interrupt);
    g_source_remove(terminate);
    return status;
}

int Application::registerAndRun(const std::function<void()>& onStart) {
    GError* error = nullptr;
    if (!g_application_register(application_.get(), nullptr, &error)) {
        std::fprintf(stderr, "Orv: %s (another Orv runs, or there is no session bus)\n",
                     error != nullptr ? error->message : "cannot register");
        if (error != nullptr) g_error_free(error);
        return 1;
    }
    // Without a session bus GApplication registers all the same, as an instance of its own, where no
    // action would ever reach it.
    if (g_application_get_dbus_connection(application_.get()) == nullptr) {
        std::fprintf(stderr, "Orv: no session bus: it would receive no action\n");
        return 1;
    }
    onStart();
    // Held for the whole run, but for the replacement of Orv's own file: a service with nothing held
    // quits.
    g_application_hold(application_.get());
    auto watch = std::make_unique<ExecutableWatch>(application_.get(), runningFile());
    const int status = g_application_run(application_.get(), 0, nullptr);
    if (!watch->replaced) g_application_release(application_.get());
    return status;
}

}  // namespace orv::app
