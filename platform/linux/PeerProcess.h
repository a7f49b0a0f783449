// Who is at the other end of a bus connection: its process, as the bus daemon saw it connect
// (org.freedesktop.DBus.GetConnectionCredentials), looked at through /proc. The extension and Orv
// believe only each other: Orv takes a cut's or a paste's context only from a process that has one of
// the bundle's files mapped, and a host answers only a process whose executable is the Orv its launch
// starts.
//
// The daemon names a process by the number it had when it connected, which a new process may take
// once the old one is gone (the daemon of Debian 12 gives no pidfd). So /proc/PID is opened first and
// looked at only through that handle, which fails once its process has ended, whoever has the number
// then; and the daemon is asked again after the look: a process that had ended before its folder was
// opened has closed its connection with it, so the daemon no longer knows the sender, and the peer is
// refused. (A connection handed on to a child outlives its process; nothing on the bus tells that.)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>
#include <sys/types.h>

namespace orv::linux_platform {

// A file as the kernel names it: its file system's device and its inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The files mapped in a process, from the text of its /proc/PID/maps ("start-end perms offset
// major:minor inode path"), each once, in their first mapping's order; anonymous mappings (inode 0)
// and lines that are not of that form are left out.
std::vector<FileIdentity> mappedFiles(std::string_view maps);

// The files mapped in the process whose /proc folder is `processFolder`; none when its maps cannot be
// read (it has ended, or belongs to someone else).
std::optional<std::vector<FileIdentity>> filesMappedBy(int processFolder);

// The regular files in `folder` (not below it), by identity; none when it cannot be read.
std::vector<FileIdentity> filesIn(const std::string& folder);

// Why a peer is not believed; nothing when it is.
using Refusal = std::optional<std::string>;

struct PeerVerdict {
    bool cancelled = false;  // the check was cancelled: nothing was decided
    Refusal refusal;
};

// Looks at the process behind the connection `uniqueName` on `bus`: `look` runs on a worker thread
// with a descriptor of that process's /proc folder (for openat) and says whether it is believed;
// `verdict` comes once, on the calling thread's thread-default main context, also when
// `cancellable` is cancelled. Nothing waits on the calling thread.
void checkPeerProcess(GDBusConnection* bus, const std::string& uniqueName, GCancellable* cancellable,
                      std::function<Refusal(int processFolder)> look, std::function<void(PeerVerdict)> verdict);

}  // namespace orv::linux_platform
