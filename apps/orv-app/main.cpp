// Orv, the stand-in for the extension's main application on Linux. It owns the bundle identifier
// "app.orv.mac" as its name on the session bus, observes the distributed notification
// "app.orv.mac.action", and logs each action it reads; on a terminal it prints them too.
//   Orv            run until SIGINT or SIGTERM (or until the bus goes away)
//   Orv decode     read one notification object per line of standard input, print what Orv logs
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include <gio/gio.h>
#include <glib-unix.h>

#include "apps/orv-app/ActionLog.h"
#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"

namespace {

using orv::app::ActionLog;
using orv::app::describeAction;

constexpr const char* usage =
    "usage: Orv           own app.orv.mac on the session bus and log every app.orv.mac.action\n"
    "       Orv decode    read one action text per line of standard input and print it as Orv logs it\n";

int decodeLines() {
    bool allDecoded = true;
    for (std::string line; std::getline(std::cin, line);) {
        const auto described = describeAction(line);
        allDecoded = allDecoded && described.decoded;
        std::cout << described.text << '\n';
    }
    return allDecoded ? 0 : 1;
}

struct Application {
    GMainLoop* loop;
    bool ownsName = false;
    int status = 0;
};

gboolean quit(gpointer data) {
    g_main_loop_quit(static_cast<Application*>(data)->loop);
    return G_SOURCE_CONTINUE;
}

int runApplication() {
    const std::string busName(orv::mainAppBundleIdentifier);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "Orv: no session bus: %s\n", error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return 1;
    }
    // The bus going away ends Orv calmly, through the name's loss.
    g_dbus_connection_set_exit_on_close(bus, FALSE);

    const std::string logPath = orv::app::actionLogPath();
    ActionLog log(logPath);
    if (!log.error().empty()) {
        std::fprintf(stderr, "Orv: cannot write the log %s: %s\n", logPath.c_str(), log.error().c_str());
        g_object_unref(bus);
        return 1;
    }
    const bool onTerminal = ::isatty(STDOUT_FILENO) != 0;

    Application application{g_main_loop_new(nullptr, FALSE)};
    orv::linux_platform::DbusNotificationCenter center(bus);
    // Observing before owning the name: whoever sees the name owned may post at once.
    auto observation = center.addObserver(orv::actionNotificationName(), [&](const std::string& object) {
        const auto described = describeAction(object);
        log.append(described.text);
        if (onTerminal) {
            std::printf("%s\n", described.text.c_str());
            std::fflush(stdout);
        }
    });

    const guint owner = g_bus_own_name_on_connection(
        bus, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const gchar* name, gpointer data) {
            auto* app = static_cast<Application*>(data);
            app->ownsName = true;
            if (::isatty(STDOUT_FILENO)) {
                std::printf("Orv owns %s and logs every %s to %s\n", name, orv::actionNotificationName().c_str(),
                            orv::app::actionLogPath().c_str());
                std::fflush(stdout);
            }
        },
        [](GDBusConnection* connection, const gchar* name, gpointer data) {
            auto* app = static_cast<Application*>(data);
            if (!app->ownsName && connection != nullptr) {
                std::fprintf(stderr, "Orv: %s already has an owner on this bus: another Orv runs\n", name);
                app->status = 1;
            }
            g_main_loop_quit(app->loop);
        },
        &application, nullptr);
    g_unix_signal_add(SIGINT, &quit, &application);
    g_unix_signal_add(SIGTERM, &quit, &application);

    g_main_loop_run(application.loop);

    g_bus_unown_name(owner);
    observation = {};
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_main_loop_unref(application.loop);
    g_object_unref(bus);
    return application.status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return runApplication();
    if (argc == 2 && std::strcmp(argv[1], "decode") == 0) return decodeLines();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
