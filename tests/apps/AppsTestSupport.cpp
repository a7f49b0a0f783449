/*
 * Surrounds a test with a private session bus and a scratch folder. The constructor points the
 * environment at both before any process starts, so that an application launched later inherits
 * them. The log readers sort the lines of one file by their prefix, and the waiting reader runs
 * the main context until enough action lines have arrived. The destructor ends the application
 * that the test started itself.
 */
#include "tests/apps/AppsTestSupport.h"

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
    // `true` exits at once, so a terminal action opens no window. The temporary stream closes the
    // file at the end of this statement.
    std::ofstream(folder.addFile("config/orv/settings.ini")) << "[terminal]\ncommand=true\n";
}

PrivateBusTest::~PrivateBusTest() {
    if (mainApplication_) {
        // Signalled and then waited for, so that the process is gone before the members, the bus
        // among them, are destroyed.
        g_subprocess_send_signal(mainApplication_.get(), SIGTERM);
        g_subprocess_wait(mainApplication_.get(), nullptr, nullptr);
    }
}

namespace {

// The lines that follow an action's own: why it failed, or why it was refused.
bool isFailureLine(const std::string& line) { return line.rfind("failed: ", 0) == 0; }
bool isRefusalLine(const std::string& line) { return line.rfind("refused: ", 0) == 0; }

// Reads the file afresh on each call; a log not yet created gives an empty list.
std::vector<std::string> linesOf(const std::filesystem::path& path, const std::function<bool(const std::string&)>& wanted) {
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

// The outcome of the wait is dropped, so callers must check the size of what they get.
std::vector<std::string> PrivateBusTest::waitForLogLines(std::size_t count) const {
    runMainContextUntil([&] { return logLines().size() >= count; });
    return logLines();
}

void PrivateBusTest::startMainApplication() {
    const gchar* argv[] = {appExecutable.c_str(), nullptr};
    mainApplication_.reset(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr));
    ASSERT_TRUE(mainApplication_);
    auto watcher = bus.connect();
    // A started process is not yet a listening one; owning its bus name is taken as the sign that
    // it is ready.
    ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));
}

}  // namespace orv::test
