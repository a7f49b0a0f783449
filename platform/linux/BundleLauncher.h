// Launches application bundles as the Mac's launch services do: the bundle's executable,
// URL/Contents/MacOS/<CFBundleExecutable> from URL/Contents/Info.plist, in a session of its own, with
// standard input and output on /dev/null, standard error and the environment of this process.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <gio/gio.h>

#include "platform/FileURL.h"

namespace orv::linux_platform {

class BundleLauncher {
public:
    using Completion = std::function<void(std::error_code)>;

    // `bus` tells whether an application already owns its bundle identifier as a bus name (null:
    // never). `wake` is woken after every completion, so that a loop waiting for the launches to
    // end (see launchesInFlight) looks again.
    BundleLauncher(GDBusConnection* bus, GMainContext* wake);
    // Waits for the launches in flight to complete; the started applications go on running.
    ~BundleLauncher();
    BundleLauncher(const BundleLauncher&) = delete;
    BundleLauncher& operator=(const BundleLauncher&) = delete;

    // Returns at once. `completion` is called exactly once, from a worker thread, when exec has
    // succeeded or failed, or when the URL is not an application (no Info.plist, no executable
    // named in it). A request for a bundle that this launcher is starting or has started and that
    // still runs, or whose identifier already has an owner on the bus, starts no second process and
    // completes without an error (for one that is still starting: once that start has completed).
    // Safe to call from any thread.
    void open(const FileURL& bundle, Completion completion);

    // Requests whose completion has not yet returned. Safe to call from any thread.
    std::size_t launchesInFlight() const;

private:
    struct State;
    static void launch(const std::shared_ptr<State>& state, const std::string& bundlePath, Completion completion);

    std::shared_ptr<State> state_;
};

// Starts `executable` with `argv`, as described above, and waits only until exec has succeeded or
// failed (a close-on-exec pipe tells which). On success `pid` is the child's; reaping it is the
// caller's.
std::error_code spawnInOwnSession(const std::string& executable, const std::vector<std::string>& argv, pid_t& pid);

}  // namespace orv::linux_platform
