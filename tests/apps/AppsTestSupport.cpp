#include "tests/apps/AppsTestSupport.h"

#include <csignal>
#include <fstream>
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
}

PrivateBusTest::~PrivateBusTest() {
    if (mainApplication_) {
        g_subprocess_send_signal(mainApplication_.get(), SIGTERM);
        g_subprocess_wait(mainApplication_.get(), nullptr, nullptr);
    }
}

std::vector<std::string> PrivateBusTest::logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> PrivateBusTest::waitForLogLines(std::size_t count) const {
    runMainContextUntil([&] { return logLines().size() >= count; });
    return logLines();
}

void PrivateBusTest::startMainApplication() {
    const gchar* argv[] = {appExecutable.c_str(), nullptr};
    mainApplication_.reset(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr));
    ASSERT_TRUE(mainApplication_);
    auto watcher = bus.connect();
    ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));
}

}  // namespace orv::test
