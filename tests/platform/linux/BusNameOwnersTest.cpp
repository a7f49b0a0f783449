// The running check's source on Linux: whether a bus name has an owner, asked of the daemon once and
// then followed through the owner's changes, on a private bus, with the main loop never iterated.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/BusNameOwners.h"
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
        ASSERT_EQ(callDaemon(owner.get(), "RequestName", g_variant_new("(su)", watchedName, 4u /* do not queue */)), 1u);
    }
    void releaseName() {
        ASSERT_EQ(callDaemon(owner.get(), "ReleaseName", g_variant_new("(s)", watchedName)), 1u);
    }

    test::PrivateSessionBus bus;
    GObjectPtr<GDBusConnection> owner = bus.connect();
    GObjectPtr<GDBusConnection> watcher = bus.connect();
};

TEST_F(BusNameOwnersTest, FirstAnswerIsTheDaemonsAndLaterOnesFollowTheOwnerWithoutTheMainLoop) {
    const BusNameOwners owners(watcher.get());
    EXPECT_FALSE(owners.hasOwner(watchedName));

    for (int round = 0; round < 3; ++round) {
        takeName();
        EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName); })) << "round " << round;
        releaseName();
        EXPECT_TRUE(becomes([&] { return !owners.hasOwner(watchedName); })) << "round " << round;
    }
    takeName();
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName); }));
    // The owner goes away with its connection.
    owner.reset();
    EXPECT_TRUE(becomes([&] { return !owners.hasOwner(watchedName); }));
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
        owners.hasOwner(watchedName);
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

    EXPECT_TRUE(owners.hasOwner(watchedName));
    const int first = sent.load();
    EXPECT_GE(first, 1);
    for (int asked = 0; asked < 1000; ++asked) EXPECT_TRUE(owners.hasOwner(watchedName));
    EXPECT_EQ(sent.load(), first) << "no message for the later questions";
    g_dbus_connection_remove_filter(watcher.get(), counting);
}

TEST_F(BusNameOwnersTest, NoNameHasAnOwnerWithoutABusOrOnceItHasClosed) {
    takeName();
    EXPECT_FALSE(BusNameOwners(nullptr).hasOwner(watchedName));
    const BusNameOwners owners(watcher.get());
    EXPECT_FALSE(owners.hasOwner("not a bus name"));
    EXPECT_FALSE(owners.hasOwner(""));
    EXPECT_TRUE(owners.hasOwner(watchedName));
    ASSERT_TRUE(g_dbus_connection_close_sync(watcher.get(), nullptr, nullptr));
    // GDBus marks the connection closed on its worker thread, soon after the close has completed.
    EXPECT_TRUE(becomes([&] { return !owners.hasOwner(watchedName); }));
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
    EXPECT_TRUE(becomes([&] { return owners.hasOwner(watchedName); }));
    stop = true;
    for (auto& asker : askers) asker.join();
    EXPECT_TRUE(owners.hasOwner(watchedName));
}

}  // namespace
}  // namespace orv::linux_platform
