#include "apps/orv-app/files/SpecialFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "apps/orv-app/files/Handles.h"

namespace orv::app::files {

StepResult makeSpecialFile(int folderFd, const std::string& name, const struct stat& source) {
    const mode_t permissions = source.st_mode & 07777;
    const mode_t kind = source.st_mode & S_IFMT;
    int made = -1;
    std::string step;
    if (kind == S_IFIFO) {
        made = ::mkfifoat(folderFd, name.c_str(), permissions);
        step = "mkfifoat(" + name + ")";
    } else if (kind == S_IFSOCK || kind == S_IFCHR || kind == S_IFBLK) {
        made = ::mknodat(folderFd, name.c_str(), kind | permissions, kind == S_IFSOCK ? 0 : source.st_rdev);
        step = "mknodat(" + name + ")";
    } else {
        return StepFailure{EINVAL, "mknodat(" + name + ")"};
    }
    if (made != 0) return StepFailure{errno, step};
    return std::nullopt;
}

StepResult copySymbolicLink(int sourceFolderFd, const std::string& sourceName, const struct stat& source, int folderFd,
                            const std::string& name) {
    if (!S_ISLNK(source.st_mode)) return StepFailure{EINVAL, "readlinkat(" + sourceName + ")"};
    auto target = linkTargetAt(sourceFolderFd, sourceName);
    if (auto* failure = std::get_if<StepFailure>(&target)) return *failure;
    // EPERM is a file system without links (FAT), not a want of rights.
    if (::symlinkat(std::get<std::string>(target).c_str(), folderFd, name.c_str()) != 0)
        return StepFailure{errno == EPERM ? EOPNOTSUPP : errno, "symlinkat(" + name + ")"};
    if (auto failure = keepTimes(folderFd, name, source)) {
        ::unlinkat(folderFd, name.c_str(), 0);  // the link made just now
        return failure;
    }
    return std::nullopt;
}

StepResult keepTimes(int folderFd, const std::string& name, const struct stat& source) {
    const struct timespec times[2] = {accessedAt(source), modifiedAt(source)};
    if (::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return StepFailure{errno, "utimensat(" + name + ")"};
    return std::nullopt;
}

}  // namespace orv::app::files
