// The extension on the real Linux platform, in this process, delivering to the real Orv in another:
// at once when Orv runs; after launching it from the bundle, no earlier than 1.0 s after the launch
// completed, when it does not; and the volume refreshes driven by a mount table.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "extension/FinderSync.h"
#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/LinuxPlatform.h"
#include "tests/apps/AppsTestSupport.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using linux_platform::GObjectPtr;
using linux_platform::LinuxPlatform;
using Clock = MonotonicClock;

// The host's side: the context of each command, and every registration of monitored directories.
class RecordingHost final : public HostController {
public:
    // The set has no fixed order, so the paths are sorted to let the tests compare whole lists.
    // Repeated registrations of the same set are kept, since the number of refreshes is tested
    // too.
    void setDirectoryURLs(const std::unordered_set<FileURL>& urls) override {
        std::vector<std::string> paths;
        for (const auto& url : urls) paths.push_back(url.path());
        std::sort(paths.begin(), paths.end());
        registrations.push_back(paths);
    }
    std::optional<FileURL> targetedURL() const override { return targeted; }
    std::optional<std::vector<FileURL>> selectedItemURLs() const override { return selected; }

    std::optional<FileURL> targeted;
    std::vector<FileURL> selected;
    std::vector<std::vector<std::string>> registrations;
};

// Passes everything on to the real workspace, noting when each launch request completed.
class TimedWorkspace final : public Workspace {
public:
    // Only a reference is kept: the real workspace must outlive this wrapper.
    explicit TimedWorkspace(Workspace& workspace) : workspace_(workspace) {}

    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override {
        workspace_.addObserver(std::move(observer), std::move(selector), name);
    }
    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override {
        return workspace_.runningApplicationCount(bundleIdentifier);
    }
    // The request is noted before it is passed on, so a test can count launches as soon as the
    // command returns. The wrapped completion captures `this`; the wrapper must therefore live
    // until the last launch has completed.
    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override {
        requests.push_back({url, configuration.activates});
        workspace_.openApplication(url, configuration, [this, completion = std::move(completion)](std::error_code error) {
            {
                // The lock covers only the record and is released before `completion` runs, so
                // code called from there can read completions() without blocking on this mutex.
                // The time is taken before the delivery hears of the completion: a wait that
                // starts inside `completion` can then only measure longer, not shorter, than it
                // was.
                std::lock_guard lock(mutex_);
                completions_.push_back({Clock::now(), error});
            }
            completion(error);
        });
    }

    struct Completed {
        Clock::time_point at;
        std::error_code error;
    };
    // Returns a copy made under the lock, so the caller can go through it while later launches
    // complete.
    std::vector<Completed> completions() const {
        std::lock_guard lock(mutex_);
        return completions_;
    }

    // The application's URL and whether it was asked to come to the front.
    std::vector<std::pair<FileURL, bool>> requests;

private:
    Workspace& workspace_;
    mutable std::mutex mutex_;
    std::vector<Completed> completions_;
};

// Passes every post on to the real center, noting when it was made.
class TimedNotifications final : public DistributedNotificationCenter {
public:
    explicit TimedNotifications(DistributedNotificationCenter& center) : center_(center) {}

    // Stamped before the real post, so that the time spent posting cannot make a delivery that
    // came too early look late enough.
    void postNotification(const std::string& name, const std::string& object) override {
        posts.push_back({Clock::now(), name, object});
        center_.postNotification(name, object);
    }

    struct Post {
        Clock::time_point at;
        std::string name;
        std::string object;
    };
    std::vector<Post> posts;

private:
    DistributedNotificationCenter& center_;
};

// Puts the recording wrappers between the extension and the real platform. The base class is
// constructed first, so the environment is already set when the connections below are opened.
// Members are destroyed in reverse order: `finderSync` is let go first, then the platform pieces
// it was built from, and the connections last.
class DeliveryEndToEndTest : public PrivateBusTest {
protected:
    // The extension as if its executable were `executable`; its bundle is what the launch starts from.
    void startExtension(const std::string& executable = extensionBundle + "/Contents/MacOS/orv-host") {
        linux_platform::LinuxPlatformOptions options;
        options.bus = platformBus.get();
        options.executablePath = executable;
        // A file of the test's own stands in for the system's mount table, so volumes can come and
        // go without anything being mounted.
        options.mountTableFile = mountTable.path().string();
        linuxPlatform = std::make_unique<LinuxPlatform>(options);
        workspace.emplace(linuxPlatform->workspace());
        notifications.emplace(linuxPlatform->notifications());
        // The wrappers refer to objects inside `linuxPlatform`, and this structure takes the
        // wrappers, so the three steps must stay in this order. Everything except the host, the
        // workspace and the notifications comes straight from the real platform.
        platform.emplace(Platform{host, *workspace, *notifications, linuxPlatform->pasteboard(), linuxPlatform->fileManager(),
                                  linuxPlatform->users(), linuxPlatform->bundle(), linuxPlatform->mainQueue(), linuxPlatform->collator(), linuxPlatform->symbols()});
        finderSync = FinderSync::init(*platform);
        // Set after `init`, in time for the first command: terminalAction() expects this folder's
        // path.
        host.targeted = FileURL::fileURLWithPath(folder.path().string(), true);
    }

    // Hands the command straight to the extension without building a menu; the action and the tag
    // are all that is filled in.
    void pick(CommandTag tag) { finderSync->handle(MenuItem{.action = MenuItem::Action::handle, .tag = tag}); }

    // What the bus carried to an observer of its own: the object of each action notification.
    std::vector<std::string> heard;

    // Call it before picking a command, as a signal sent earlier is not repeated for a late
    // listener. It uses a connection of its own, so what it hears has really crossed the bus.
    void listen() {
        observation = observerCenter.addObserver(actionNotificationName(), [this](const std::string& object) {
            heard.push_back(object);
        });
    }

    // GoogleTest runs this before the fixture is destroyed, so launch completions still find the
    // wrapper they captured.
    void TearDown() override {
        // Whatever is still pending is waited for, so that no launch outlives the test's bus.
        if (linuxPlatform) runMainContextUntil([&] { return !linuxPlatform->hasPendingWork(); });
    }

    OrvAction terminalAction() const { return OrvAction{.kind = OrvAction::Kind::terminal, .path = folder.path().string()}; }

    GObjectPtr<GDBusConnection> platformBus = bus.connect();
    GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter observerCenter{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    MountTableFile mountTable{folder.path() / "mounts"};
    RecordingHost host;
    std::unique_ptr<LinuxPlatform> linuxPlatform;
    std::optional<TimedWorkspace> workspace;
    std::optional<TimedNotifications> notifications;
    std::optional<Platform> platform;
    std::shared_ptr<FinderSync> finderSync;
};

TEST_F(DeliveryEndToEndTest, ReachesTheRunningMainApplicationAtOnce) {
    startMainApplication();
    startExtension();
    pick(command_tag::terminal);

    // Posted before handle: returned, with no launch.
    ASSERT_EQ(notifications->posts.size(), 1u);
    EXPECT_TRUE(workspace->requests.empty());
    // The application writes its log in another process, so the line may come after the post has
    // returned.
    const auto log = waitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(decodeText(log[0]), terminalAction());
    EXPECT_EQ(decodeText(notifications->posts[0].object), terminalAction());
    EXPECT_EQ(notifications->posts[0].name, "app.orv.mac.action");
}

TEST_F(DeliveryEndToEndTest, LaunchesTheMainApplicationFromTheBundleAndPostsNoEarlierThanASecondAfter) {
    startExtension();
    pick(command_tag::terminal);

    ASSERT_EQ(workspace->requests.size(), 1u);
    // The bundle to launch is derived from the extension's own location, not looked up by name.
    EXPECT_EQ(workspace->requests[0].first.path(), appBundle);
    EXPECT_FALSE(workspace->requests[0].second) << "the launch must not bring Orv to the front";
    // The launch has only been asked for; the post has to wait for its completion and the delay
    // after it.
    EXPECT_TRUE(notifications->posts.empty());

    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 1; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0].error) << completions[0].error.message();
    // Measured from the completion, not from the click: a launch that completes 0.4 s after the
    // click allows the post at 1.4 s at the earliest.
    EXPECT_GE(notifications->posts[0].at - completions[0].at, 1000ms);

    const auto log = waitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(decodeText(log[0]), terminalAction());
    // No test code started the application here, so an owner of its name shows that the launch
    // itself brought it up.
    EXPECT_TRUE(bus.ownerOf(mainAppName).has_value());
}

TEST_F(DeliveryEndToEndTest, PostsASecondAfterAFailedLaunchWhenNoApplicationIsThere) {
    listen();
    // Three levels above this bundle there is nothing at all.
    startExtension((folder.path() / "nowhere/Orv.app/Contents/PlugIns/X.appex/Contents/MacOS/orv-host").string());
    // A cut carries no path, so the expected action below is its kind alone.
    pick(command_tag::cut);

    ASSERT_EQ(workspace->requests.size(), 1u);
    // From `X.appex` the three steps up are `PlugIns`, `Contents` and `Orv.app`; the last is what
    // gets launched, whether or not it exists.
    EXPECT_EQ(workspace->requests[0].first.path(), (folder.path() / "nowhere/Orv.app").string());
    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 1; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 1u);
    // The launch must report an error, and the delay and the post must follow all the same.
    EXPECT_TRUE(completions[0].error);
    EXPECT_GE(notifications->posts[0].at - completions[0].at, 1000ms);
    // The post went out on the bus, though nobody acts on it.
    ASSERT_TRUE(runMainContextUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(decodeText(heard[0]), OrvAction{.kind = OrvAction::Kind::cut});
}

TEST_F(DeliveryEndToEndTest, StartsOneMainApplicationForTwoActionsSentWhileItIsNotRunning) {
    // A copy of Orv's bundle whose executable notes every start, then becomes the real Orv.
    const auto bundle = folder.path() / "Orv.app";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    std::filesystem::copy_file(appBundle + "/Contents/Info.plist", bundle / "Contents/Info.plist");
    const auto executable = bundle / "Contents/MacOS/Orv";
    // `$$` is the shell's process number, and `exec` keeps it while replacing the shell with the
    // application. `>>` appends, so a second start would leave a second line instead of
    // overwriting the first. The temporary stream closes the script here; a file still open for
    // writing could not be executed.
    std::ofstream(executable) << "#!/bin/sh\necho $$ >> '" << (folder.path() / "starts").string() << "'\nexec '"
                              << appExecutable << "' \"$@\"\n";
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    startExtension((bundle / "Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/orv-host").string());
    pick(command_tag::cut);
    pick(command_tag::paste);

    // Both commands find no running application, so each asks for a launch of its own.
    EXPECT_EQ(workspace->requests.size(), 2u);
    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 2; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 2u);
    // Each post is held against the completion in the same place: the first against the first, the
    // second against the second.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_GE(notifications->posts[i].at - completions[i].at, 1000ms);

    auto log = waitForLogLines(2);
    ASSERT_EQ(log.size(), 2u);
    std::vector<OrvAction> received{decodeText(log[0]), decodeText(log[1])};
    // The order in which the two actions reach the log is not part of the test, so they are sorted
    // by kind before comparing.
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
    EXPECT_EQ(received, (std::vector<OrvAction>{{.kind = OrvAction::Kind::cut}, {.kind = OrvAction::Kind::paste}}));

    std::ifstream startsFile(folder.path() / "starts");
    std::vector<std::string> starts;
    for (std::string pid; startsFile >> pid;) starts.push_back(pid);
    // Two requests, yet one line: the script ran once and both actions went to that one process.
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(DeliveryEndToEndTest, RefreshesOnceWithTheNewSetAfterEachMountChange) {
    startExtension();
    // Starting registers the volumes once, before any change; the later counts of 2, 3 and 4
    // include this one.
    ASSERT_EQ(host.registrations.size(), 1u);
    EXPECT_EQ(host.registrations[0], std::vector<std::string>{"/"});

    mountTable.mount("/media/orv-usb");
    // Waiting after each change keeps the refreshes apart, so that every registration can be
    // matched to one change.
    ASSERT_TRUE(runMainContextUntil([&] { return host.registrations.size() == 2; }));
    mountTable.addLine("tmpfs /media/orv-ram tmpfs rw 0 0");  // mounted but hidden: a refresh, same set
    ASSERT_TRUE(runMainContextUntil([&] { return host.registrations.size() == 3; }));
    mountTable.unmount("/media/orv-usb");
    ASSERT_TRUE(runMainContextUntil([&] { return host.registrations.size() == 4; }));
    // Reaching 4 does not rule out a fifth. This pause gives a surplus refresh time to show itself
    // before the count is checked.
    runMainContextFor(300ms);

    ASSERT_EQ(host.registrations.size(), 4u);
    EXPECT_EQ(host.registrations[1], (std::vector<std::string>{"/", "/media/orv-usb"}));
    // The same set as before, registered again: the hidden volume causes a refresh but is left out
    // of the paths.
    EXPECT_EQ(host.registrations[2], (std::vector<std::string>{"/", "/media/orv-usb"}));
    EXPECT_EQ(host.registrations[3], std::vector<std::string>{"/"});
}

TEST_F(DeliveryEndToEndTest, ADestroyedExtensionObjectHearsNoLaterMountChange) {
    startExtension();
    // This drops the test's reference to the extension. Observers are registered through weak
    // pointers, so the workspace's registration need not keep the object alive.
    finderSync.reset();
    int mounts = 0;
    // Held in a local variable for the rest of the test; with a temporary, the weak reference
    // would expire at once and the mount would not be counted.
    auto observer = std::make_shared<int>();
    linuxPlatform->workspace().addObserver(observer, [&] { ++mounts; }, WorkspaceNotification::didMount);

    mountTable.mount("/media/orv-usb");
    // The test's own observer proves that the mount was noticed and announced. Without it, an
    // unchanged count below could just mean that nothing had happened yet.
    ASSERT_TRUE(runMainContextUntil([&] { return mounts == 1; }));
    // The one registration is the one made at the start.
    EXPECT_EQ(host.registrations.size(), 1u);
}

}  // namespace
}  // namespace orv::test
