/*
 * Gives each test a private bus and folder, runs the Orv executable against them as a subprocess,
 * and reads back the files it writes. The constructor prepares the environment before
 * startMainApplication, whose child inherits it. The line readers open the log afresh on every
 * call, so polling sees new lines.
 */
#include "tests/end-to-end/AppsTestSupport.h"

#include <fcntl.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/linux/DbusNotificationCenter.h"

namespace orv::test {

std::string procFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Inserting a stream buffer stops at a read error instead of throwing it.
    text << in.rdbuf();
    return text.str();
}

PrivateBusTest::PrivateBusTest() {
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    environment.set("ORV_APP_LOG", logPath.string());
    environment.set("ORV_MOUNT_TABLE", std::nullopt);
    environment.set("DISPLAY", std::nullopt);
    environment.set("WAYLAND_DISPLAY", std::nullopt);
    environment.set("XDG_CONFIG_HOME", (folder.path() / "config").string());
    environment.set("XDG_STATE_HOME", (folder.path() / "state").string());
    std::ofstream(folder.addFile("config/orv/settings.ini")) << "[terminal]\ncommand=true\n";
}

// Runs before the members are destroyed, so Orv has ended while the bus and the folder still
// exist. After killMainApplication the pointer is empty and nothing is signalled.
PrivateBusTest::~PrivateBusTest() {
    if (mainApplication_) {
        g_subprocess_send_signal(mainApplication_.get(), SIGTERM);
        g_subprocess_wait(mainApplication_.get(), nullptr, nullptr);
    }
}

namespace {

// The lines that follow an action's own: why it failed, or why it was refused.
bool isFailureLine(const std::string& line) { return line.rfind("failed: ", 0) == 0; }
// With position 0, rfind can match only at the start: "refused: x" counts, "cut refused: x" does
// not.
bool isRefusalLine(const std::string& line) { return line.rfind("refused: ", 0) == 0; }

// A file that cannot be opened gives no lines, so a caller may poll before Orv has made its log.
std::vector<std::string> linesOf(const std::filesystem::path& path,
                                 const std::function<bool(const std::string&)>& wanted) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (wanted(line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> PrivateBusTest::logLines() const {
    return linesOf(logPath, [](const std::string& line) { return !isFailureLine(line) && !isRefusalLine(line); });
}

std::vector<std::string> PrivateBusTest::failureLines() const { return linesOf(logPath, isFailureLine); }

std::vector<std::string> PrivateBusTest::refusalLines() const { return linesOf(logPath, isRefusalLine); }

std::vector<std::string> PrivateBusTest::waitForLogLines(std::size_t count) const {
    // The result is dropped: on a time-out the caller gets fewer than count lines and has to check
    // the size itself.
    runMainContextUntil([&] { return logLines().size() >= count; });
    return logLines();
}

std::string PrivateBusTest::errorText() const { return procFileText(errorsPath); }

void PrivateBusTest::startMainApplication() {
    const gchar* argv[] = {appExecutable.c_str(), nullptr};
    const linux_platform::GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
    // Appended to, by each Orv in turn.
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The launcher owns the descriptor from here. When the open failed, the child keeps the test's
    // own standard error.
    if (errors >= 0) g_subprocess_launcher_take_stderr_fd(launcher.get(), errors);
    mainApplication_.reset(g_subprocess_launcher_spawnv(launcher.get(), argv, nullptr));
    ASSERT_TRUE(mainApplication_);
    auto watcher = bus.connect();
    ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));
}

void PrivateBusTest::killMainApplication() {
    g_subprocess_force_exit(mainApplication_.get());
    g_subprocess_wait(mainApplication_.get(), nullptr, nullptr);
    // Emptying the pointer makes the destructor skip the dead process and lets
    // startMainApplication begin a new one.
    mainApplication_.reset();
}

}  // namespace orv::test
