// Launching application bundles: the executable named by the bundle's Info.plist, in a session of its
// own with nothing of its launcher; one completion per request, on the main context after the request
// has returned, once the application owns its name on the bus; one process for requests that come
// while the application starts or runs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/BundleLauncher.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"
#include "tests/platform/linux/PrivateSessionBus.h"

namespace orv::linux_platform {
namespace {

using namespace std::chrono_literals;
using test::TemporaryFolder;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<pid_t> pidsIn(const fs::path& path) {
    std::istringstream lines(readFile(path));
    std::vector<pid_t> pids;
    for (pid_t pid; lines >> pid;) pids.push_back(pid);
    return pids;
}

// What the completion of one request saw. Shared with the completion, so that a late call is
// counted instead of writing into a result that is gone.
struct Outcome {
    int calls = 0;
    bool beforeReturn = false;
    std::error_code error;
    std::thread::id thread;
};

// Runs the main context until every outcome has its completion; whether they all came.
bool complete(const std::vector<std::shared_ptr<Outcome>>& outcomes, std::chrono::milliseconds limit = 20s) {
    return test::runMainContextUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const auto& outcome) { return outcome->calls > 0; });
        },
        limit);
}

std::shared_ptr<Outcome> request(BundleLauncher& launcher, const fs::path& bundle) {
    auto outcome = std::make_shared<Outcome>();
    auto returned = std::make_shared<bool>(false);
    launcher.open(FileURL::fileURLWithPath(bundle.string(), true), [outcome, returned](std::error_code error) {
        ++outcome->calls;
        outcome->beforeReturn = !*returned;
        outcome->error = error;
        outcome->thread = std::this_thread::get_id();
    });
    *returned = true;
    return outcome;
}

// The children of this process, running or ended but not yet reaped, whose environment holds
// `variable` (which exec does not change).
std::set<pid_t> childrenWith(const std::string& variable) {
    std::set<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // /proc/PID/stat: pid (comm) state ppid …; comm may hold spaces, so read from its end.
        const std::string stat = readFile(entry.path() / "stat");
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != ::getpid()) continue;
        // Read as empty while the process is in the middle of an exec.
        std::string environment;
        test::runMainContextUntil([&] {
            if (environment.empty()) environment = readFile(entry.path() / "environ");
            return !environment.empty() || !fs::exists(entry.path());
        });
        std::istringstream in(environment);
        for (std::string line; std::getline(in, line, '\0');)
            if (line == variable) found.insert(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

class BundleLauncherTest : public testing::Test {
protected:
    void TearDown() override {
        // The applications these tests start wait for a signal; end each by the id it wrote.
        for (pid_t pid : pidsIn(folder.path() / "starts")) ::kill(pid, SIGTERM);
    }

    // An application bundle whose executable is `script` (a shell script's body, unless it names its
    // own interpreter) at Contents/MacOS/`executable`, wherever that leads.
    fs::path addBundle(const std::string& name, const std::string& executable, const std::string& script,
                       bool runnable = true) {
        const auto bundle = folder.path() / name;
        fs::create_directories(bundle / "Contents/MacOS");
        std::ofstream(bundle / "Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleExecutable</key><string>" << executable << "</string>"
            << "<key>CFBundleIdentifier</key><string>app.orv.test</string></dict></plist>\n";
        if (!script.empty()) {
            const auto path = bundle / "Contents/MacOS" / executable;
            std::ofstream(path) << (script.starts_with("#!") ? "" : "#!/bin/sh\n") << script;
            fs::permissions(path, runnable ? fs::perms::owner_all : fs::perms::owner_read);
        }
        return bundle;
    }

    // Writes its pid to `starts`, what it learnt about itself to `report`, then becomes `sleep`
    // until it is ended.
    std::string recordingApplication() const {
        const auto dir = folder.path().string();
        return "echo $$ >> '" + dir +
               "/starts'\n"
               "{ echo \"argv=$0 $#\"; echo \"stat=$(cat /proc/$$/stat)\"; echo \"marker=$ORV_LAUNCH_MARKER\"; } > '" +
               dir +
               "/report.next'\n"
               "mv '" +
               dir + "/report.next' '" + dir +
               "/report'\n"
               "exec sleep 30\n";
    }

    std::string waitForReport() const {
        test::runMainContextUntil([&] { return fs::exists(folder.path() / "report"); });
        return readFile(folder.path() / "report");
    }

    TemporaryFolder folder;
    BusNameOwners noBus{nullptr};
};

// Sets the calling thread's signals as a host may have them: SIGUSR1 blocked, SIGPIPE ignored.
class HostSignals {
public:
    HostSignals() {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &usr1, &mask_);
        pipe_ = std::signal(SIGPIPE, SIG_IGN);
    }
    ~HostSignals() {
        std::signal(SIGPIPE, pipe_);
        ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }

private:
    sigset_t mask_;
    void (*pipe_)(int);
};

TEST_F(BundleLauncherTest, StartsTheBundlesExecutableInASessionOfItsOwnWithNothingOfItsLauncher) {
    test::ScopedEnvironment environment;
    environment.set("ORV_LAUNCH_MARKER", "inherited");
    const auto bundle = addBundle("Orv.app", "Orv", recordingApplication());
    // Descriptors that the launcher's process holds open without close-on-exec.
    const int file = ::open((folder.path() / "Orv.app/Contents/Info.plist").c_str(), O_RDONLY);
    int pipe[2];
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pipe(pipe), 0);

    BundleLauncher launcher(noBus, nullptr);
    const auto outcome = request(launcher, bundle);
    ASSERT_TRUE(complete({outcome}));
    ::close(file);
    ::close(pipe[0]);
    ::close(pipe[1]);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->error) << outcome->error.message();

    const std::string report = waitForReport();
    EXPECT_NE(report.find("argv=" + (bundle / "Contents/MacOS/Orv").string() + " 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("marker=inherited\n"), std::string::npos) << report;
    // /proc/PID/stat: pid (comm) state ppid pgrp session …
    std::istringstream stat(report.substr(report.find("stat=") + 5));
    std::string pid, comm, state, ppid, group, session;
    stat >> pid >> comm >> state >> ppid >> group >> session;
    EXPECT_EQ(session, pid) << "not the leader of a session of its own";

    // Once the script has become `sleep` and its loader has closed the libraries it opened, what the
    // launched process holds is what exec gave it; a descriptor of the launcher's would stay.
    const fs::path process = fs::path("/proc") / pid;
    const std::vector<std::string> givenByExec{"0 /dev/null", "1 /dev/null", "2 /dev/null"};
    std::vector<std::string> descriptors;
    const bool onlyGivenByExec = test::runMainContextUntil([&] {
        if (readFile(process / "comm") != "sleep\n") return false;
        descriptors.clear();
        std::error_code gone;
        for (const auto& entry : fs::directory_iterator(process / "fd", gone)) {
            const auto target = fs::read_symlink(entry.path(), gone);
            if (!gone) descriptors.push_back(entry.path().filename().string() + " " + target.string());
        }
        std::sort(descriptors.begin(), descriptors.end());
        return descriptors == givenByExec;
    });
    EXPECT_TRUE(onlyGivenByExec) << testing::PrintToString(descriptors);
}

TEST_F(BundleLauncherTest, StartsTheApplicationWithEverySignalAtItsDefaultAndUnblocked) {
    test::ScopedEnvironment environment;
    environment.set("ORV_LAUNCH_MARKER", folder.path().string());
    // No shell, which would set its signals itself: the kernel runs `tail -f` on the script.
    const auto bundle = addBundle("Orv.app", "Orv", "#!/usr/bin/tail -f\n");
    std::shared_ptr<Outcome> outcome;
    {
        HostSignals signals;
        BundleLauncher launcher(noBus, nullptr);
        outcome = request(launcher, bundle);
        ASSERT_TRUE(complete({outcome}));
    }
    EXPECT_FALSE(outcome->error) << outcome->error.message();
    const auto started = childrenWith("ORV_LAUNCH_MARKER=" + folder.path().string());
    ASSERT_EQ(started.size(), 1u);
    const pid_t pid = *started.begin();
    std::ofstream(folder.path() / "starts") << pid << '\n';

    const std::string status = readFile(fs::path("/proc") / std::to_string(pid) / "status");
    auto signalSet = [&](const std::string& field) {
        const auto at = status.find("\n" + field + ":\t");
        return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + field.size() + 3), nullptr, 16);
    };
    // Bit n stands for signal n + 1. glibc's two signals of its own (32 and 33) stay ignored: every
    // program that uses glibc sets them up at its start.
    constexpr unsigned long long glibcSignals = 3ULL << 31;
    EXPECT_EQ(signalSet("SigBlk"), 0u) << status;
    EXPECT_EQ(signalSet("SigIgn") & ~glibcSignals, 0u) << status;
}

TEST_F(BundleLauncherTest, CompletesOnceOnTheMainContextWithTheErrorOfAURLThatIsNoApplication) {
    struct Case {
        const char* name;
        fs::path bundle;
        std::errc error;
    };
    fs::create_directories(folder.path() / "Empty.app/Contents");
    fs::create_directories(folder.path() / "Garbled.app/Contents");
    std::ofstream(folder.path() / "Garbled.app/Contents/Info.plist") << "bplist00";
    fs::create_directories(folder.path() / "Unnamed.app/Contents");
    std::ofstream(folder.path() / "Unnamed.app/Contents/Info.plist")
        << "<?xml version=\"1.0\"?><plist "
           "version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>app.orv.test</string>"
           "</dict></plist>\n";
    const Case cases[] = {
        {"nothing there", folder.path() / "Missing.app", std::errc::no_such_file_or_directory},
        {"no Info.plist", folder.path() / "Empty.app", std::errc::no_such_file_or_directory},
        {"unreadable Info.plist", folder.path() / "Garbled.app", std::errc::no_such_file_or_directory},
        {"no executable named", folder.path() / "Unnamed.app", std::errc::executable_format_error},
        {"executable missing", addBundle("NoExecutable.app", "Orv", ""), std::errc::no_such_file_or_directory},
        // A runnable application lies where the name leads: only the launcher's check keeps it from running.
        {"executable outside the bundle", addBundle("Escape.app", "../../../Outside", recordingApplication()),
         std::errc::executable_format_error},
        {"executable not runnable", addBundle("NotRunnable.app", "Orv", "exit 0\n", false),
         std::errc::permission_denied},
    };
    ASSERT_TRUE(fs::exists(folder.path() / "Outside"));

    std::vector<std::shared_ptr<Outcome>> outcomes;
    {
        BundleLauncher launcher(noBus, nullptr);
        for (const auto& c : cases) outcomes.push_back(request(launcher, c.bundle));
        EXPECT_EQ(launcher.pendingCount(), std::size(cases));
        ASSERT_TRUE(complete(outcomes));
        EXPECT_EQ(launcher.pendingCount(), 0u);
    }
    test::runMainContextFor(50ms);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(outcomes[i]->calls, 1);
        EXPECT_FALSE(outcomes[i]->beforeReturn);
        EXPECT_EQ(outcomes[i]->thread, std::this_thread::get_id());
        EXPECT_EQ(outcomes[i]->error, std::make_error_code(cases[i].error)) << outcomes[i]->error.message();
    }
    EXPECT_FALSE(fs::exists(folder.path() / "starts"));
}

TEST_F(BundleLauncherTest, StartsOneProcessForRequestsThatComeWhileItStartsAndWhileItRuns) {
    test::ScopedEnvironment environment;
    const std::string marker = "ORV_LAUNCH_MARKER=" + folder.path().string();
    environment.set("ORV_LAUNCH_MARKER", folder.path().string());
    const auto bundle = addBundle("Orv.app", "Orv", recordingApplication());
    BundleLauncher launcher(noBus, nullptr);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 8; ++i) outcomes.push_back(request(launcher, bundle));
    EXPECT_EQ(launcher.pendingCount(), 1u) << "one launch, joined by the later requests";
    ASSERT_TRUE(complete(outcomes));
    outcomes.push_back(request(launcher, bundle));
    ASSERT_TRUE(complete(outcomes));

    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_FALSE(outcome->error) << outcome->error.message();
    }
    // Every request has completed, so every process it started has exec'd by now, and none has ended.
    EXPECT_EQ(childrenWith(marker).size(), 1u);
}

TEST_F(BundleLauncherTest, StartsAgainOnceTheApplicationHasEnded) {
    const auto ended = folder.path() / "ended";
    const auto bundle = addBundle("Orv.app", "Orv", "echo $$ >> '" + ended.string() + "'\n");
    BundleLauncher launcher(noBus, nullptr);
    // The launcher learns of the end on the main context; until then a request finds the
    // application running and starts none. So ask again until a second process has come and gone.
    std::vector<std::shared_ptr<Outcome>> outcomes;
    ASSERT_TRUE(test::runMainContextUntil([&] {
        if (pidsIn(ended).size() >= 2) return true;
        outcomes.push_back(request(launcher, bundle));
        return false;
    }));
    ASSERT_TRUE(complete(outcomes));
    EXPECT_GE(pidsIn(ended).size(), 2u);
    for (const auto& outcome : outcomes) EXPECT_EQ(outcome->calls, 1);
}

// With a bus, a launch is complete once the started application owns its bundle identifier.
class BundleLauncherOnABusTest : public BundleLauncherTest {
protected:
    BundleLauncherOnABusTest() { environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address()); }

    // Records its pid, waits `delay` seconds, then owns app.orv.test on the session bus until ended.
    std::string owningApplication(const std::string& delay) const {
        return "#!/usr/bin/python3\nimport os, time\nopen('" + (folder.path() / "starts").string() +
               "', 'a').write(f'{os.getpid()}\\n')\ntime.sleep(" + delay +
               ")\nfrom gi.repository import Gio, GLib\n"
               "Gio.bus_own_name(Gio.BusType.SESSION, 'app.orv.test', Gio.BusNameOwnerFlags.DO_NOT_QUEUE, None, None, "
               "None)\n"
               "GLib.MainLoop().run()\n";
    }

    test::ScopedEnvironment environment;
    test::PrivateSessionBus bus;
    GObjectPtr<GDBusConnection> connection = bus.connect();
    BusNameOwners busNames{connection.get()};
};

TEST_F(BundleLauncherOnABusTest, CompletesOnceTheStartedApplicationOwnsItsName) {
    const auto bundle = addBundle("Orv.app", "Orv", owningApplication("0.5"));
    BundleLauncher launcher(busNames, nullptr);
    const auto outcome = request(launcher, bundle);
    ASSERT_TRUE(complete({outcome}));
    EXPECT_FALSE(outcome->error) << outcome->error.message();
    EXPECT_TRUE(busNameHasOwner(connection.get(), "app.orv.test")) << "completed before the name was owned";
    EXPECT_EQ(pidsIn(folder.path() / "starts").size(), 1u);
}

TEST_F(BundleLauncherOnABusTest, StartsNothingWhenAnApplicationOwnsTheNameAlready) {
    const auto other = bus.connect();
    bool owned = false;
    const guint owner = g_bus_own_name_on_connection(
        other.get(), "app.orv.test", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer data) { *static_cast<bool*>(data) = true; }, nullptr, &owned,
        nullptr);
    ASSERT_TRUE(test::runMainContextUntil([&] { return owned; }));
    const auto bundle = addBundle("Orv.app", "Orv", owningApplication("0"));
    BundleLauncher launcher(busNames, nullptr);
    const auto outcome = request(launcher, bundle);
    ASSERT_TRUE(complete({outcome}));
    EXPECT_FALSE(outcome->error) << outcome->error.message();
    EXPECT_FALSE(fs::exists(folder.path() / "starts"));
    g_bus_unown_name(owner);
}

TEST_F(BundleLauncherOnABusTest, FailsWhenTheStartedApplicationEndsOrDoesNotOwnItsNameInTime) {
    const std::pair<const char*, std::errc> cases[] = {
        {"exit 0\n", std::errc::no_such_process},
        {"exec sleep 30\n", std::errc::timed_out},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        const auto bundle = addBundle(std::string("Orv") + std::to_string(static_cast<int>(error)) + ".app", "Orv",
                                      "echo $$ >> '" + (folder.path() / "starts").string() + "'\n" + script);
        BundleLauncher launcher(busNames, nullptr);
        const auto outcome = request(launcher, bundle);
        ASSERT_TRUE(complete({outcome}, BundleLauncher::ownershipWait + 10s));
        EXPECT_EQ(outcome->error, std::make_error_code(error)) << outcome->error.message();
    }
}

// Whether the application runs is not known while the daemon does not answer: the launch waits for
// the answer, starting nothing on a guess, and the caller never waits.
TEST_F(BundleLauncherOnABusTest, AwaitsTheAnswerOfADaemonThatDoesNotAnswerYet) {
    const auto bundle = addBundle("Orv.app", "Orv", owningApplication("0"));
    BundleLauncher launcher(busNames, nullptr);
    bus.stopDaemon();
    const auto outcome = request(launcher, bundle);
    test::runMainContextFor(500ms);
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_FALSE(fs::exists(folder.path() / "starts")) << "started on a guess";

    bus.continueDaemon();
    ASSERT_TRUE(complete({outcome}));
    EXPECT_FALSE(outcome->error) << outcome->error.message();
    EXPECT_EQ(pidsIn(folder.path() / "starts").size(), 1u);
}

}  // namespace
}  // namespace orv::linux_platform
