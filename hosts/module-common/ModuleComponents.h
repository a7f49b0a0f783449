// The components of a module's platform that answer from what the file manager has already told the
// module instead of from the disk. GNOME Files, Nemo, Caja, Thunar and Dolphin call their modules on
// their one main thread, where anything that waits freezes every window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/linux/GioMountSource.h"
#include "platform/linux/GioWorkspace.h"

namespace orv::module_common {

// The file manager component inside a file manager's process. Any thread.
// - A URL's directory flag is the one the file manager gave it: the module makes the selection's URLs
//   with its file manager's word for each file (a library's file_info_is_directory, Dolphin's
//   KFileItem::isDir) and the targeted folder's as a folder's. Reading it from
//   the disk would stat the selected item on the file manager's thread, which a hung network mount
//   (still a file: path) stalls for good.
// - Volumes and listings are the Linux file manager's, on the module's mount source (NoMounts: no
//   volumes at all).
class ModuleFileManager final : public FileManager {
public:
    // `mounts` must outlive it.
    explicit ModuleFileManager(const linux_platform::MountSource& mounts) : linux_(mounts) {}

    std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions options) const override {
        return linux_.mountedVolumeURLs(options);
    }
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override {
        return linux_.contentsOfDirectory(path);
    }
    std::optional<bool> isDirectory(const FileURL& url) const override { return url.hasDirectoryPath(); }

private:
    linux_platform::LinuxFileManager linux_;
};

// The module's mount source: no mounts, and never a change. The core monitors "/" whatever else is
// mounted, and "/" holds every local path a file manager can show, so no mount can change which
// locations get the menus. Listing and watching the mounts would only cost, on the file manager's thread:
// GIO's display check stats and tests access to mount points, which a stale network mount stalls.
class NoMounts final : public linux_platform::MountSource {
public:
    std::vector<linux_platform::MountEntry> mounts() const override { return {}; }
    void setChangeHandler(std::function<void()>) override {}
};

}  // namespace orv::module_common
