// A process on the session bus that is neither a host of Orv's own nor Orv, for the tests of whom
// each believes: a small GIO program, as anyone could write one.
//   orv-stranger forge TEXT TARGETED [SELECTED...]
//       posts TEXT as the action notification, answers PickedContext to anyone with TARGETED and
//       SELECTED, and prints "asked" for every question it gets; ends when told to, or after 30 seconds.
//   orv-stranger squat
//       owns app.orv.mac (printing "owned" once it does), asks the sender of the first action
//       notification for its context and prints the answer ("answered" or the D-Bus error's name).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace {

constexpr const char* introspection =
    "<node><interface name='app.orv.mac.Host'><method name='PickedContext'>"
    "<arg direction='in' type='u' name='serial'/>"
    "<arg direction='out' type='b' name='hasTargeted'/><arg direction='out' type='s' name='targeted'/>"
    "<arg direction='out' type='as' name='selected'/></method></interface></node>";

struct Forged {
    std::string targeted;
    std::vector<std::string> selected;
};

void answerAnyone(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                  GDBusMethodInvocation* invocation, gpointer data) {
    const auto* forged = static_cast<Forged*>(data);
    GVariantBuilder selected;
    g_variant_builder_init(&selected, G_VARIANT_TYPE("as"));
    for (const auto& path : forged->selected) g_variant_builder_add(&selected, "s", path.c_str());
    std::printf("asked\n");
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(bsas)", TRUE, forged->targeted.c_str(), &selected));
}

gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

int forge(GDBusConnection* bus, const char* text, Forged forged) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable{&answerAnyone, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/app/orv/mac/Host", node->interfaces[0], &vtable, &forged, nullptr,
                                      nullptr);
    g_dbus_node_info_unref(node);
    g_dbus_connection_emit_signal(bus, nullptr, "/app/orv/mac/Notifications", "app.orv.mac.DistributedNotifications",
                                  "Posted", g_variant_new("(ss)", "app.orv.mac.action", text), nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add_seconds(30, &quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}

struct Squat {
    GMainLoop* loop;
    std::string sender;
    guint32 serial = 0;
    bool heard = false;
};

// On GDBus's worker thread: the serial is the message's, which a signal handler is not told.
GDBusMessage* notePost(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL &&
        g_strcmp0(g_dbus_message_get_member(message), "Posted") == 0) {
        auto* squat = static_cast<Squat*>(data);
        squat->sender = g_dbus_message_get_sender(message);
        squat->serial = g_dbus_message_get_serial(message);
        g_idle_add(
            [](gpointer noted) -> gboolean {
                static_cast<Squat*>(noted)->heard = true;
                return G_SOURCE_REMOVE;
            },
            squat);
    }
    return message;
}

void onAnswer(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply != nullptr) {
        std::printf("answered\n");
        g_variant_unref(reply);
    } else {
        gchar* name = g_dbus_error_get_remote_error(error);
        std::printf("%s\n", name != nullptr ? name : error->message);
        g_free(name);
        g_error_free(error);
    }
    std::fflush(stdout);
    g_main_loop_quit(static_cast<GMainLoop*>(data));
}

int squat(GDBusConnection* bus) {
    Squat squat{g_main_loop_new(nullptr, FALSE)};
    g_dbus_connection_add_filter(bus, &notePost, &squat, nullptr);
    g_dbus_connection_signal_subscribe(
        bus, nullptr, "app.orv.mac.DistributedNotifications", "Posted", "/app/orv/mac/Notifications", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) {}, nullptr,
        nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "app.orv.mac", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 reply = 0;
    if (owned != nullptr) g_variant_get(owned, "(u)", &reply);
    if (reply != 1) return 1;
    std::printf("owned\n");
    std::fflush(stdout);
    g_timeout_add_seconds(
        20, [](gpointer) -> gboolean { std::exit(1); }, nullptr);
    while (!squat.heard) g_main_context_iteration(nullptr, TRUE);
    g_dbus_connection_call(bus, squat.sender.c_str(), "/app/orv/mac/Host", "app.orv.mac.Host", "PickedContext",
                           g_variant_new("(u)", squat.serial), G_VARIANT_TYPE("(bsas)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &onAnswer, squat.loop);
    g_main_loop_run(squat.loop);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return 1;
    if (argc >= 4 && std::strcmp(argv[1], "forge") == 0)
        return forge(bus, argv[2], Forged{argv[3], std::vector<std::string>(argv + 4, argv + argc)});
    if (argc == 2 && std::strcmp(argv[1], "squat") == 0) return squat(bus);
    std::fputs("usage: orv-stranger forge TEXT TARGETED [SELECTED...] | squat\n", stderr);
    return 2;
}
