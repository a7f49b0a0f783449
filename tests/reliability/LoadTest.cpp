// Load on the real Linux platform with the real Orv: ten thousand actions sent back to back to a
// running Orv all arrive, in order, each read back equal to what was sent; two hundred commands
// picked while Orv is not running start one Orv, which logs every one of them.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "tests/end-to-end/ExtensionOnLinux.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Kind = OrvAction::Kind;
using namespace std::chrono_literals;

// Action i of a varied stream: every kind the extension sends, with text that needs escaping.
OrvAction loadAction(int i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
    case 0: return {.kind = Kind::terminal, .path = "/load/" + n};
    case 1:
        return {.kind = Kind::moveTo,
                .path = "/load",
                .paths = std::vector<std::string>{"/load/a " + n, "/load/\"b\"\n" + n}};
    case 2: return {.kind = Kind::newFile, .path = "/load/" + n, .fileKind = i % 10};
    case 3: return {.kind = Kind::newFromTemplate, .path = "/load", .template_ = "Şablon " + n + ".docx"};
    default: return {.kind = i % 2 ? Kind::cut : Kind::paste};
    }
}

class LoadTest : public ExtensionOnLinuxTest {
protected:
    // Orv's log once it has `count` lines, read every 100 ms for at most `limit`.
    std::vector<std::string> logOnceItHas(std::size_t count, std::chrono::seconds limit = 60s) {
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            runMainContextFor(100ms);
            lines = logLines();
        } while (lines.size() < count && std::chrono::steady_clock::now() < deadline);
        return lines;
    }

    // The processes running Orv's executable on this test's bus now (other tests run Orvs of their own).
    std::set<pid_t> mainApplicationProcesses() const {
        std::set<pid_t> found;
        std::error_code ignored;
        const auto orv = fs::canonical(appExecutable, ignored);
        const std::string onThisBus = "DBUS_SESSION_BUS_ADDRESS=" + bus.address() + '\0';
        for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (fs::read_symlink(entry.path() / "exe", ignored) != orv) continue;
            const std::string variables = procFileText(entry.path() / "environ");
            if (variables.find(onThisBus) != std::string::npos) found.insert(static_cast<pid_t>(std::stoi(name)));
        }
        return found;
    }
};

TEST_F(LoadTest, TenThousandActionsSentBackToBackToARunningOrvAllArriveInOrderEachReadBackEqual) {
    constexpr int count = 10'000;
    startMainApplication();
    startExtension();

    std::vector<std::string> sent;
    sent.reserve(count);
    for (int i = 0; i < count; ++i) {
        const OrvAction action = loadAction(i);
        sendAction(*platform, action);
        sent.push_back(*jsonText(action));
    }
    EXPECT_EQ(workspace->runningChecks, static_cast<std::size_t>(count));
    EXPECT_TRUE(workspace->launches.empty());

    const auto logged = logOnceItHas(count);
    ASSERT_EQ(logged.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(logged[i], sent[i]) << "action " << i;
}

TEST_F(LoadTest, TwoHundredCommandsPickedWhileOrvIsNotRunningStartOneOrvThatLogsEveryOne) {
    constexpr int count = 200;
    startExtension();
    ASSERT_TRUE(mainApplicationProcesses().empty());

    std::multiset<std::string> sent;
    for (int i = 0; i < count; ++i) {
        const auto target = folder.path() / ("target " + std::to_string(i));
        host.targeted = FileURL::fileURLWithPath(target.string(), true);
        pick(command_tag::terminal);
        sent.insert(*jsonText(OrvAction{.kind = Kind::terminal, .path = target.string()}));
    }
    // Every Orv that ever ran while the deliveries were pending.
    std::set<pid_t> seen;
    ASSERT_TRUE(runMainContextUntil(
        [&] {
            const auto now = mainApplicationProcesses();
            seen.insert(now.begin(), now.end());
            return !linuxPlatform->hasPendingWork();
        },
        120s));

    const auto logged = logOnceItHas(count);
    EXPECT_EQ(std::multiset<std::string>(logged.begin(), logged.end()), sent);
    EXPECT_EQ(seen.size(), 1U);
    EXPECT_EQ(mainApplicationProcesses(), seen);
    EXPECT_EQ(bus.ownerOf(mainAppName), seen.empty() ? std::nullopt : std::optional(*seen.begin()));
    EXPECT_EQ(notifications->posts.size(), static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace orv::test
