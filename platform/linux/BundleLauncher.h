// Launches application bundles as the Mac's launch services do: the bundle's executable,
// URL/Contents/MacOS/<CFBundleExecutable> from URL/Contents/Info.plist, with the environment of this
// process and nothing else of it. The application runs in a session of its own, with standard input,
// output and error on /dev/null (it keeps a log of its own where it wants one), with no other
// descriptor of this process, and with every signal at its default disposition and unblocked.
#pragma once

#include <functional>
#include <memory>
#include <system_error>

#include <gio/gio.h>

#include "platform/FileURL.h"

namespace orv::linux_platform {

// Destroy it when no call of `open` is running. The applications it started go on running, and they
// are still reaped on its context after it is gone.
class BundleLauncher {
public:
    using Completion = std::function<void(std::error_code)>;

    // `bus` tells whether an application already owns its bundle identifier as a bus name (null:
    // never). The launcher learns that an application it started has ended on `context` (null: the
    // global default main context): until that context has been iterated after the end, a request
    // for the bundle finds it still running.
    BundleLauncher(GDBusConnection* bus, GMainContext* context);
    BundleLauncher(const BundleLauncher&) = delete;
    BundleLauncher& operator=(const BundleLauncher&) = delete;

    // Calls `completion` exactly once, on the calling thread, before it returns: when exec has
    // succeeded or failed, or when the URL is not an application (no Info.plist, no executable named
    // in it). A bundle that this launcher has started and that still runs, or whose identifier
    // already has an owner on the bus, is not started again: the request completes without an
    // error. A request for a bundle that another thread is starting waits for that start (until its
    // exec), then finds it running, or starts it itself if that start failed. It blocks only for
    // that, for its own start, for the bus's answer and for reading Info.plist. Safe to call from any thread; nothing
    // of the request is kept after it returns. Should `completion` throw, the exception leaves
    // through `open`, with the launcher as the request left it.
    void open(const FileURL& bundle, Completion completion);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orv::linux_platform
