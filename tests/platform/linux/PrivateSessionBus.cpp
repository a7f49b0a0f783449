#include "tests/platform/linux/PrivateSessionBus.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "platform/linux/DbusNotificationCenter.h"

namespace orv::test {

using linux_platform::GObjectPtr;

PrivateSessionBus::PrivateSessionBus() {
    const std::string listen = "--address=unix:dir=" + folder_.path().string();
    const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", listen.c_str(), nullptr};
    GError* error = nullptr;
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    // Its complaints about a container's limits (the fd limit as root) are no test's concern.
    // It runs in a session of its own, so that only the test lets it go on once stopped: the kernel
    // continues every stopped process of a process group that becomes orphaned, and the test's group
    // is that of whatever started the run, which may end while the run goes on (a shell that started
    // ctest in the background). And it ends with the test, even with one that crashes while the
    // daemon is stopped (SIGKILL, which a stopped process does not hold back), taking the
    // applications on it along.
    g_subprocess_launcher_set_child_setup(
        launcher,
        [](gpointer) {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        },
        nullptr, nullptr);
    daemon_.reset(g_subprocess_launcher_spawnv(launcher, argv, &error));
    g_object_unref(launcher);
    if (!daemon_) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot start dbus-daemon: " + message);
    }
    GObjectPtr<GDataInputStream> output(g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_.get())));
    gchar* line = g_data_input_stream_read_line_utf8(output.get(), nullptr, nullptr, nullptr);
    if (line == nullptr) throw std::runtime_error("dbus-daemon printed no address");
    address_ = line;
    g_free(line);
    watcher_ = connect();
}

PrivateSessionBus::~PrivateSessionBus() {
    // A daemon still stopped would answer none of the calls that follow, nor act on SIGTERM.
    continueDaemon();
    endOwnerOf("app.orv.mac");
    watcher_.reset();
    g_subprocess_send_signal(daemon_.get(), SIGTERM);
    // Waiting here means the daemon has ended before the members, the socket's folder among them,
    // are destroyed.
    g_subprocess_wait(daemon_.get(), nullptr, nullptr);
}

void PrivateSessionBus::stopDaemon() const {
    g_subprocess_send_signal(daemon_.get(), SIGSTOP);
    // The stop takes effect once the daemon is next scheduled; only then does it answer nothing.
    const std::string stat = std::string("/proc/") + g_subprocess_get_identifier(daemon_.get()) + "/stat";
    // Polls each millisecond and gives up after ten seconds, returning without an error.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        std::ifstream in(stat);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        // The state follows the process name, which stands in parentheses and may itself hold one,
        // so the last is searched for: "42 (dbus-daemon) T 1" matches ") T".
        const auto end = text.rfind(')');
        if (end != std::string::npos && text.compare(end, 3, ") T") == 0) return;
    }
}

void PrivateSessionBus::continueDaemon() const { g_subprocess_send_signal(daemon_.get(), SIGCONT); }

GObjectPtr<GDBusConnection> PrivateSessionBus::connect() const {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot connect to the private bus: " + message);
    }
    // Ending the daemon closes its connections, which must not end the test process with them.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return GObjectPtr<GDBusConnection>(connection);
}

std::optional<pid_t> PrivateSessionBus::ownerOf(const std::string& name) const {
    GVariant* reply = g_dbus_connection_call_sync(watcher_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // A name without an owner comes back as an error, and so does any failed call; both read as no
    // owner.
    if (reply == nullptr) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

void PrivateSessionBus::endOwnerOf(const std::string& name) const {
    const auto pid = ownerOf(name);
    if (!pid) return;
    ::kill(*pid, SIGTERM);
    // The signal only asks the process to end; the name is free once the daemon sees its
    // connection close. The wait lasts ten seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (linux_platform::busNameHasOwner(watcher_.get(), name) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace orv::test
