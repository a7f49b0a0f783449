// The platform of a Linux host: every component the extension reaches, on GLib, GIO and the D-Bus
// session bus, with the XDG data folder, the POSIX directory listing and ICU collation. The host supplies
// its own controller (the targeted folder and the selection are the host's).
#pragma once

#include <optional>
#include <string>

#include <gio/gio.h>

#include "platform/Platform.h"
#include "platform/icu/IcuCollator.h"
#include "platform/linux/BundleLauncher.h"
#include "platform/linux/BusNameOwners.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "platform/linux/FreedesktopSymbols.h"
#include "platform/linux/GLibMainQueue.h"
#include "platform/linux/GioMountSource.h"
#include "platform/linux/GioWorkspace.h"
#include "platform/linux/LinuxBundle.h"
#include "platform/linux/LinuxPasteboard.h"
#include "platform/linux/XdgApplicationSupport.h"
#include "platform/posix/Posix.h"

namespace orv::linux_platform {

struct LinuxPlatformOptions {
    // Read the mount table from this file instead of the system's (see makeMountTableFileSource).
    std::optional<std::string> mountTableFile;
    // Use this bus instead of connecting to the session bus.
    GDBusConnection* bus = nullptr;
    // The executable whose bundle is the extension's, instead of this process's.
    std::optional<std::string> executablePath;
};

// Make it and destroy it on the main thread, which runs GLib's global default main context.
//
// The extension's deferred work never outlives what it refers to. A launch's completion and the
// delayed posts run only while the main context is iterated, and destroying the platform drops the
// launches not yet complete and the posts not yet made before any other component goes. So whatever a host puts in
// front of the platform's components (to print or note what the extension does) must live while the
// host iterates the main context, and may go before the platform.
class LinuxPlatform {
public:
    explicit LinuxPlatform(LinuxPlatformOptions options = {});
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // Every component, with `host` as the host's controller. `host` must outlive the objects made
    // on the result.
    Platform platform(HostController& host);

    // The session bus, or null when there is none (DBUS_SESSION_BUS_ADDRESS unset or unreachable):
    // then no application counts as running and every post goes nowhere.
    GDBusConnection* bus() const { return bus_; }
    // Why there is no bus.
    const std::string& busError() const { return busError_; }

    // Whether a launch is not yet complete or a task waits on the main queue (a delayed post). On the
    // main thread.
    bool hasPendingWork() const;

    // The watch on the owners of bus names behind the running check; a host primes it with the names
    // it will ask about, so that the first answer is there when the first command is picked.
    const BusNameOwners& busNames() const { return busNames_; }

    GLibMainQueue& mainQueue() { return mainQueue_; }
    GioWorkspace& workspace() { return workspace_; }
    DbusNotificationCenter& notifications() { return notifications_; }
    LinuxPasteboard& pasteboard() { return pasteboard_; }
    LinuxFileManager& fileManager() { return fileManager_; }
    const XdgApplicationSupport& applicationSupport() const { return applicationSupport_; }
    LinuxBundle& bundle() { return bundle_; }
    const icu::IcuCollator& collator() const { return collator_; }
    const FreedesktopSymbols& symbols() const { return symbols_; }

private:
    std::string busError_;
    GDBusConnection* bus_;
    std::unique_ptr<MountSource> mounts_;
    BusNameOwners busNames_;
    BundleLauncher launcher_;
    GioWorkspace workspace_;
    DbusNotificationCenter notifications_;
    LinuxPasteboard pasteboard_;
    LinuxFileManager fileManager_;
    XdgApplicationSupport applicationSupport_ = XdgApplicationSupport::ofThisProcess();
    LinuxBundle bundle_;
    icu::IcuCollator collator_;
    FreedesktopSymbols symbols_;
    // Last, so destroyed first: the tasks it still holds go before anything they could reach.
    GLibMainQueue mainQueue_;
};

}  // namespace orv::linux_platform
