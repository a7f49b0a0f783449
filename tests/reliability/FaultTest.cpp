// Faults on the real Linux platform, one table per component that can fail: the session bus going
// away, a main application that cannot be launched, a templates folder that is not a folder or holds
// odd names, a mount table that cannot be read. In each the extension goes on, never sends a partial
// action, and does exactly what it does for that failure: the post still comes 1.0 s after a failed
// launch, an unlistable folder gives no templates, a name that is not text is not offered.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "tests/end-to-end/ExtensionOnLinux.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Kind = OrvAction::Kind;

// Holds ">Orv<" exactly once, as the executable's name; the case that points the bundle at an
// outside file finds and replaces that piece of text.
constexpr const char* validPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>CFBundleExecutable</key><string>Orv</string>"
    "<key>CFBundleIdentifier</key><string>app.orv.mac</string></dict></plist>\n";

// No execute bit, so a script written with the default permissions exists but cannot be started;
// the "executable not executable" case depends on that.
constexpr auto readWrite = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto executable = fs::perms::owner_all;

void writeFile(const fs::path& path, const std::string& text, fs::perms permissions = readWrite) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. That
    // matters for scripts: Linux refuses to execute a file that is still open for writing.
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, permissions);
}

// The extension's executable inside `app`/Contents/PlugIns, as the built bundle lays it out.
fs::path extensionExecutableIn(const fs::path& app) {
    // The layouts only pass this path on and never create the file. The application lies six
    // levels above it: MacOS, Contents, the .appex, PlugIns, Contents, then `app`.
    return app / "Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/orv-host";
}

// The dbus-daemon that listens in the folder of the bus's socket.
std::optional<pid_t> daemonOf(const PrivateSessionBus& bus) {
    const std::string address = bus.address();
    // Cuts out the text between "path=" and the first comma. In "unix:path=/tmp/b/dbus-1,guid=7",
    // "path=" is at 5 and the comma at 23, so 13 characters are taken from position 10:
    // "/tmp/b/dbus-1". With no comma the length is huge and substr stops at the end of the text.
    const auto path = address.substr(address.find("path=") + 5, address.find(',') - address.find("path=") - 5);
    const std::string listening = "--address=unix:dir=" + fs::path(path).parent_path().string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        // The kernel ends each argument in cmdline with a NUL. Searching with that NUL included
        // matches up to an argument's end, so a daemon listening in /tmp/b is not confused with
        // one in /tmp/bc, and parallel tests keep their own daemons.
        const std::string cmdline = procFileText(entry.path() / "cmdline");
        if (cmdline.find(std::string("dbus-daemon") + '\0') != std::string::npos &&
            cmdline.find(listening + '\0') != std::string::npos)
            return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
    }
    return std::nullopt;
}

// Adds to the Linux extension fixture the action a terminal pick in the test's folder must give, a
// way to take the bus down in the middle of a delivery, and a marker file that shows whether a
// bundle's script was ever run.
class FaultTest : public ExtensionOnLinuxTest {
protected:
    OrvAction terminal() const { return {.kind = Kind::terminal, .path = folder.path().string()}; }

    // Kills the bus daemon itself: every connection to it closes.
    void killBus() {
        const auto daemon = daemonOf(bus);
        // A failed assertion here leaves only killBus, not the test that called it; it also keeps
        // the empty optional from being dereferenced below.
        ASSERT_TRUE(daemon);
        ::kill(*daemon, SIGKILL);
        // GDBus learns of the daemon's death some time after the kill. Returning only once the
        // connection counts as closed makes sure that a post made afterwards meets a dead bus, not
        // one that still looks open.
        ASSERT_TRUE(runMainContextUntil([&] { return g_dbus_connection_is_closed(platformBus.get()) != 0; }));
    }

    // A main application that, if it ever ran, would leave this file behind.
    fs::path ranMarker = folder.path() / "the-application-ran";
    std::string markingScript() const { return "#!/bin/sh\ntouch '" + ranMarker.string() + "'\n"; }
};

// Each case lays out its own broken bundle, starts an extension that believes it lives there,
// picks one command and follows it through the launch, the failed completion, the delayed post and
// the observer on the bus.
TEST_F(FaultTest, AMainApplicationThatCannotBeLaunchedStillGetsItsPostASecondAfterTheFailedLaunch) {
    struct Case {
        const char* name;
        // Lays out the bundles below `root`; gives the extension's executable and where the launch goes.
        std::function<std::pair<fs::path, fs::path>(const fs::path& root)> layOut;
    };
    // The layouts capture this string by reference, so it has to outlive the table and the loop
    // that calls them.
    const std::string script = markingScript();
    const Case cases[] = {
        {"executable missing",
         [](const fs::path& root) {
             writeFile(root / "Orv.app/Contents/Info.plist", validPlist);
             return std::pair{extensionExecutableIn(root / "Orv.app"), root / "Orv.app"};
         }},
        {"executable not executable",
         [&](const fs::path& root) {
             writeFile(root / "Orv.app/Contents/Info.plist", validPlist);
             writeFile(root / "Orv.app/Contents/MacOS/Orv", script);
             return std::pair{extensionExecutableIn(root / "Orv.app"), root / "Orv.app"};
         }},
        {"Info.plist missing",
         [&](const fs::path& root) {
             writeFile(root / "Orv.app/Contents/MacOS/Orv", script, executable);
             return std::pair{extensionExecutableIn(root / "Orv.app"), root / "Orv.app"};
         }},
        {"Info.plist malformed",
         [&](const fs::path& root) {
             // The text breaks off right after the executable's name, and a runnable script of
             // that name exists. A reader that tolerated the missing end tags would run it and
             // leave the marker.
             writeFile(root / "Orv.app/Contents/Info.plist", "<plist><dict><key>CFBundleExecutable</key><string>Orv");
             writeFile(root / "Orv.app/Contents/MacOS/Orv", script, executable);
             return std::pair{extensionExecutableIn(root / "Orv.app"), root / "Orv.app"};
         }},
        {"Info.plist names an executable outside the bundle",
         [&](const fs::path& root) {
             std::string plist = validPlist;
             // Taken from Contents/MacOS, the three ".." steps lead through Contents and Orv.app
             // to `root`, where run.sh is written and is executable. Following the name would
             // therefore succeed and leave the marker.
             plist.replace(plist.find(">Orv<"), 5, ">../../../run.sh<");
             writeFile(root / "Orv.app/Contents/Info.plist", plist);
             writeFile(root / "run.sh", script, executable);
             return std::pair{extensionExecutableIn(root / "Orv.app"), root / "Orv.app"};
         }},
        {"extension not inside an application",
         [](const fs::path& root) {
             // There is no application around this .appex, yet six levels up still gives a folder:
             // MacOS, Contents, the .appex, loose, `root`, and then the parent of `root`, which is
             // where the launch is expected to go.
             return std::pair{root / "loose/OrvFinderExtension.appex/Contents/MacOS/orv-host", root.parent_path()};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra "x" level makes `root` a subfolder of the case's folder, so that even the
        // parent of `root`, used by the last case, belongs to this case alone.
        const auto [extensionExecutable, expectedLaunch] =
            c.layOut(folder.addFolder(fs::path("bundles") / c.name / "x"));
        startExtension(extensionExecutable.string());
        // The observer's list grows over the whole loop, so what this case adds is counted from
        // here, while launches and posts are expected to start from nothing in each case.
        const auto heardBefore = heard.size();

        pick(command_tag::terminal);
        ASSERT_TRUE(waitForPendingWork());

        ASSERT_EQ(workspace->launches.size(), 1U);
        EXPECT_EQ(workspace->launches[0].url, FileURL::fileURLWithPath(expectedLaunch.string(), true));
        const auto completions = workspace->completions();
        ASSERT_EQ(completions.size(), 1U);
        EXPECT_TRUE(completions[0].error) << "the launch reports its failure";
        const auto& posts = notifications->posts;
        ASSERT_EQ(posts.size(), 1U);
        // The delay is measured from the moment the launch reported its failure, not from the
        // pick, so a slow failure cannot use up part of the wait.
        EXPECT_GE(posts[0].at - completions[0].at, launchPostDelay);
        EXPECT_EQ(posts[0].object, jsonText(terminal()));
        ASSERT_TRUE(waitUntilHeard(heardBefore + 1));
        ASSERT_EQ(heard.size(), heardBefore + 1);
        EXPECT_EQ(heard.back(), jsonText(terminal())) << "the whole text, nothing partial";
        EXPECT_FALSE(fs::exists(ranMarker)) << "nothing was run";
        EXPECT_FALSE(bus.ownerOf(mainAppName));
        stopExtension();
    }
}

// Running: the post follows the check at once. Not running: the launch fails at once, and the post
// a second later goes to the bus that is gone.
class BusGoneTest : public FaultTest, public testing::WithParamInterface<bool> {};

TEST_P(BusGoneTest, BetweenTheRunningCheckAndThePostLosesThePostAndNothingElse) {
    const bool mainApplicationRuns = GetParam();
    if (mainApplicationRuns) startMainApplication();
    // Nothing is ever created under "nowhere", so in the not-running case the launch has no bundle
    // to open and fails.
    startExtension(mainApplicationRuns ? defaultExecutable
                                       : extensionExecutableIn(folder.path() / "nowhere/Orv.app").string());
    bool killed = false;
    workspace->afterRunningCheck = [&] {
        // std::exchange returns the old value, so only the first running check kills the bus. The
        // second pick below runs the check again, and by then there is no daemon left for killBus
        // to find.
        if (!std::exchange(killed, true)) killBus();
    };

    pick(command_tag::terminal);
    ASSERT_TRUE(waitForPendingWork());

    EXPECT_EQ(workspace->runningChecks, 1U);
    EXPECT_EQ(workspace->launches.size(), mainApplicationRuns ? 0U : 1U);
    ASSERT_EQ(notifications->posts.size(), 1U) << "the post is made, to a bus that is gone";
    EXPECT_EQ(notifications->posts[0].object, jsonText(terminal()));
    // A main application that was running before the kill never received the action, so nothing
    // was logged.
    EXPECT_TRUE(logLines().empty());
    // The extension goes on: the next command is handled like the first.
    pick(command_tag::terminal);
    ASSERT_TRUE(waitForPendingWork());
    EXPECT_EQ(notifications->posts.size(), 2U);
}

// testing::Bool() yields false and then true; the lambda turns them into the readable suffixes
// NotRunning and Running.
INSTANTIATE_TEST_SUITE_P(MainApplication, BusGoneTest, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
    return param.param ? "Running" : "NotRunning";
});

TEST_F(FaultTest, ATemplatesFolderThatCannotBeListedOffersNoTemplates) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& templates)> layOut;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, {}},
        {"a plain file", [](const fs::path& t) { writeFile(t, "not a folder"); }, {}},
        {"a dangling link", [](const fs::path& t) { fs::create_symlink(t.parent_path() / "gone", t); }, {}},
        {"a link loop",
         [](const fs::path& t) {
             // Templates points to Loop and Loop back to Templates, so resolving either one fails
             // with too many levels of links.
             fs::create_symlink(t.parent_path() / "Loop", t);
             fs::create_symlink(t, t.parent_path() / "Loop");
         },
         {}},
        {"a link to a folder",
         [](const fs::path& t) {
             writeFile(t.parent_path() / "Real/a.txt", "");
             fs::create_symlink(t.parent_path() / "Real", t);
         },
         {"a.txt"}},
    };
    // Started once, before any layout exists: each case changes the folder under a running
    // extension, so the menu has to reflect the folder's present state and not what was there at
    // the start.
    startExtension();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the parent also clears the helpers that earlier cases put beside the folder,
        // such as Loop. remove_all deletes links themselves and does not follow them.
        fs::remove_all(templatesFolder.parent_path());
        fs::create_directories(templatesFolder.parent_path());
        c.layOut(templatesFolder);

        std::vector<std::string> titles;
        for (const auto& item : templateItems()) titles.push_back(item.title);
        EXPECT_EQ(titles, c.offered);
        const Menu menu = finderSync->menuForMenuKind(menu_kind::contextualMenuForContainer);
        // The submenu has 10 fixed entries. With one template, a.txt, it has 11 + 1 = 12: the
        // fixed ones, the separator and the template.
        EXPECT_EQ(menu.items.at(0).submenu->items.size(), c.offered.empty() ? 10U : 11U + c.offered.size())
            << "a separator only before templates";
    }
    EXPECT_TRUE(notifications->posts.empty());
}

TEST_F(FaultTest, OddTemplateNamesAreOfferedUnchangedAndSentWholeAndANameThatIsNotTextIsNotOffered) {
    const std::vector<std::string> names{
        "line\nfeed.txt",        // a line feed
        "tab\tand\rreturn.txt",  // other control characters
        "quote\"back\\slash.txt",
        [] {  // the longest name the file system holds: 255 bytes
            std::string name;
            // "ş" takes two bytes in UTF-8, so 127 of them make 254 bytes and the final "x" brings
            // the name to 255.
            for (int i = 0; i < 127; ++i) name += "ş";
            return name + "x";
        }(),
        "ok.txt",
    };
    for (const auto& name : names) writeFile(templatesFolder / name, "");
    writeFile(templatesFolder / "\xff\xfe.txt", "");  // not UTF-8: no title can show it
    startMainApplication();
    startExtension();

    const auto items = templateItems();
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.title);
    // A directory is listed in no particular order, so the titles are compared as multisets; a
    // title missing or offered twice still fails.
    EXPECT_EQ(std::multiset(titles.begin(), titles.end()), std::multiset(names.begin(), names.end()));

    std::vector<std::string> sent;
    for (const auto& item : items) {
        SCOPED_TRACE(testing::PrintToString(item.title));
        const auto posts = notifications->posts.size();
        pick(item);
        // With the main application running, the post is made within the pick itself, so there is
        // nothing to wait for here.
        ASSERT_EQ(notifications->posts.size(), posts + 1);
        const OrvAction expected{
            .kind = Kind::newFromTemplate, .path = folder.path().string(), .template_ = item.title};
        EXPECT_EQ(decodeText(notifications->posts.back().object), expected);
        sent.push_back(*jsonText(expected));
    }
    EXPECT_TRUE(workspace->launches.empty());
    // `sent` follows the order of the picks, so this checks the order too. JSON escapes control
    // characters, which is why the name with a line feed still fills just one log line.
    EXPECT_EQ(waitForLogLines(sent.size()), sent) << "Orv read each whole, one log line each";
}

TEST_F(FaultTest, AMountTableThatCannotBeReadLeavesTheRootAlone) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> layOut;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& f) { return f / "no-such-table"; }},
        {"a folder", [](const fs::path& f) { return f / "table-folder"; }},
        {"not a table",
         [](const fs::path& f) {
             // The "s" suffix keeps the leading NUL and all that follows; as a plain C string this
             // text would end at once. It mixes bytes that are not text, blank lines and an entry
             // with a device but no mount point.
             writeFile(f / "garbage", "\0\xff\xfe garbage\n\n   \n/dev/sdz\n"s);
             return f / "garbage";
         }},
    };
    fs::create_directories(folder.path() / "table-folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        linux_platform::LinuxPlatformOptions options;
        options.mountTableFile = c.layOut(folder.path()).string();
        // The host keeps the registrations of earlier starts, so each case checks that its own
        // start added exactly one and looks only at the last.
        const auto registrations = host.registrations.size();
        startExtension(options);
        ASSERT_EQ(host.registrations.size(), registrations + 1);
        EXPECT_EQ(host.registrations.back(), std::vector<std::string>{"/"});
        stopExtension();
    }
}

}  // namespace
}  // namespace orv::test
