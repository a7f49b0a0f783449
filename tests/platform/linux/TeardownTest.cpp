// Tearing the Linux platform down while the extension's deferred work is under way: a delivery whose
// launch is still under way, and one that launched the main application, which still runs, and whose
// post is still pending. Nothing that the teardown leaves behind may reach what it destroyed, and
// nothing may wait for the application.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "platform/linux/LinuxPlatform.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"
#include "tests/platform/linux/PrivateSessionBus.h"

namespace orv::linux_platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class NoHost final : public HostController {
public:
    void setDirectoryURLs(const std::unordered_set<FileURL>&) override {}
    std::optional<FileURL> targetedURL() const override { return std::nullopt; }
    std::optional<std::vector<FileURL>> selectedItemURLs() const override { return std::nullopt; }
};

// Components that a host puts in front of the platform's, as orv-host does to print the effects:
// each call, and each completion of a launch, writes into the component itself.
class CountingWorkspace final : public Workspace {
public:
    explicit CountingWorkspace(Workspace& workspace) : workspace_(workspace) {}
    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override {
        workspace_.addObserver(std::move(observer), std::move(selector), name);
    }
    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override {
        return workspace_.runningApplicationCount(bundleIdentifier);
    }
    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override {
        workspace_.openApplication(url, configuration,
                                   [this, completion = std::move(completion)](std::error_code error) {
                                       ++completions;
                                       completion(error);
                                   });
    }
    int completions = 0;

private:
    Workspace& workspace_;
};

class CountingNotifications final : public DistributedNotificationCenter {
public:
    explicit CountingNotifications(DistributedNotificationCenter& center) : center_(center) {}
    std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) override {
        ++posts;
        return center_.postNotification(name, object);
    }
    int posts = 0;

private:
    DistributedNotificationCenter& center_;
};

TEST(PlatformTeardownTest, LeavesNothingThatReachesWhatItDestroyedWithALaunchOrAPostPending) {
    test::TemporaryFolder folder;
    test::PrivateSessionBus bus;
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const auto platformBus = bus.connect();
    const auto application = folder.path() / "Orv.app";
    fs::create_directories(application / "Contents/MacOS");
    std::ofstream(application / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleExecutable</key><string>Orv</string>"
        << "<key>CFBundleIdentifier</key><string>app.orv.mac</string></dict></plist>\n";
    // A main application that owns its name on the bus until it is ended.
    std::ofstream(application / "Contents/MacOS/Orv") << "#!/usr/bin/python3\nfrom gi.repository import Gio, GLib\n"
                                                         "Gio.bus_own_name(Gio.BusType.SESSION, 'app.orv.mac', "
                                                         "Gio.BusNameOwnerFlags.DO_NOT_QUEUE, None, None, None)\n"
                                                         "GLib.MainLoop().run()\n";
    fs::permissions(application / "Contents/MacOS/Orv", fs::perms::owner_all);

    const test::MountTableFile mounts(folder.path() / "mounts");
    LinuxPlatformOptions options;
    options.bus = platformBus.get();
    options.executablePath = (application / "Contents/PlugIns/Ext.appex/Contents/MacOS/ext").string();
    options.mountTableFile = mounts.path().string();
    for (const bool launched : {false, true}) {
        SCOPED_TRACE(launched ? "the application launched, its post pending" : "the launch under way");
        {
            LinuxPlatform linuxPlatform(options);
            // Made after the platform and destroyed before it, on the heap so that a late call shows.
            NoHost host;
            auto workspace = std::make_unique<CountingWorkspace>(linuxPlatform.workspace());
            auto notifications = std::make_unique<CountingNotifications>(linuxPlatform.notifications());
            const Platform platform{host,
                                    *workspace,
                                    *notifications,
                                    linuxPlatform.pasteboard(),
                                    linuxPlatform.fileManager(),
                                    linuxPlatform.applicationSupport(),
                                    linuxPlatform.bundle(),
                                    linuxPlatform.mainQueue(),
                                    linuxPlatform.collator(),
                                    linuxPlatform.symbols()};

            sendAction(platform, OrvAction{.kind = OrvAction::Kind::terminal, .path = folder.path().string()});
            if (launched) {
                ASSERT_TRUE(test::runMainContextUntil([&] { return workspace->completions == 1; }));
            }
            EXPECT_EQ(notifications->posts, 0);
            EXPECT_TRUE(linuxPlatform.hasPendingWork());
        }
        // What the teardown left would run now: the launch's steps, and the post that falls due 1.0 s
        // after the launch. Under AddressSanitizer a call into a destroyed component ends the test.
        test::runMainContextFor(launchPostDelay + 500ms);
        EXPECT_EQ(bus.ownerOf("app.orv.mac").has_value(), launched) << "a dropped launch starts nothing";
    }
    bus.endOwnerOf("app.orv.mac");
}

}  // namespace
}  // namespace orv::linux_platform
