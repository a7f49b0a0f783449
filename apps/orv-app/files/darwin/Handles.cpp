// The Mac's side of the handles seam: openat with O_NOFOLLOW (O_SEARCH for a folder only worked in),
// renameatx_np's RENAME_EXCL for the rename that never replaces, F_FULLFSYNC and fsync_volume_np for
// what goes to the disk, and the *at calls of the rest.
#include "apps/orv-app/files/Handles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace orv::app::files {

namespace {

int folderFlags(FolderUse use) {
    return O_NOFOLLOW | O_CLOEXEC | (use == FolderUse::list ? O_RDONLY | O_DIRECTORY : O_SEARCH);
}

std::string call(const char* what, const std::string& name) { return std::string(what) + "(" + name + ")"; }

// A file system that has no rename of its own that refuses to replace (some network ones, FAT).
bool refusesExclusive(int error) { return error == ENOTSUP || error == EINVAL || error == EOPNOTSUPP; }

}  // namespace

timespec accessedAt(const struct stat& status) { return status.st_atimespec; }
timespec modifiedAt(const struct stat& status) { return status.st_mtimespec; }
timespec changedAt(const struct stat& status) { return status.st_ctimespec; }

std::variant<Descriptor, StepFailure> openFolderPath(const std::string& path, FolderUse use) {
    Descriptor fd(::open(path.c_str(), folderFlags(use) & ~O_NOFOLLOW));
    if (!fd) return StepFailure{errno, call("open", path)};
    return fd;
}

std::variant<Descriptor, StepFailure> openFolder(int parentFd, const std::string& name, FolderUse use) {
    // One component only: a path or ".." would reach beyond the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return StepFailure{EINVAL, call("openat", name)};
    Descriptor fd(::openat(parentFd, name.c_str(), folderFlags(use)));
    if (fd) return fd;
    int error = errno;
    // O_NOFOLLOW refuses a link with ELOOP; a file that is no folder is told as such.
    struct stat status = {};
    if (error == ELOOP || ::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{error, call("openat", name)};
    if (S_ISLNK(status.st_mode)) error = ELOOP;
    else if (!S_ISDIR(status.st_mode)) error = ENOTDIR;
    return StepFailure{error, call("openat", name)};
}

std::variant<Descriptor, StepFailure> openParent(int folderFd) {
    Descriptor fd(::openat(folderFd, "..", O_SEARCH | O_CLOEXEC));
    if (!fd) return StepFailure{errno, "openat(..)"};
    return fd;
}

StepResult renameAt(int fromFd, const std::string& from, int toFd, const std::string& to, Renaming how) {
    if (how == Renaming::replacing) {
        if (::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) return StepFailure{errno, call("renameat", to)};
        return std::nullopt;
    }
    auto refused = renameIfFree(fromFd, from, toFd, to);
    if (!refused || !refusesExclusive(refused->error)) return refused;
    // A file system without RENAME_EXCL: renamed only when the name is free a moment before, which is
    // as far as such a file system lets anyone look.
    struct stat there = {};
    if (::fstatat(toFd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return StepFailure{EEXIST, call("renameat", to)};
    if (::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) return StepFailure{errno, call("renameat", to)};
    return std::nullopt;
}

StepResult renameIfFree(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (::renameatx_np(fromFd, from.c_str(), toFd, to.c_str(), RENAME_EXCL) != 0)
        return StepFailure{errno, "renameatx_np(" + from + ", " + to + ")"};
    return std::nullopt;
}

StepResult writeOutFile(int fd, const std::string& name) {
    // fsync leaves the bytes in the drive's own cache; F_FULLFSYNC has the drive write them. A file
    // system that does not take it (some network ones) gets fsync's promise.
    if (::fcntl(fd, F_FULLFSYNC) == 0) return std::nullopt;
    if (errno != ENOTSUP && errno != EINVAL && errno != ENOTTY)
        return StepFailure{errno, call("fcntl(F_FULLFSYNC)", name)};
    if (::fsync(fd) != 0) return StepFailure{errno, call("fsync", name)};
    return std::nullopt;
}

StepResult writeOutFileSystem(int fd) {
    if (::fsync_volume_np(fd, SYNC_VOLUME_FULLSYNC | SYNC_VOLUME_WAIT) != 0)
        return StepFailure{errno, "fsync_volume_np"};
    return std::nullopt;
}

void allowManyOpenFiles() {
    static std::once_flag raised;
    std::call_once(raised, [] {
        struct rlimit limit = {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
        const rlim_t most = std::min<rlim_t>(limit.rlim_max, OPEN_MAX);
        if (limit.rlim_cur >= most) return;
        limit.rlim_cur = most;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
}

}  // namespace orv::app::files
