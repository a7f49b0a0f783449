// The Linux side of the handles seam: openat2 where the kernel has it (5.6 and later), openat with
// O_NOFOLLOW elsewhere, and the *at calls of the rest.
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/KernelHandles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace orv::app::files {

int folderFlags(FolderUse use) {
    return O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | (use == FolderUse::list ? O_RDONLY : O_PATH);
}

// A file system without RENAME_NOREPLACE (NFS, some of FUSE's).
bool renameIfFreeUnsupported(int error) { return error == EINVAL; }

namespace {

// Cleared by the first ENOSYS: a kernel before 5.6, or a sandbox that filters the call.
std::atomic<bool> hasOpenat2 = true;

int openBeneath(int parentFd, const char* name, int flags) {
    if (hasOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<__u64>(static_cast<unsigned>(flags));
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
        const long fd = ::syscall(SYS_openat2, parentFd, name, &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        hasOpenat2.store(false, std::memory_order_relaxed);
    }
    return ::openat(parentFd, name, flags);
}

}  // namespace

timespec accessedAt(const struct stat& status) { return status.st_atim; }
timespec modifiedAt(const struct stat& status) { return status.st_mtim; }
timespec changedAt(const struct stat& status) { return status.st_ctim; }

std::variant<Descriptor, StepFailure> openFolder(int parentFd, const std::string& name, FolderUse use) {
    // One component only: RESOLVE_BENEATH refuses "..", the check refuses a path.
    if (!oneComponent(name)) return StepFailure{EINVAL, stepOf("openat", name)};
    Descriptor fd(openBeneath(parentFd, name.c_str(), folderFlags(use)));
    if (fd) return fd;
    int error = errno;
    // O_PATH with O_NOFOLLOW would take the link itself, which O_DIRECTORY then refuses: told as a link.
    struct stat status = {};
    if (error == ENOTDIR && ::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
        error = ELOOP;
    return StepFailure{error, stepOf("openat", name)};
}

StepResult renameIfFree(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) != 0)
        return StepFailure{errno, "renameat2(" + from + ", " + to + ")"};
    return std::nullopt;
}

StepResult writeOutFile(int fd, const std::string& name) {
    if (::fsync(fd) != 0) return StepFailure{errno, stepOf("fsync", name)};
    return std::nullopt;
}

StepResult writeOutFileSystem(int fd) {
    if (::syncfs(fd) == 0) return std::nullopt;
    if (errno != EBADF) return StepFailure{errno, "syncfs"};
    // A folder open only to work inside it (O_PATH) takes no syncfs: the folder itself, opened anew, does.
    const Descriptor folder(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return StepFailure{errno, "openat(.)"};
    if (::syncfs(folder.get()) != 0) return StepFailure{errno, "syncfs"};
    return std::nullopt;
}

void allowManyOpenFiles() {
    static std::once_flag raised;
    std::call_once(raised, [] {
        struct rlimit limit = {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
}

}  // namespace orv::app::files
