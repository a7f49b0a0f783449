// Folders and entries reached through descriptors, never through a path that someone else could change
// between two steps: a folder is opened once, relative to its parent's descriptor and without following
// a link, and every later step names an entry only relative to it, as coreutils' rm and fts
// (FTS_PHYSICAL) and systemd's chase() do. Another user who owns a shared folder may rename one of its
// folders away or swap it for a link at any moment: a descriptor keeps meaning the folder it opened,
// and before anything is replaced or removed the name is looked at again (stillHolds), so that what
// changed fails by name instead of reaching elsewhere.
//
// This is the one seam of these calls with the kernel, one side per system, chosen by the build: the
// Linux one (openat2 with RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH where the kernel has it, else openat
// with O_NOFOLLOW; renameat2; fstatat with AT_SYMLINK_NOFOLLOW; fsync and syncfs) is in
// linux/Handles.cpp, the Mac's (openat with O_NOFOLLOW, renameatx_np, F_FULLFSYNC, fsync_volume_np)
// in darwin/Handles.cpp.
//
// Threads: any thread, several at once; nothing is kept between calls. Every call may block on the disk.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <variant>
#include <vector>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/StepFailure.h"

namespace orv::app::files {

// What a name held when Orv looked at it: which file (device and inode) and of what kind.
struct Seen {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t kind = 0;  // the S_IFMT bits
    bool operator==(const Seen&) const = default;
};
Seen seenIn(const struct stat& status);

// The times of a status, as each kernel names them (st_mtim on Linux, st_mtimespec on the Mac).
timespec accessedAt(const struct stat& status);
timespec modifiedAt(const struct stat& status);
timespec changedAt(const struct stat& status);

// What a folder is opened for: reading its names and giving it metadata, or only working inside it
// (Linux's O_PATH, the Mac's O_SEARCH, which a folder the person may enter but not read, as a drop
// box, still allows).
enum class FolderUse { list, within };

// Opens the folder at `path`, an absolute path the person chose, following the links on its way: they
// are the person's own way to it. Everything below it is reached with openFolder.
std::variant<Descriptor, StepFailure> openFolderPath(const std::string& path, FolderUse use);

// Opens the folder `name` (one component) of the folder `parentFd`, never through a link: a link there
// fails (ELOOP), as anything that is not a folder (ENOTDIR).
std::variant<Descriptor, StepFailure> openFolder(int parentFd, const std::string& name, FolderUse use);

// The parent of the folder `folderFd` (its ".."), for a look upward only.
std::variant<Descriptor, StepFailure> openParent(int folderFd);

// The status of the entry `name` of `folderFd` itself: a link's own, never its target's.
std::variant<struct stat, StepFailure> statusAt(int folderFd, const std::string& name);

// Opens the regular file `name` of `folderFd` for reading, never through a link (ELOOP) and never
// anything but a regular file (EINVAL: a FIFO or a device is not even opened, so nothing waits on it).
// `status` is the opened file's own.
struct OpenFile {
    Descriptor fd;
    struct stat status;
};
std::variant<OpenFile, StepFailure> openFileAt(int folderFd, const std::string& name);

// The names in the folder `folderFd` (opened for FolderUse::list), "." and ".." aside, sorted, so that
// a walk goes the same way on every file system.
std::variant<std::vector<std::string>, StepFailure> namesIn(int folderFd);

// The target of the symbolic link `name` of `folderFd`, as it is (never resolved).
std::variant<std::string, StepFailure> linkTargetAt(int folderFd, const std::string& name);

// Renames `from` of `fromFd` to `to` of `toFd`. `Renaming::refusingToReplace` never replaces (EEXIST
// when taken; a file system without renameat2's flag gets a look just before, as far as it lets anyone
// look); `Renaming::replacing` takes the place of a file there in one step.
enum class Renaming { refusingToReplace, replacing };
StepResult renameAt(int fromFd, const std::string& from, int toFd, const std::string& to, Renaming how);
// The rename that refuses to replace in one step, with no look before for file systems that cannot:
// they refuse it with an error of their own (each kernel's usual ones: renameIfFreeUnsupported in
// KernelHandles.h), for the caller to choose another way.
StepResult renameIfFree(int fromFd, const std::string& from, int toFd, const std::string& to);

// Writes the file open as `fd` out to the disk, its bytes and its metadata, so that a crash cannot
// leave it empty or short under its name (fsync; on the Mac F_FULLFSYNC, which the drive's cache does
// not hold back); `name` is for the failure's step.
StepResult writeOutFile(int fd, const std::string& name);

// Writes out to the disk everything of the file system that holds the entry open as `fd` (a folder's
// FolderUse::within descriptor too).
StepResult writeOutFileSystem(int fd);

// Removes the entry `name` of `folderFd`: a file or a link (the link itself, never what it points
// to), or with `folder` an empty folder.
StepResult removeAt(int folderFd, const std::string& name, bool folder);

// Raises this process's limit of open descriptors, once, as far as any process may raise it: to the
// hard limit on Linux; on the Mac to OPEN_MAX at most, past which setrlimit refuses.
void allowManyOpenFiles();

// Whether `name` in `folderFd` still holds `seen`: nothing when it does, else a failure of cause
// changedMeanwhile (the name gone, or holding another file or another kind, a link where a folder was).
StepResult stillHolds(int folderFd, const std::string& name, const Seen& seen);
// Whether the folder open as `folderFd` still is the one `name` of `parentFd` holds.
StepResult stillAt(int parentFd, const std::string& name, int folderFd);

}  // namespace orv::app::files
