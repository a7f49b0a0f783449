// orv-host as a person or a script runs it: a picked command reaches the main application that it
// launches, and a mount change shows in the watched directories.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "link/OrvAction.h"
#include "tests/apps/AppsTestSupport.h"

namespace orv::test {
namespace {

using linux_platform::GObjectPtr;

std::vector<nlohmann::json> jsonLines(const std::string& output) {
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(output.substr(start, end - start)));
    return lines;
}

class HostEndToEndTest : public PrivateBusTest {};

TEST_F(HostEndToEndTest, APickedCommandReachesTheMainApplicationItLaunches) {
    const auto target = folder.addFolder("Projeler").string();
    // Its output and errors in pipes, as a script that captures them has them: the run and both pipes
    // end within seconds, since the Orv it launched holds none of its descriptors.
    const auto result =
        runProcess({hostExecutable, "--json", "pick", "items", "Burada terminal aç", "--target", target}, "", std::chrono::seconds(10));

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

TEST_F(HostEndToEndTest, WatchedDirectoriesFollowTheMountTable) {
    MountTableFile table(folder.path() / "mounts");
    environment.set("ORV_MOUNT_TABLE", table.path().string());
    const gchar* argv[] = {hostExecutable.c_str(), "--json", "dirs", "--watch", nullptr};
    GObjectPtr<GSubprocess> host(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr));
    ASSERT_TRUE(host);
    GObjectPtr<GDataInputStream> output(g_data_input_stream_new(g_subprocess_get_stdout_pipe(host.get())));
    auto nextLine = [&] {
        gchar* line = g_data_input_stream_read_line_utf8(output.get(), nullptr, nullptr, nullptr);
        std::string text = line ? line : "";
        g_free(line);
        return text;
    };

    EXPECT_EQ(nextLine(), R"(["/"])");
    table.mount("/media/orv-usb");
    EXPECT_EQ(nextLine(), R"(["/","/media/orv-usb"])");
    table.unmount("/media/orv-usb");
    EXPECT_EQ(nextLine(), R"(["/"])");

    g_subprocess_send_signal(host.get(), SIGTERM);
    ASSERT_TRUE(g_subprocess_wait(host.get(), nullptr, nullptr));
    EXPECT_TRUE(g_subprocess_get_if_exited(host.get()));
    EXPECT_EQ(g_subprocess_get_exit_status(host.get()), 0);
}

}  // namespace
}  // namespace orv::test
