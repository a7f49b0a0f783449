// Where the Linux platform learns which file systems are mounted and when that changes: by default
// GIO's Unix mounts and its mount monitor; for tests, a mount table read from a file, so that a test
// can mount and unmount without root by rewriting that file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::linux_platform {

struct MountEntry {
    std::string mountPath;
    // Whether GIO would show the file system to a user; pseudo and system file systems are hidden.
    bool shownToUser = false;

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

class MountSource {
public:
    virtual ~MountSource() = default;

    // The mounts as they are now, in the table's order. Safe to call from any thread.
    virtual std::vector<MountEntry> mounts() const = 0;

    // `changed` runs on the main context (the thread-default context of the thread that made the
    // source) whenever the table may have changed, also when in the end nothing did. One handler;
    // setting another replaces it. What it throws is dropped: it never leaves through GLib.
    virtual void setChangeHandler(std::function<void()> changed) = 0;
};

// The system's mounts from GIO (g_unix_mounts_get, g_unix_mount_guess_should_display), watched by
// GIO's mount monitor. Make it on the main thread.
std::unique_ptr<MountSource> makeGioMountSource();

// A table in the format of /proc/mounts (device, mount point, type, options, …; "\040" and the other
// octal escapes; "#" comments) read from `path` on every call and watched with a GIO file monitor; a
// missing or unreadable file is an empty table. GIO reads only the system's table, so entries of
// this file are shown by GIO's rule restated here: not a system mount point, file system type or
// device (GIO's own predicates), and mounted below /media/, /run/media/<user>/ or the home folder.
// Make it on the main thread.
std::unique_ptr<MountSource> makeMountTableFileSource(std::string path);

// The entries of a table in the format of /proc/mounts, shown by the rule above.
std::vector<MountEntry> parseMountTable(const std::string& text);

}  // namespace orv::linux_platform
