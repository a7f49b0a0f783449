// Orv, the main application's stand-in: how it reads each action, where it logs, that it owns its
// name alone, and that it leaves cleanly.
#include <chrono>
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

// Runs the built Orv executable as a child process and judges it from outside, in its two ways of
// running. With the argument "decode" it gets lines on standard input, and the tests compare its
// output and exit status. Without arguments it stays on the test's private bus, where it shows
// itself through its log, the ownership of its name and how it exits. Each bus test must have Orv
// up before it posts or signals, because a signal sent to a bus reaches only those already
// listening.
class OrvAppTest : public PrivateBusTest {};

TEST_F(OrvAppTest, DecodesEachLineAsItLogsIt) {
    struct Case {
        std::string input;
        std::string output;
        int status;
    };
    // A line is written anew, not echoed: "kind" comes first whatever the input's order, the
    // unknown "extra" is dropped, a null path counts as absent, and an empty "paths" stays. One
    // refused line makes the status 1 even when a good line follows it.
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
        // Only as much output as the case expects is compared, so an error case fixes the start
        // "error: " and leaves the wording of the reason open.
        EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << c.input;
    }
    // A failed line names the reason and keeps the text, as a JSON string, on its one line.
    const auto failed = runProcess({appExecutable, "decode"}, "{\"kind\":\"Cut\"}\n");
    EXPECT_NE(failed.output.find("; text: \"{\\\"kind\\\":\\\"Cut\\\"}\"\n"), std::string::npos) << failed.output;
}

TEST_F(OrvAppTest, QuotesARefusedTextOnOneLineAndALongOneByItsFirstKibibyteWithItsLength) {
    using namespace std::string_literals;
    const std::string x1024(1024, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;  // what the line says after "; text: "
    };
    const Case cases[] = {
        {"short", R"({"kind":"Cut"})", R"("{\"kind\":\"Cut\"}")"},
        {"control bytes", "{\x01\t\r\x1b[2J\x7f", R"("{\u0001\t\r\u001b[2J\u007f")"},
        {"exactly 1 KiB", x1024, '"' + x1024 + '"'},
        {"one byte more", x1024 + "x", '"' + x1024 + "\" (first 1024 of 1025 bytes)"},
        {"50 MB", std::string(50'000'000, 'x'), '"' + x1024 + "\" (first 1024 of 50000000 bytes)"},
        // "ş" is two bytes, the second at 1024: the quote stops before it.
        {"a character across the cut", std::string(1023, 'x') + "şx", '"' + std::string(1023, 'x') + "\" (first 1023 of 1026 bytes)"},
        {"a character after the cut", x1024 + "ş", '"' + x1024 + "\" (first 1024 of 1026 bytes)"},
    };
    // All cases go through one run. No text holds a line feed, so each is one input line and
    // output line i belongs to case i.
    std::string input;
    for (const auto& c : cases) input += c.text + "\n";
    const auto result = runProcess({appExecutable, "decode"}, input, std::chrono::seconds(120));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.output.substr(start, end - start));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto text = lines[i].find("; text: ");
        ASSERT_NE(text, std::string::npos) << cases[i].name;
        // rfind with position 0 can match only at the start of the line, so this asks whether the
        // line begins with "error: ".
        EXPECT_EQ(lines[i].rfind("error: ", 0), 0u) << cases[i].name;
        // The 8 is the length of "; text: ", so the comparison covers all that follows it to the
        // end of the line, the length note included.
        EXPECT_EQ(lines[i].substr(text + 8), cases[i].quoted) << cases[i].name;
    }
}

TEST_F(OrvAppTest, LogsEveryActionItObservesUnderTheStateFolderByDefault) {
    // Both variables are set before Orv starts, since a process takes its environment at launch.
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
    // Only a line of its own, however many line feeds the text holds.
    center.postNotification(actionNotificationName(), std::string(3000, '\n'));

    // Five signals were sent and three lines are due: the one of another shape and the one under
    // another name leave none. Signals from one connection arrive in order, so the unwanted two
    // had come before the last line was logged.
    const auto log = waitForLogLines(3);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "{\"kind\":\"paste\"}");
    EXPECT_EQ(log[1].rfind("error: ", 0), 0u) << log[1];
    EXPECT_NE(log[1].find("; text: \"{\\\"kind\\\":1}\""), std::string::npos) << log[1];
    // In the quote each line feed becomes two characters, a backslash and an n, so the 1024 bytes
    // kept of 3000 show as 2048 characters.
    std::string lineFeeds;
    for (int i = 0; i < 1024; ++i) lineFeeds += "\\n";
    EXPECT_NE(log[2].find("; text: \"" + lineFeeds + "\" (first 1024 of 3000 bytes)"), std::string::npos) << log[2];
    EXPECT_TRUE(bus.ownerOf(mainAppName).has_value());
}

TEST_F(OrvAppTest, OwnsItsNameAloneAndLeavesCleanlyOnSignal) {
    startMainApplication();
    const auto second = runProcess({appExecutable});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.errors.find("app.orv.mac"), std::string::npos) << second.errors;

    const gchar* argv[] = {appExecutable.c_str(), nullptr};
    for (int signal : {SIGINT, SIGTERM}) {
        // The name must be free before the next Orv starts, or that one would exit with 1 as the
        // second instance did above.
        bus.endOwnerOf(mainAppName);
        linux_platform::GObjectPtr<GSubprocess> orv(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr));
        auto watcher = bus.connect();
        // Owning the name shows that Orv is up. A signal sent sooner could meet a process that
        // does not handle it yet and end it by the default action.
        ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));
        g_subprocess_send_signal(orv.get(), signal);
        ASSERT_TRUE(g_subprocess_wait(orv.get(), nullptr, nullptr));
        // A process ended by a signal's default action has no exit status, so a normal exit shows
        // that Orv handled the signal.
        EXPECT_TRUE(g_subprocess_get_if_exited(orv.get())) << "ended by signal " << signal;
        EXPECT_EQ(g_subprocess_get_exit_status(orv.get()), 0);
        EXPECT_FALSE(linux_platform::busNameHasOwner(watcher.get(), mainAppName));
    }
}

TEST_F(OrvAppTest, RefusesUnknownArguments) {
    const auto result = runProcess({appExecutable, "encode"});
    // Status 2 sets a wrong call apart from status 1, which a refused line or a name already taken
    // gives.
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.errors.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
