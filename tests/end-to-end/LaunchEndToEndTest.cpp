// Deliveries to the real Orv that the launch starts, from the extension on the real Linux platform in
// this process and from orv-host run as a script runs it: Orv is launched from the bundle, the launch
// completes once Orv owns its name, and the post, made no earlier than 1.0 s after that, reaches it,
// however long Orv takes to start. They run in the plain and AddressSanitizer builds.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "link/OrvAction.h"
#include "tests/end-to-end/ExtensionOnLinux.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

class LaunchEndToEndTest : public ExtensionOnLinuxTest {
protected:
    OrvAction terminalAction() const {
        return OrvAction{.kind = OrvAction::Kind::terminal, .path = folder.path().string()};
    }
};

TEST_F(LaunchEndToEndTest, LaunchesTheMainApplicationFromTheBundleAndPostsNoEarlierThanASecondAfter) {
    startExtension();
    pick(command_tag::terminal);

    ASSERT_EQ(workspace->launches.size(), 1u);
    EXPECT_EQ(workspace->launches[0].url.path(), appBundle);
    EXPECT_FALSE(workspace->launches[0].activates) << "the launch must not bring Orv to the front";
    EXPECT_TRUE(notifications->posts.empty());

    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 1; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0].error) << completions[0].error.message();
    EXPECT_GE(notifications->posts[0].at - completions[0].at, 1000ms);

    const auto log = waitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(decodeText(log[0]), terminalAction());
    EXPECT_TRUE(bus.ownerOf(mainAppName).has_value());
}

TEST_F(LaunchEndToEndTest, StartsOneMainApplicationForTwoActionsSentWhileItIsNotRunning) {
    // A copy of Orv's bundle whose executable notes every start, then becomes the real Orv once the
    // test lets it: until then Orv cannot own its name, so both actions are sent while it is not
    // running, however quickly it would start.
    const auto bundle = folder.path() / "Orv.app";
    const auto gate = folder.path() / "gate";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    std::filesystem::copy_file(appBundle + "/Contents/Info.plist", bundle / "Contents/Info.plist");
    const auto executable = bundle / "Contents/MacOS/Orv";
    std::ofstream(executable) << "#!/bin/sh\necho $$ >> '" << (folder.path() / "starts").string() << "'\n"
                              << "while [ ! -e '" << gate.string() << "' ]; do sleep 0.02; done\n"
                              << "exec '" << appExecutable << "' \"$@\"\n";
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    startExtension((bundle / "Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/orv-host").string());
    pick(command_tag::cut);
    pick(command_tag::paste);
    std::ofstream{gate};

    EXPECT_EQ(workspace->launches.size(), 2u);
    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 2; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_GE(notifications->posts[i].at - completions[i].at, 1000ms);

    // In the order picked: the cut before the paste.
    auto log = waitForLogLines(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(decodeText(log[0]), OrvAction{.kind = OrvAction::Kind::cut});
    EXPECT_EQ(decodeText(log[1]), OrvAction{.kind = OrvAction::Kind::paste});

    std::ifstream startsFile(folder.path() / "starts");
    std::vector<std::string> starts;
    for (std::string pid; startsFile >> pid;) starts.push_back(pid);
    EXPECT_EQ(starts.size(), 1u);
}

// Kes, then Yapıştır in another folder within the second before the posts, while Orv starts: each acts
// on what it was picked with, though the host's context is the paste's by the time Orv asks about the
// cut. Without a display the move is refused by its windows, which it reaches with what was cut.
TEST_F(LaunchEndToEndTest, KesThenAQuickYapistirWhileOrvStartsActOnTheirOwnPicks) {
    const auto source = folder.addFolder("Belgeler");
    const auto destination = folder.addFolder("Masaüstü");
    folder.addFile("Belgeler/a.txt");
    startExtension();
    host.targeted = FileURL::fileURLWithPath(source.string(), true);
    host.selected = {FileURL::fileURLWithPath((source / "a.txt").string(), false)};
    pick(command_tag::cut);
    host.targeted = FileURL::fileURLWithPath(destination.string(), true);
    host.selected = {};
    pick(command_tag::paste);

    ASSERT_EQ(waitForLogLines(2).size(), 2u);
    ASSERT_TRUE(runMainContextUntil([&] { return !failureLines().empty(); }));
    runMainContextFor(200ms);
    const auto failures = failureLines();
    ASSERT_EQ(failures.size(), 1u) << failures[0] << "\n" << failures.back();
    EXPECT_EQ(failures[0].rfind("failed: paste: \"", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find("ekran"), std::string::npos) << failures[0];
    EXPECT_TRUE(std::filesystem::exists(source / "a.txt"));
}

// An Orv that needs seconds before it owns its name (a cold start on a loaded machine): the launch
// waits for it, and the action that launched it is not lost.
TEST_F(LaunchEndToEndTest, DeliversToAMainApplicationThatTakesSecondsToOwnItsName) {
    const auto bundle = folder.path() / "Orv.app";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    std::filesystem::copy_file(appBundle + "/Contents/Info.plist", bundle / "Contents/Info.plist");
    const auto executable = bundle / "Contents/MacOS/Orv";
    std::ofstream(executable) << "#!/bin/sh\nsleep 3\nexec '" << appExecutable << "' \"$@\"\n";
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    startExtension((bundle / "Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/orv-host").string());
    const auto picked = MonotonicClock::now();
    pick(command_tag::terminal);

    ASSERT_TRUE(runMainContextUntil([&] { return notifications->posts.size() == 1; }));
    const auto completions = workspace->completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0].error) << completions[0].error.message();
    EXPECT_GE(completions[0].at - picked, 3s) << "complete only once Orv owns its name";
    EXPECT_GE(notifications->posts[0].at - completions[0].at, 1000ms);
    const auto log = waitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(decodeText(log[0]), terminalAction());
}

std::vector<nlohmann::json> jsonLines(const std::string& output) {
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(output.substr(start, end - start)));
    return lines;
}

class HostLaunchEndToEndTest : public PrivateBusTest {};

TEST_F(HostLaunchEndToEndTest, APickedCommandReachesTheMainApplicationItLaunches) {
    const auto target = folder.addFolder("Projeler").string();
    // Its output and errors in pipes, as a script that captures them has them: the run and both pipes
    // end within seconds, since the Orv it launched holds none of its descriptors.
    const auto result =
        runProcess({hostExecutable, "--json", "pick", "items", "Burada terminal aç", "--target", target}, "",
                   std::chrono::seconds(10));

    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const auto lines = jsonLines(result.output);
    ASSERT_EQ(lines.size(), 2u) << result.output;
    EXPECT_EQ(lines[0], (nlohmann::json{{"effect", "launch"}, {"url", appBundle}, {"activates", false}}));
    EXPECT_EQ(lines[1]["effect"], "post");
    EXPECT_EQ(lines[1]["name"], "app.orv.mac.action");
    const OrvAction expected{.kind = OrvAction::Kind::terminal, .path = target};
    EXPECT_EQ(decodeText(lines[1]["object"].get<std::string>()), expected);

    const auto log = waitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(decodeText(log[0]), expected);
}

}  // namespace
}  // namespace orv::test
