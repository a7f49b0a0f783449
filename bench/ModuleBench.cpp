// GNOME Files' module: its menu calls (bench/ModuleMenuBench.h), and picking an item inside GNOME
// Files: from the module's activation of the item to its return to GNOME Files' main loop, which waits for it. On a bus
// daemon of the benchmark's own, answering or stopped (SIGSTOP, as a hung or overloaded daemon is), with Orv not
// running (the pick launches it) or running (the pick posts at once), with one selected file and with 20,000. The
// counters give the slowest pick besides the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>

#include "bench/ModuleMenuBench.h"
#include "extension/CommandTag.h"
#include "hosts/nautilus/NautilusExtension.h"
#include "link/ActionDelivery.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::bench {
namespace {

using Clock = std::chrono::steady_clock;
using linux_platform::GObjectPtr;

// A dbus-daemon of the benchmark's own, which it can stop and let go on.
class OwnBus {
public:
    OwnBus() {
        folder_ = g_dir_make_tmp("orv-module-bench-XXXXXX", nullptr);
        const std::string listen = std::string("--address=unix:dir=") + folder_;
        const gchar* argv[] = {ORV_BENCH_QUIET_DBUS_DAEMON, "--session",    "--nofork",
                               "--print-address=1",         listen.c_str(), nullptr};
        // In a session of its own, so that once stopped only the benchmark lets it go on: the kernel
        // continues every stopped process of a process group that becomes orphaned.
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
        g_subprocess_launcher_set_child_setup(
            launcher, [](gpointer) { ::setsid(); }, nullptr, nullptr);
        daemon_.reset(g_subprocess_launcher_spawnv(launcher, argv, nullptr));
        g_object_unref(launcher);
        if (!daemon_) return;
        GObjectPtr<GDataInputStream> output(g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_.get())));
        if (gchar* line = g_data_input_stream_read_line_utf8(output.get(), nullptr, nullptr, nullptr)) {
            address_ = line;
            g_free(line);
        }
    }
    ~OwnBus() {
        if (daemon_) {
            resume();
            g_subprocess_force_exit(daemon_.get());
            g_subprocess_wait(daemon_.get(), nullptr, nullptr);
        }
        // The daemon, ended by force, leaves its socket behind.
        if (folder_ != nullptr) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
        g_free(folder_);
    }
    OwnBus(const OwnBus&) = delete;
    OwnBus& operator=(const OwnBus&) = delete;

    GObjectPtr<GDBusConnection> connect() const {
        if (address_.empty()) return nullptr;
        return GObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr));
    }
    void stop() const { g_subprocess_send_signal(daemon_.get(), SIGSTOP); }
    void resume() const { g_subprocess_send_signal(daemon_.get(), SIGCONT); }

private:
    gchar* folder_ = nullptr;
    GObjectPtr<GSubprocess> daemon_;
    std::string address_;
};

// Waits for the daemon to have answered every message that `bus` sent before: the watch's question
// among them, so that the running check knows what the benchmark set up.
void settle(GDBusConnection* bus) {
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

enum class Daemon { answering, stopped };
enum class Orv { notRunning, running };

void BM_ModulePick(benchmark::State& state, CommandTag tag, std::size_t selected, Daemon daemon, Orv orv) {
    OwnBus bus;
    auto connection = bus.connect();
    auto orvConnection = bus.connect();
    if (!connection || !orvConnection) {
        state.SkipWithError("no dbus-daemon could be started");
        return;
    }
    if (orv == Orv::running) {
        GVariant* owned = g_dbus_connection_call_sync(
            orvConnection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", std::string(mainAppBundleIdentifier).c_str(), 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
    }
    // Inside a bundle that holds no Orv: a launch fails once its worker has read that, and its post is
    // due a second later; neither happens while the benchmark does not iterate the main loop.
    auto extension = nautilus::NautilusExtension::make(
        {connection.get(),
         "/nonexistent/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-nautilus.so", [] {}});
    settle(connection.get());

    const std::string folder = "/home/ayşe/Belgeler";
    nautilus::MenuContext context{FileURL::fileURLWithPath(folder, true), {}};
    for (std::size_t i = 0; i < selected; ++i)
        context.selected.push_back(FileURL::fileURLWithPath(folder + "/fotoğraf " + std::to_string(i) + ".jpg"));
    const MenuItem item{.title = "Rapor.docx", .action = MenuItem::Action::handle, .tag = tag};

    if (daemon == Daemon::stopped) bus.stop();
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        extension->activate(item, context);
        slowest = std::max(slowest, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["max_us"] = slowest;
    extension.reset();
    bus.resume();
}

constexpr std::size_t manyFiles = 20'000;

// Every item the module offers, and the kinds of action it could post, with the daemon stopped.
BENCHMARK_CAPTURE(BM_ModulePick, terminal_stopped, command_tag::terminal, 1, Daemon::stopped, Orv::notRunning)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModulePick, new_file_stopped, command_tag::newFileBase + 2, 0, Daemon::stopped, Orv::notRunning)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModulePick, template_stopped, command_tag::newFromTemplate, 0, Daemon::stopped, Orv::notRunning)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModulePick, copy_path_stopped, command_tag::copyPath, 1, Daemon::stopped, Orv::notRunning)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModulePick, terminal_stopped_orv_running, command_tag::terminal, 1, Daemon::stopped, Orv::running)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// 20,000 selected files, the daemon answering or not, Orv running (the post goes at once) or not.
BENCHMARK_CAPTURE(BM_ModulePick, copy_path_20000, command_tag::copyPath, manyFiles, Daemon::stopped, Orv::notRunning)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModulePick, terminal_20000, command_tag::terminal, manyFiles, Daemon::stopped, Orv::notRunning)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModulePick, copy_to_20000_answering, command_tag::copyTo, manyFiles, Daemon::answering,
                  Orv::running)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModulePick, copy_to_20000_stopped, command_tag::copyTo, manyFiles, Daemon::stopped, Orv::running)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModulePick, copy_to_20000_stopped_orv_not_running, command_tag::copyTo, manyFiles, Daemon::stopped,
                  Orv::notRunning)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

struct NautilusFiles {
    using FileInfo = NautilusFileInfo;
    using FileInfoInterface = NautilusFileInfoInterface;
    static GType fileInfoType() { return NAUTILUS_TYPE_FILE_INFO; }
};
[[maybe_unused]] const bool menusRegistered =
    (registerModuleMenuBenchmarks<nautilus::NautilusLibrary, NautilusFiles>("GNOME Files"), true);

}  // namespace
}  // namespace orv::bench
