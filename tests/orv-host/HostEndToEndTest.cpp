// orv-host as a person or a script runs it: a mount change shows in the watched directories. (A
// picked command reaching the main application that orv-host launches is in
// tests/end-to-end/LaunchEndToEndTest.cpp.)
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "tests/end-to-end/AppsTestSupport.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using linux_platform::GObjectPtr;

// The next line of `stream`, read while the main context runs; none when the stream ended or no
// whole line came within `limit` (the read is then cancelled).
std::optional<std::string> readLine(GDataInputStream* stream, std::chrono::milliseconds limit = 20s) {
    struct Read {
        bool done = false;
        std::optional<std::string> line;
    };
    // Shared with the callback, which comes even after a cancellation and may outlive this call.
    auto read = std::make_shared<Read>();
    GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    g_data_input_stream_read_line_async(
        stream, G_PRIORITY_DEFAULT, cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Read>> owner(static_cast<std::shared_ptr<Read>*>(data));
            gchar* line =
                g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
            if (line != nullptr) (*owner)->line = line;
            g_free(line);
            (*owner)->done = true;
        },
        new std::shared_ptr<Read>(read));
    if (!runMainContextUntil([&] { return read->done; }, limit)) {
        g_cancellable_cancel(cancellable.get());
        return std::nullopt;
    }
    return read->line;
}

// Whether `process` ended within `limit`.
bool waitForExit(GSubprocess* process, std::chrono::milliseconds limit = 20s) {
    auto ended = std::make_shared<bool>(false);
    g_subprocess_wait_async(
        process, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<bool>> owner(static_cast<std::shared_ptr<bool>*>(data));
            g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
            **owner = true;
        },
        new std::shared_ptr<bool>(ended));
    return runMainContextUntil([&] { return *ended; }, limit);
}

class HostEndToEndTest : public PrivateBusTest {};

TEST_F(HostEndToEndTest, WatchedDirectoriesFollowTheMountTable) {
    MountTableFile table(folder.path() / "mounts");
    environment.set("ORV_MOUNT_TABLE", table.path().string());
    const gchar* argv[] = {hostExecutable.c_str(), "--json", "dirs", "--watch", nullptr};
    GObjectPtr<GSubprocess> host(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr));
    ASSERT_TRUE(host);
    // However the test ends, the host does not outlive it.
    const std::unique_ptr<GSubprocess, void (*)(GSubprocess*)> ending(host.get(), g_subprocess_force_exit);
    GObjectPtr<GDataInputStream> output(g_data_input_stream_new(g_subprocess_get_stdout_pipe(host.get())));

    ASSERT_EQ(readLine(output.get()), R"(["/"])"s);
    table.mount("/media/orv-usb");
    ASSERT_EQ(readLine(output.get()), R"(["/","/media/orv-usb"])"s);
    table.unmount("/media/orv-usb");
    ASSERT_EQ(readLine(output.get()), R"(["/"])"s);

    g_subprocess_send_signal(host.get(), SIGTERM);
    ASSERT_TRUE(waitForExit(host.get())) << "orv-host goes on after SIGTERM";
    EXPECT_TRUE(g_subprocess_get_if_exited(host.get()));
    EXPECT_EQ(g_subprocess_get_exit_status(host.get()), 0);
}

}  // namespace
}  // namespace orv::test
