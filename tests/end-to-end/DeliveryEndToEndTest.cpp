// The extension on the real Linux platform, in this process, on the way to the real Orv in another:
// delivered at once when Orv runs; a second after a launch that fails when nothing is there to
// launch; and the volume refreshes driven by a mount table. The deliveries to an Orv that the launch
// starts are in LaunchEndToEndTest.cpp.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/OrvAction.h"
#include "tests/end-to-end/ExtensionOnLinux.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

class DeliveryEndToEndTest : public ExtensionOnLinuxTest {
protected:
    OrvAction terminalAction() const {
        return OrvAction{.kind = OrvAction::Kind::terminal, .path = folder.path().string()};
    }
};

TEST_F(DeliveryEndToEndTest, ReachesTheRunningMainApplicationAtOnce) {
    startMainApplication();
    startExtension();
    pick(command_tag::terminal);

    // Posted before handle: returned, with no launch.
    ASSERT_EQ(notifications->posts.size(), 1u);
    EXPECT_TRUE(workspace->launches.empty());
    const auto log = waitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(decodeText(log[0]), terminalAction());
    EXPECT_EQ(decodeText(notifications->posts[0].object), terminalAction());
    EXPECT_EQ(notifications->posts[0].name, "app.orv.mac.action");
}

TEST_F(DeliveryEndToEndTest, PostsASecondAfterAFailedLaunchWhenNoApplicationIsThere) {
    // Three levels above this bundle there is nothing at all.
    startExtension((folder.path() / "nowhere/Orv.app/Contents/PlugIns/X.appex/Contents/MacOS/orv-host").string());
    pick(command_tag::cut);

    ASSERT_EQ(workspace->launches.size(), 1u);
    EXPECT_EQ(workspace->launches[0].url.path(), (folder.path() / "nowhere/Orv.app").string());
    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 1; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_TRUE(completions[0].error);
    EXPECT_GE(notifications->posts[0].at - completions[0].at, 1000ms);
    // The post went out on the bus, though nobody acts on it.
    ASSERT_TRUE(waitUntilHeard(1));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(decodeText(heard[0]), OrvAction{.kind = OrvAction::Kind::cut});
}

TEST_F(DeliveryEndToEndTest, RefreshesOnceWithTheNewSetAfterEachMountChange) {
    startExtension();
    ASSERT_EQ(host.registrations.size(), 1u);
    EXPECT_EQ(host.registrations[0], std::vector<std::string>{"/"});

    mountTable.mount("/media/orv-usb");
    ASSERT_TRUE(runMainContextUntil([&] { return host.registrations.size() == 2; }));
    mountTable.addLine("tmpfs /media/orv-ram tmpfs rw 0 0");  // mounted but hidden: a refresh, same set
    ASSERT_TRUE(runMainContextUntil([&] { return host.registrations.size() == 3; }));
    mountTable.unmount("/media/orv-usb");
    ASSERT_TRUE(runMainContextUntil([&] { return host.registrations.size() == 4; }));
    runMainContextFor(300ms);

    ASSERT_EQ(host.registrations.size(), 4u);
    EXPECT_EQ(host.registrations[1], (std::vector<std::string>{"/", "/media/orv-usb"}));
    EXPECT_EQ(host.registrations[2], (std::vector<std::string>{"/", "/media/orv-usb"}));
    EXPECT_EQ(host.registrations[3], std::vector<std::string>{"/"});
}

TEST_F(DeliveryEndToEndTest, ADestroyedExtensionObjectHearsNoLaterMountChange) {
    startExtension();
    finderSync.reset();
    int mounts = 0;
    auto observer = std::make_shared<int>();
    const auto counted = [&] { ++mounts; };
    linuxPlatform->workspace().addObserver(observer, counted, WorkspaceNotification::didMount);

    mountTable.mount("/media/orv-usb");
    ASSERT_TRUE(runMainContextUntil([&] { return mounts == 1; }));
    EXPECT_EQ(host.registrations.size(), 1u);
}

}  // namespace
}  // namespace orv::test
