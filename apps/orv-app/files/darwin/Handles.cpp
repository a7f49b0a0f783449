// The Mac's side of the handles seam: openat with O_NOFOLLOW (O_SEARCH for a folder only worked in),
// renameatx_np's RENAME_EXCL for the rename that never replaces, F_FULLFSYNC and fsync_volume_np for
// what goes to the disk, and the *at calls of the rest.
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/KernelHandles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

namespace orv::app::files {

int folderFlags(FolderUse use) {
    return O_NOFOLLOW | O_CLOEXEC | (use == FolderUse::list ? O_RDONLY | O_DIRECTORY : O_SEARCH);
}

// A file system that has no RENAME_EXCL (some network ones, FAT).
bool renameIfFreeUnsupported(int error) { return error == ENOTSUP || error == EINVAL || error == EOPNOTSUPP; }

timespec accessedAt(const struct stat& status) { return status.st_atimespec; }
timespec modifiedAt(const struct stat& status) { return status.st_mtimespec; }
timespec changedAt(const struct stat& status) { return status.st_ctimespec; }

std::variant<Descriptor, StepFailure> openFolder(int parentFd, const std::string& name, FolderUse use) {
    // One component only: a path or ".." would reach beyond the folder.
    if (!oneComponent(name)) return StepFailure{EINVAL, stepOf("openat", name)};
    Descriptor fd(::openat(parentFd, name.c_str(), folderFlags(use)));
    if (fd) return fd;
    int error = errno;
    // O_NOFOLLOW refuses a link with ELOOP; a file that is no folder is told as such.
    struct stat status = {};
    if (error == ELOOP || ::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{error, stepOf("openat", name)};
    if (S_ISLNK(status.st_mode)) error = ELOOP;
    else if (!S_ISDIR(status.st_mode)) error = ENOTDIR;
    return StepFailure{error, stepOf("openat", name)};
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
        return StepFailure{errno, stepOf("fcntl(F_FULLFSYNC)", name)};
    if (::fsync(fd) != 0) return StepFailure{errno, stepOf("fsync", name)};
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
