// Launches application bundles as the Mac's launch services do: the bundle's executable,
// URL/Contents/MacOS/<CFBundleExecutable> from URL/Contents/Info.plist, with the environment of this
// process and nothing else of it. The application runs in a session of its own, with standard input,
// output and error on /dev/null (it keeps a log of its own where it wants one), with no other
// descriptor of this process, and with every signal at its default disposition and unblocked.
//
// A launch is complete when the application can receive: when it owns its bundle identifier as a
// name on the bus. Nothing of a request waits on the calling thread, which is a host's (a file
// manager's): Info.plist is read and the process started on GIO's worker threads, and every answer
// comes back on the launcher's main context.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <system_error>

#include <gio/gio.h>

#include "platform/FileURL.h"
#include "platform/OnceCallback.h"
#include "platform/linux/BusNameOwners.h"

namespace orv::linux_platform {

// Make it, use it and destroy it on the thread that iterates its context. The applications it
// started go on running, and they are still reaped on its context after it is gone.
class BundleLauncher {
public:
    using Completion = OnceCallback<void(std::error_code)>;

    // How long a started application has to own its name before its launch counts as failed.
    static constexpr std::chrono::seconds ownershipWait{10};

    // Learns from `busNames`, which must outlive it, whether an application owns its bundle
    // identifier. `context` (null: the global default main context) is the thread-default context of
    // the thread that calls `open`.
    BundleLauncher(const BusNameOwners& busNames, GMainContext* context);
    // Drops the requests that are not complete: their completions are never called.
    ~BundleLauncher();
    BundleLauncher(const BundleLauncher&) = delete;
    BundleLauncher& operator=(const BundleLauncher&) = delete;

    // Returns at once, and calls `completion`, later, on the context's thread:
    // - without an error when an application already owns the bundle's identifier (nothing is
    //   started), or once the application it started has come to own it;
    // - at exec, when the bundle names no identifier or owners cannot be seen (no bus): nothing can
    //   tell when such an application is ready;
    // - with the error when the URL is not an application (no Info.plist, no executable named in it)
    //   or the start failed; with `timed_out` when the started application does not own its name
    //   within `ownershipWait`, and with `no_such_process` when it ends before.
    // A request for a bundle whose launch is under way joins it; a bundle that this launcher started
    // and that still runs is not started again. Should `completion` throw, the exception is dropped.
    void open(const FileURL& bundle, Completion completion);

    // The requests not yet complete.
    std::size_t pendingCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orv::linux_platform
