// The running check's source on Linux: whether a bus name has an owner, asked of the daemon once
// without waiting and then followed through the owner's changes, on a private bus, with the main loop
// never iterated but for the subscriptions.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/BusNameOwners.h"
#include "tests/platform/linux/GLibTestSupport.h"
#include "tests/platform/linux/PrivateSessionBus.h"

namespace orv::linux_platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* watchedName = "app.orv.test.Watched";

// Whether `done` holds within a few seconds, looked at without iterating any main context.
bool becomes(const std::function<bool()>& done) {
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

guint32 callDaemon(GDBusConnection* connection, const char* method, GVariant* arguments) {
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    return result;
}

class BusNameOwnersTest : public testing::Test {
protected:
    // Takes the name on a connection of its own; the daemon has made the change when this returns.
    void takeName() {
        ASSERT_EQ(callDaemon(owner.get(), "RequestName", g_variant_new("(su)", watchedName, 4u /* do not queue */)),
                  1u);
    }
    void releaseName() { ASSERT_EQ(callDaemon(owner.get(), "ReleaseName", g_variant_new("(s)", watchedName)), 1u); }

    test::PrivateSessionBus bus;
    GObjectPtr<GDBusConnection> owner = bus.connect();
    GObjectPtr<GDBusConnection> watcher = bus.connect();
};

TEST_F(BusNameOwnersTest, FirstAnswerIsTheDaemonsAndLaterOnesFollowTheOwnerWithoutTheMainLoop) {
    takeName();
    const BusNameOwners owners(watcher.get());
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == true; }));

    for (int round = 0; round < 3; ++round) {
        releaseName();
        EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == false; })) << "round " << round;
        takeName();
        EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == true; })) << "round " << round;
    }
    // The owner goes away with its connection.
    owner.reset();
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == false; }));
}

// A daemon that does not answer (hung, or overloaded) never holds up the question: it is "not known
// yet" until the daemon goes on, and a subscriber hears the answer then.
TEST_F(BusNameOwnersTest, NeverWaitsForADaemonThatDoesNotAnswer) {
    takeName();
    const BusNameOwners owners(watcher.get());
    bus.stopDaemon();
    EXPECT_EQ(owners.hasOwner(watchedName), std::nullopt);
    std::vector<bool> heard;
    const auto subscription = owners.subscribe(watchedName, nullptr, [&](bool owned) { heard.push_back(owned); });
    test::runMainContextFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(owners.hasOwner(watchedName), std::nullopt);

    bus.continueDaemon();
    EXPECT_TRUE(test::runMainContextUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector{true});
    EXPECT_EQ(owners.hasOwner(watchedName), true);
}

// A subscriber hears the owner as known, then every change, on its context, until its subscription
// ends; one that subscribes once the owner is known hears it on the next iteration.
TEST_F(BusNameOwnersTest, SubscribersHearTheAnswerThenEveryChangeUntilTheyEnd) {
    const BusNameOwners owners(watcher.get());
    std::vector<bool> first;
    auto subscription = owners.subscribe(watchedName, nullptr, [&](bool owned) { first.push_back(owned); });
    EXPECT_TRUE(first.empty()) << "never told within subscribe";
    ASSERT_TRUE(test::runMainContextUntil([&] { return first.size() == 1; }));
    takeName();
    ASSERT_TRUE(test::runMainContextUntil([&] { return first.size() == 2; }));
    releaseName();
    ASSERT_TRUE(test::runMainContextUntil([&] { return first.size() == 3; }));
    EXPECT_EQ(first, (std::vector{false, true, false}));

    std::vector<bool> late;
    const auto lateSubscription = owners.subscribe(watchedName, nullptr, [&](bool owned) { late.push_back(owned); });
    EXPECT_TRUE(late.empty());
    ASSERT_TRUE(test::runMainContextUntil([&] { return late.size() == 1; }));
    EXPECT_EQ(late, std::vector{false});

    subscription = {};
    takeName();
    ASSERT_TRUE(test::runMainContextUntil([&] { return late.size() == 2; }));
    test::runMainContextFor(std::chrono::milliseconds(50));
    EXPECT_EQ(first.size(), 3u) << "nothing after the end of the subscription";
}

// The first question races with changes of the owner: whatever the order in which the daemon's answer
// and the changes arrive, the answers settle on the owner as the changes left it.
TEST_F(BusNameOwnersTest, AFirstQuestionAmidChangesSettlesOnTheLastOne) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const bool ownedAtTheEnd = attempt % 2 == 0;
        auto connection = bus.connect();
        const BusNameOwners owners(connection.get());
        std::thread changes([&] {
            for (int change = 0; change < attempt % 5 + 1; ++change) {
                takeName();
                releaseName();
            }
            if (ownedAtTheEnd) takeName();
        });
        owners.watch(watchedName);
        changes.join();
        EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == ownedAtTheEnd; })) << "attempt " << attempt;
        if (ownedAtTheEnd) releaseName();
    }
}

// Counted by a filter on GDBus's worker thread; made before any thread starts, so that only atomic
// operations touch it afterwards.
std::atomic<int> sent = 0;

TEST_F(BusNameOwnersTest, AsksTheBusOnlyTheFirstTimeANameIsAskedAbout) {
    const guint counting = g_dbus_connection_add_filter(
        watcher.get(),
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
            if (!incoming) ++sent;
            return message;
        },
        nullptr, nullptr);
    const BusNameOwners owners(watcher.get());
    takeName();

    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == true; }));
    const int first = sent.load();
    EXPECT_GE(first, 1);
    for (int asked = 0; asked < 1000; ++asked) EXPECT_EQ(owners.hasOwner(watchedName), true);
    EXPECT_EQ(sent.load(), first) << "no message for the later questions";
    g_dbus_connection_remove_filter(watcher.get(), counting);
}

TEST_F(BusNameOwnersTest, NoNameHasAnOwnerWithoutABusOrOnceItHasClosed) {
    takeName();
    EXPECT_EQ(BusNameOwners(nullptr).hasOwner(watchedName), false);
    const BusNameOwners owners(watcher.get());
    EXPECT_EQ(owners.hasOwner("not a bus name"), false);
    EXPECT_EQ(owners.hasOwner(""), false);
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == true; }));
    ASSERT_TRUE(g_dbus_connection_close_sync(watcher.get(), nullptr, nullptr));
    // GDBus marks the connection closed on its worker thread, soon after the close has completed.
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == false; }));
}

TEST_F(BusNameOwnersTest, ThreadsAskingWhileTheOwnerComesAndGoesEndOnTheLastChange) {
    const BusNameOwners owners(watcher.get());
    std::atomic<bool> stop = false;
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([&] {
            while (!stop) owners.hasOwner(watchedName);
        });
    for (int round = 0; round < 20; ++round) {
        takeName();
        releaseName();
    }
    takeName();
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName) == true; }));
    stop = true;
    for (auto& asker : askers) asker.join();
    EXPECT_EQ(owners.hasOwner(watchedName), true);
}

}  // namespace
}  // namespace orv::linux_platform
