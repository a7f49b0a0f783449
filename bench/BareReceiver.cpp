// The floor's receiver: GDBus alone, none of the extension's code. It writes the object of every
// floor signal as one line to standard output, as the main application's stand-in writes each action
// it receives, and ends with its bus or on SIGTERM.
#include <cstdio>

#include <gio/gio.h>

#include "bench/FloorSignal.h"

namespace {

void onFloorSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer) {
    const gchar* name = nullptr;
    const gchar* object = nullptr;
    g_variant_get(parameters, "(&s&s)", &name, &object);
    std::fputs(object, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    using namespace orv::bench;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "floor receiver: no session bus: %s\n", error ? error->message : "unknown error");
        return 1;
    }
    g_dbus_connection_signal_subscribe(bus, nullptr, floorSignalInterface, floorSignalMember, floorSignalPath,
                                       floorSignalName, G_DBUS_SIGNAL_FLAGS_NONE, &onFloorSignal, nullptr, nullptr);
    // The match rule goes out before this call on the same connection, so once the bus answers it
    // the bus routes the floor signal here.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    std::printf("%s\n", floorReceiverReady);
    std::fflush(stdout);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
