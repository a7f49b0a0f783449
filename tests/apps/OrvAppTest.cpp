// Orv, the main application's stand-in: how it reads each action, where it logs, that it owns its
// name alone, and that it leaves cleanly.
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/apps/AppsTestSupport.h"

namespace orv::test {
namespace {

class OrvAppTest : public PrivateBusTest {};

TEST_F(OrvAppTest, DecodesEachLineAsItLogsIt) {
    struct Case {
        std::string input;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {"{\"kind\":\"cut\"}\n{\"path\":\"/a\",\"kind\":\"terminal\",\"extra\":[1]}\n",
         "{\"kind\":\"cut\"}\n{\"kind\":\"terminal\",\"path\":\"/a\"}\n", 0},
        {"{\"kind\":\"debug\",\"path\":null,\"paths\":[]}\n", "{\"kind\":\"debug\",\"paths\":[]}\n", 0},
        {"{\"kind\":\"Cut\"}\n{\"kind\":\"paste\"}\n", "error: ", 1},
        {"not json\n", "error: ", 1},
        {"{\"kind\":\"newFile\",\"fileKind\":\"2\"}\n", "error: ", 1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const auto result = runProcess({appExecutable, "decode"}, c.input);
        EXPECT_EQ(result.exitStatus, c.status) << c.input;
        EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << c.input;
    }
    // A failed line names the reason and keeps the text, as a JSON string, on its one line.
    const auto failed = runProcess({appExecutable, "decode"}, "{\"kind\":\"Cut\"}\n");
    EXPECT_NE(failed.output.find("; text: \"{\\\"kind\\\":\\\"Cut\\\"}\"\n"), std::string::npos) << failed.output;
}

TEST_F(OrvAppTest, LogsEveryActionItObservesUnderTheStateFolderByDefault) {
    environment.set("ORV_APP_LOG", std::nullopt);
    environment.set("XDG_STATE_HOME", (folder.path() / "state").string());
    startMainApplication();

    auto poster = bus.connect();
    linux_platform::DbusNotificationCenter center(poster.get());
    // Anyone may send a signal of that name; one of another shape must not upset Orv.
    g_dbus_connection_emit_signal(poster.get(), nullptr, linux_platform::notificationObjectPath,
                                  linux_platform::notificationInterface, linux_platform::notificationSignal,
                                  g_variant_new("(si)", actionNotificationName().c_str(), 7), nullptr);
    center.postNotification(actionNotificationName(), "{\"kind\":\"paste\"}");
    center.postNotification("app.orv.mac.other", "{\"kind\":\"cut\"}");
    center.postNotification(actionNotificationName(), "{\"kind\":1}");

    const auto log = waitForLogLines(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "{\"kind\":\"paste\"}");
    EXPECT_EQ(log[1].rfind("error: ", 0), 0u) << log[1];
    EXPECT_NE(log[1].find("; text: \"{\\\"kind\\\":1}\""), std::string::npos) << log[1];
    EXPECT_TRUE(bus.ownerOf(mainAppName).has_value());
}

TEST_F(OrvAppTest, OwnsItsNameAloneAndLeavesCleanlyOnSignal) {
    startMainApplication();
    const auto second = runProcess({appExecutable});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.errors.find("app.orv.mac"), std::string::npos) << second.errors;

    const gchar* argv[] = {appExecutable.c_str(), nullptr};
    for (int signal : {SIGINT, SIGTERM}) {
        bus.endOwnerOf(mainAppName);
        linux_platform::GObjectPtr<GSubprocess> orv(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr));
        auto watcher = bus.connect();
        ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));
        g_subprocess_send_signal(orv.get(), signal);
        ASSERT_TRUE(g_subprocess_wait(orv.get(), nullptr, nullptr));
        EXPECT_TRUE(g_subprocess_get_if_exited(orv.get())) << "ended by signal " << signal;
        EXPECT_EQ(g_subprocess_get_exit_status(orv.get()), 0);
        EXPECT_FALSE(linux_platform::busNameHasOwner(watcher.get(), mainAppName));
    }
}

TEST_F(OrvAppTest, RefusesUnknownArguments) {
    const auto result = runProcess({appExecutable, "encode"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.errors.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
