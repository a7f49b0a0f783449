// The Mac's side of the handles seam: openat with O_NOFOLLOW (O_SEARCH for a folder only worked in),
// renameatx_np's RENAME_EXCL for the rename that never replaces, F_FULLFSYNC and fsync_volume_np for
// what goes to the disk, and the *at calls of the rest.
#include "apps/orv-app/files/Handles.h"

#include <dirent.h>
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

Seen seenIn(const struct stat& status) {
    return {status.st_dev, status.st_ino, static_cast<mode_t>(status.st_mode & S_IFMT)};
}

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

std::variant<struct stat, StepFailure> statusAt(int folderFd, const std::string& name) {
    struct stat status = {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{errno, call("fstatat", name)};
    return status;
}

std::variant<OpenFile, StepFailure> openFileAt(int folderFd, const std::string& name) {
    OpenFile file{};
    // Looked at before it is opened, so that a FIFO or a device is never opened.
    if (::fstatat(folderFd, name.c_str(), &file.status, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{errno, call("fstatat", name)};
    if (S_ISLNK(file.status.st_mode)) return StepFailure{ELOOP, call("fstatat", name)};
    if (!S_ISREG(file.status.st_mode)) return StepFailure{EINVAL, call("fstatat", name)};
    file.fd = Descriptor(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.fd) return StepFailure{errno, call("openat", name)};
    if (::fstat(file.fd.get(), &file.status) != 0) return StepFailure{errno, call("fstat", name)};
    if (!S_ISREG(file.status.st_mode)) return StepFailure{EINVAL, call("fstat", name)};
    return file;
}

std::variant<std::vector<std::string>, StepFailure> namesIn(int folderFd) {
    // A descriptor of its own, so that the listing's offset is nobody else's.
    const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return StepFailure{errno, "openat(.)"};
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        const int error = errno;
        ::close(own);
        return StepFailure{error, "fdopendir"};
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) return StepFailure{error, "readdir"};
    std::sort(names.begin(), names.end());
    return names;
}

std::variant<std::string, StepFailure> linkTargetAt(int folderFd, const std::string& name) {
    // A link may change meanwhile: a target that fills the buffer is read again in a larger one.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folderFd, name.c_str(), target.data(), target.size());
        if (length < 0) return StepFailure{errno, call("readlinkat", name)};
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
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

StepResult removeAt(int folderFd, const std::string& name, bool folder) {
    if (::unlinkat(folderFd, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0)
        return StepFailure{errno, call("unlinkat", name)};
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

StepResult stillHolds(int folderFd, const std::string& name, const Seen& seen) {
    struct stat now = {};
    if (::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return changedMeanwhile(errno, call("fstatat", name));
    if (seenIn(now) != seen) return changedMeanwhile(0, call("fstatat", name));
    return std::nullopt;
}

StepResult stillAt(int parentFd, const std::string& name, int folderFd) {
    struct stat folder = {};
    if (::fstat(folderFd, &folder) != 0) return StepFailure{errno, call("fstat", name)};
    return stillHolds(parentFd, name, seenIn(folder));
}

}  // namespace orv::app::files
