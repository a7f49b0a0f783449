/*
 * Recreates entries by their status instead of their contents. makeSpecialFile picks the call from
 * the file type bits of st_mode; copySymbolicLink reads the link's target, makes a new link to it
 * and hands the status it began with to keepTimes. Errors come back as a StepFailure naming the
 * call and its entry.
 */
#include "apps/orv-app/files/SpecialFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orv::app::files {

StepResult makeSpecialFile(int folderFd, const std::string& name, const struct stat& source) {
    // 07777 takes the set-user-ID, set-group-ID and sticky bits along with the nine permission
    // bits.
    const mode_t permissions = source.st_mode & 07777;
    const mode_t kind = source.st_mode & S_IFMT;
    int made = -1;
    std::string step;
    if (kind == S_IFIFO) {
        made = ::mkfifoat(folderFd, name.c_str(), permissions);
        step = "mkfifoat(" + name + ")";
    } else if (kind == S_IFSOCK || kind == S_IFCHR || kind == S_IFBLK) {
        // The type bits tell mknodat what to make; the device number has a meaning for devices
        // only.
        made = ::mknodat(folderFd, name.c_str(), kind | permissions, kind == S_IFSOCK ? 0 : source.st_rdev);
        step = "mknodat(" + name + ")";
    } else {
        return StepFailure{EINVAL, "mknodat(" + name + ")"};
    }
    if (made != 0) return StepFailure{errno, step};
    return std::nullopt;
}

StepResult copySymbolicLink(const std::string& sourcePath, int folderFd, const std::string& name) {
    struct stat source = {};
    // Read before readlink, which may itself move the link's access time; keepTimes later sets the
    // times from this status.
    if (::lstat(sourcePath.c_str(), &source) != 0) return StepFailure{errno, "lstat(" + sourcePath + ")"};
    if (!S_ISLNK(source.st_mode)) return StepFailure{EINVAL, "lstat(" + sourcePath + ")"};
    // A link's size is its target's length, but the link may change meanwhile: a target that fills
    // the buffer is read again in a larger one.
    std::vector<char> target(static_cast<std::size_t>(source.st_size) + 1);
    for (;;) {
        const ssize_t length = ::readlink(sourcePath.c_str(), target.data(), target.size());
        if (length < 0) return StepFailure{errno, "readlink(" + sourcePath + ")"};
        // readlink cuts a long target without an error, so only a result shorter than the buffer
        // is surely whole: a size of 3 gives a buffer of 4, and a length of 3 ends the loop.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    // readlink writes no terminating NUL, and symlinkat needs one.
    target.push_back('\0');
    // EPERM is a file system without links (FAT), not a want of rights.
    if (::symlinkat(target.data(), folderFd, name.c_str()) != 0)
        return StepFailure{errno == EPERM ? EOPNOTSUPP : errno, "symlinkat(" + name + ")"};
    if (auto failure = keepTimes(folderFd, name, source)) {
        ::unlinkat(folderFd, name.c_str(), 0);  // the link made just now
        return failure;
    }
    return std::nullopt;
}

StepResult keepTimes(int folderFd, const std::string& name, const struct stat& source) {
    // utimensat takes the access time first, then the modification time.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{errno, "utimensat(" + name + ")"};
    return std::nullopt;
}

}  // namespace orv::app::files
