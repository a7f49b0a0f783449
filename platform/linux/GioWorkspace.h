// The shared workspace on Linux: mount and unmount notifications from a mount source, running
// applications by the owners of their bus names, and launches through the bundle launcher. Also the
// file manager's volume listing, from the same mount source.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "platform/WorkspaceObservers.h"
#include "platform/linux/BundleLauncher.h"
#include "platform/linux/BusNameOwners.h"
#include "platform/linux/GioMountSource.h"

namespace orv::linux_platform {

class GioWorkspace final : public Workspace {
public:
    // Observes `mounts`; `mounts`, `busNames` and `launcher` must outlive it. Make it on the main thread.
    GioWorkspace(MountSource& mounts, const BusNameOwners& busNames, BundleLauncher& launcher);
    ~GioWorkspace() override;
    GioWorkspace(const GioWorkspace&) = delete;
    GioWorkspace& operator=(const GioWorkspace&) = delete;

    // On the main thread. After each change of the mount table, one didUnmount per mount point that
    // is gone and then one didMount per new one, each to every live observer of that name, on the
    // main thread. Mount points are compared with their multiplicity, so a mount stacked on
    // another counts; a change that moves no mount point (a remount) notifies nothing.
    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override;

    // 1 while an application owns the bundle identifier as its well-known bus name, else 0, answered
    // from the watch on the name's owner (see BusNameOwners) without waiting. While the first answer
    // has not come in, 0: the launch that follows waits for that answer and starts nothing when the
    // application runs. Any thread.
    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override;

    // On the main thread; the launcher calls `completion` there later (see BundleLauncher). No
    // application is brought to the front on Linux, so `activates` changes nothing.
    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override;

private:
    void mountsChanged();

    MountSource& mounts_;
    const BusNameOwners& busNames_;
    BundleLauncher& launcher_;
    std::vector<std::string> mountPoints_;  // sorted
    WorkspaceObservers observers_;
};

// The file manager: volumes from the mount source, listings and directory flags from POSIX.
class LinuxFileManager final : public FileManager {
public:
    explicit LinuxFileManager(const MountSource& mounts) : mounts_(mounts) {}

    // Every mount shown to a user (with skipHiddenVolumes), or every mount; never none. Any thread.
    std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions options) const override;
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override;
    std::optional<bool> isDirectory(const FileURL& url) const override;

private:
    const MountSource& mounts_;
};

}  // namespace orv::linux_platform
