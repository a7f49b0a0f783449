// Launching application bundles: the executable named by the bundle's Info.plist, in a session of its
// own with standard input and output on /dev/null; one completion per request, from a worker thread;
// one process for requests that come while the application starts or runs.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/BundleLauncher.h"
#include "tests/platform/TestSupport.h"

namespace orv::linux_platform {
namespace {

using namespace std::chrono_literals;
using test::TemporaryFolder;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the launcher's completions reported, waited for with a generous bound.
class Completions {
public:
    BundleLauncher::Completion next() {
        return [this](std::error_code error) {
            std::lock_guard lock(mutex_);
            results_.push_back({error, std::this_thread::get_id()});
            changed_.notify_all();
        };
    }
    struct Result {
        std::error_code error;
        std::thread::id thread;
    };
    std::vector<Result> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return results_.size() >= count; });
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Result> results_;
};

class BundleLauncherTest : public testing::Test {
protected:
    void TearDown() override {
        // The applications these tests start wait for a signal; end each by the id it wrote.
        std::istringstream pids(readFile(folder.path() / "starts"));
        for (pid_t pid; pids >> pid;) ::kill(pid, SIGTERM);
    }

    // An application bundle whose executable is `script` (a shell script's body).
    std::filesystem::path addBundle(const std::string& name, const std::string& executable, const std::string& script,
                                    bool runnable = true) {
        const auto bundle = folder.path() / name;
        std::filesystem::create_directories(bundle / "Contents/MacOS");
        std::ofstream(bundle / "Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleExecutable</key><string>" << executable << "</string>"
            << "<key>CFBundleIdentifier</key><string>app.orv.test</string></dict></plist>\n";
        if (!script.empty()) {
            const auto path = bundle / "Contents/MacOS" / executable;
            std::ofstream(path) << "#!/bin/sh\n" << script;
            std::filesystem::permissions(path, runnable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
        }
        return bundle;
    }

    // Writes its pid to `starts`, what it learnt about itself to `report`, then waits to be ended.
    std::string recordingApplication() const {
        const auto dir = folder.path().string();
        return "echo $$ >> '" + dir + "/starts'\n"
               "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
               "{ echo \"argv=$0 $#\"; echo \"stdin=$in\"; echo \"stdout=$out\";\n"
               "  echo \"stat=$(cat /proc/$$/stat)\"; echo \"marker=$ORV_LAUNCH_MARKER\"; } > '" + dir + "/report.next'\n"
               "mv '" + dir + "/report.next' '" + dir + "/report'\n"
               "exec sleep 30\n";
    }

    std::string waitForReport() const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(folder.path() / "report") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return readFile(folder.path() / "report");
    }

    TemporaryFolder folder;
    Completions completions;
};

TEST_F(BundleLauncherTest, StartsTheBundlesExecutableInItsOwnSessionWithInputAndOutputOnDevNull) {
    test::ScopedEnvironment environment;
    environment.set("ORV_LAUNCH_MARKER", "inherited");
    const auto bundle = addBundle("Orv.app", "Orv", recordingApplication());
    BundleLauncher launcher(nullptr, nullptr);
    launcher.open(FileURL::fileURLWithPath(bundle.string(), true), completions.next());

    const auto results = completions.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error) << results[0].error.message();
    EXPECT_NE(results[0].thread, std::this_thread::get_id());

    const std::string report = waitForReport();
    EXPECT_NE(report.find("argv=" + (bundle / "Contents/MacOS/Orv").string() + " 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("stdin=/dev/null\n"), std::string::npos) << report;
    EXPECT_NE(report.find("stdout=/dev/null\n"), std::string::npos) << report;
    EXPECT_NE(report.find("marker=inherited\n"), std::string::npos) << report;
    // /proc/PID/stat: pid (comm) state ppid pgrp session …
    std::istringstream stat(report.substr(report.find("stat=") + 5));
    std::string pid, comm, state, ppid, group, session;
    stat >> pid >> comm >> state >> ppid >> group >> session;
    EXPECT_EQ(session, pid) << "not the leader of a session of its own";
}

TEST_F(BundleLauncherTest, CompletesOnceWithAnErrorWhenTheURLIsNoApplication) {
    struct Case {
        const char* name;
        std::filesystem::path bundle;
    };
    std::filesystem::create_directories(folder.path() / "Empty.app/Contents");
    std::ofstream(folder.path() / "Garbled.app/Info.plist");
    std::filesystem::create_directories(folder.path() / "Garbled.app/Contents");
    std::ofstream(folder.path() / "Garbled.app/Contents/Info.plist") << "bplist00";
    const Case cases[] = {
        {"nothing there", folder.path() / "Missing.app"},
        {"no Info.plist", folder.path() / "Empty.app"},
        {"unreadable Info.plist", folder.path() / "Garbled.app"},
        {"executable missing", addBundle("NoExecutable.app", "Orv", "")},
        {"executable outside the bundle", addBundle("Escape.app", "../../Escape.app/Contents/MacOS/Orv", "")},
        {"executable not runnable", addBundle("NotRunnable.app", "Orv", "exit 0\n", false)},
    };
    BundleLauncher launcher(nullptr, nullptr);
    for (const auto& c : cases) launcher.open(FileURL::fileURLWithPath(c.bundle.string(), true), completions.next());

    const auto results = completions.waitFor(std::size(cases));
    ASSERT_EQ(results.size(), std::size(cases));
    for (const auto& result : results) {
        EXPECT_TRUE(result.error);
        EXPECT_NE(result.thread, std::this_thread::get_id());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "starts"));
}

TEST_F(BundleLauncherTest, StartsOneProcessForRequestsWhileItStartsOrRuns) {
    const auto bundle = addBundle("Orv.app", "Orv", recordingApplication());
    BundleLauncher launcher(nullptr, nullptr);
    const auto url = FileURL::fileURLWithPath(bundle.string(), true);
    launcher.open(url, completions.next());
    launcher.open(url, completions.next());
    ASSERT_EQ(completions.waitFor(2).size(), 2u);
    waitForReport();
    launcher.open(url, completions.next());

    const auto results = completions.waitFor(3);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& result : results) EXPECT_FALSE(result.error);
    std::istringstream starts(readFile(folder.path() / "starts"));
    std::vector<pid_t> pids;
    for (pid_t pid; starts >> pid;) pids.push_back(pid);
    EXPECT_EQ(pids.size(), 1u);
}

TEST_F(BundleLauncherTest, StartsAgainOnceTheApplicationHasEnded) {
    const auto dir = folder.path().string();
    const auto bundle = addBundle("Orv.app", "Orv", "echo $$ >> '" + dir + "/ended'\n");
    BundleLauncher launcher(nullptr, nullptr);
    const auto url = FileURL::fileURLWithPath(bundle.string(), true);
    auto endedCount = [&] {
        std::istringstream lines(readFile(folder.path() / "ended"));
        std::size_t count = 0;
        for (pid_t pid; lines >> pid;) ++count;
        return count;
    };
    // Until the launcher has reaped the first process, a request finds it running and starts none;
    // so ask again until a second process has come and gone.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::size_t requests = 0;
    while (endedCount() < 2 && std::chrono::steady_clock::now() < deadline) {
        launcher.open(url, completions.next());
        ASSERT_EQ(completions.waitFor(++requests).size(), requests);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(endedCount(), 2u);
}

}  // namespace
}  // namespace orv::linux_platform
