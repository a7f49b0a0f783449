// What every workspace promises its mount observers, as one typed suite that the in-memory fake and
// each real workspace instantiate: every mount or unmount reaches each live observer of that name
// once, and none reaches an observer that is gone (the extension object never unsubscribes).
// Instantiate with a harness type that has
//   Workspace& workspace();
//   void mount(const std::string& path);
//   void unmount(const std::string& path);
//   bool runUntil(std::function<bool()> done);  // lets notifications arrive until `done`
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Workspace.h"

namespace orv::test {

template <typename Harness>
class WorkspaceObserverContract : public testing::Test {
protected:
    // An observer object and how often its selector ran.
    struct Counted {
        std::shared_ptr<int> owner = std::make_shared<int>(0);
        int calls = 0;
    };

    void observe(Counted& counted, WorkspaceNotification name) {
        const auto call = [&counted] { ++counted.calls; };
        harness.workspace().addObserver(counted.owner, call, name);
    }

    Harness harness;
};

TYPED_TEST_SUITE_P(WorkspaceObserverContract);

TYPED_TEST_P(WorkspaceObserverContract, NotifiesEachObserverOfItsNameOncePerChange) {
    typename TestFixture::Counted mounts, unmounts;
    this->observe(mounts, WorkspaceNotification::didMount);
    this->observe(unmounts, WorkspaceNotification::didUnmount);

    this->harness.mount("/media/orv-a");
    ASSERT_TRUE(this->harness.runUntil([&] { return mounts.calls == 1; }));
    this->harness.unmount("/media/orv-a");
    ASSERT_TRUE(this->harness.runUntil([&] { return unmounts.calls == 1; }));
    this->harness.mount("/media/orv-b");
    ASSERT_TRUE(this->harness.runUntil([&] { return mounts.calls == 2; }));

    EXPECT_EQ(mounts.calls, 2);
    EXPECT_EQ(unmounts.calls, 1);
}

TYPED_TEST_P(WorkspaceObserverContract, ReachesNoObserverThatIsGone) {
    typename TestFixture::Counted gone, mounted, unmounted;
    this->observe(gone, WorkspaceNotification::didMount);
    this->observe(gone, WorkspaceNotification::didUnmount);
    this->observe(mounted, WorkspaceNotification::didMount);
    this->observe(unmounted, WorkspaceNotification::didUnmount);
    gone.owner.reset();

    // The live observers show when each change has been delivered.
    this->harness.mount("/media/orv-a");
    ASSERT_TRUE(this->harness.runUntil([&] { return mounted.calls == 1; }));
    this->harness.unmount("/media/orv-a");
    ASSERT_TRUE(this->harness.runUntil([&] { return unmounted.calls == 1; }));
    EXPECT_EQ(gone.calls, 0);
}

REGISTER_TYPED_TEST_SUITE_P(WorkspaceObserverContract, NotifiesEachObserverOfItsNameOncePerChange,
                            ReachesNoObserverThatIsGone);

}  // namespace orv::test
