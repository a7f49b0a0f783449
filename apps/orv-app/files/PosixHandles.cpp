// The handles seam's calls that every POSIX kernel makes alike: opening a folder by its path or its
// parent, looking at, opening, listing, reading, renaming and removing an entry relative to its
// folder's descriptor, and telling whether a name still holds what was seen. What differs between
// kernels (a folder's flags, opening a folder beneath another, the rename that never replaces, what
// reaches the disk) is in linux/ and darwin/ (KernelHandles.h).
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/KernelHandles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv::app::files {

std::variant<Descriptor, StepFailure> openFolderPath(const std::string& path, FolderUse use) {
    Descriptor fd(::open(path.c_str(), folderFlags(use) & ~O_NOFOLLOW));
    if (!fd) return StepFailure{errno, stepOf("open", path)};
    return fd;
}

std::variant<Descriptor, StepFailure> openParent(int folderFd) {
    Descriptor fd(::openat(folderFd, "..", folderFlags(FolderUse::within) & ~O_NOFOLLOW));
    if (!fd) return StepFailure{errno, "openat(..)"};
    return fd;
}

StepResult renameAt(int fromFd, const std::string& from, int toFd, const std::string& to, Renaming how) {
    if (how == Renaming::replacing) {
        if (::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) return StepFailure{errno, stepOf("renameat", to)};
        return std::nullopt;
    }
    auto refused = renameIfFree(fromFd, from, toFd, to);
    if (!refused || !renameIfFreeUnsupported(refused->error)) return refused;
    // A file system without such a rename: renamed only when the name is free a moment before, which
    // is as far as such a file system lets anyone look.
    struct stat there = {};
    if (::fstatat(toFd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return StepFailure{EEXIST, stepOf("renameat", to)};
    if (::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) return StepFailure{errno, stepOf("renameat", to)};
    return std::nullopt;
}

Seen seenIn(const struct stat& status) {
    return {status.st_dev, status.st_ino, static_cast<mode_t>(status.st_mode & S_IFMT)};
}

std::variant<struct stat, StepFailure> statusAt(int folderFd, const std::string& name) {
    struct stat status = {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{errno, stepOf("fstatat", name)};
    return status;
}

std::variant<OpenFile, StepFailure> openFileAt(int folderFd, const std::string& name) {
    OpenFile file{};
    // Looked at before it is opened, so that a FIFO or a device is never opened.
    if (::fstatat(folderFd, name.c_str(), &file.status, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{errno, stepOf("fstatat", name)};
    if (S_ISLNK(file.status.st_mode)) return StepFailure{ELOOP, stepOf("fstatat", name)};
    if (!S_ISREG(file.status.st_mode)) return StepFailure{EINVAL, stepOf("fstatat", name)};
    file.fd = Descriptor(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.fd) return StepFailure{errno, stepOf("openat", name)};
    if (::fstat(file.fd.get(), &file.status) != 0) return StepFailure{errno, stepOf("fstat", name)};
    if (!S_ISREG(file.status.st_mode)) return StepFailure{EINVAL, stepOf("fstat", name)};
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
        if (length < 0) return StepFailure{errno, stepOf("readlinkat", name)};
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

StepResult removeAt(int folderFd, const std::string& name, bool folder) {
    if (::unlinkat(folderFd, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0)
        return StepFailure{errno, stepOf("unlinkat", name)};
    return std::nullopt;
}

StepResult stillHolds(int folderFd, const std::string& name, const Seen& seen) {
    struct stat now = {};
    if (::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return changedMeanwhile(errno, stepOf("fstatat", name));
    if (seenIn(now) != seen) return changedMeanwhile(0, stepOf("fstatat", name));
    return std::nullopt;
}

StepResult stillAt(int parentFd, const std::string& name, int folderFd) {
    struct stat folder = {};
    if (::fstat(folderFd, &folder) != 0) return StepFailure{errno, stepOf("fstat", name)};
    return stillHolds(parentFd, name, seenIn(folder));
}

}  // namespace orv::app::files
