// The Mac's side of the bytes' seam. Its kernel clones a file only into a new name (fclonefileat),
// not into the open file that a copy is written into, and has no copy of a range: where it cannot
// clone, the shared copy reads and writes over the data, which keeps the holes. F_RDAHEAD asks for
// the reading ahead.
#include "apps/orv-app/files/KernelCopy.h"

#include <fcntl.h>
#include <sys/clonefile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "apps/orv-app/files/FileBytes.h"

namespace orv::app::files {

bool cloneInto(int, int) { return false; }

std::variant<Descriptor, StepFailure> cloneFileAt(int source, int folderFd, const std::string& name) {
    if (::fclonefileat(source, folderFd, name.c_str(), CLONE_NOFOLLOW | CLONE_NOOWNERCOPY) != 0)
        return StepFailure{errno, "fclonefileat(" + name + ")"};
    // The clone has the source's mode, which may not let its owner read it: private until the copy's
    // metadata is kept.
    Descriptor clone;
    if (::fchmodat(folderFd, name.c_str(), S_IRUSR | S_IWUSR, AT_SYMLINK_NOFOLLOW) == 0)
        clone = Descriptor(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (clone) return clone;
    const int error = errno;
    ::unlinkat(folderFd, name.c_str(), 0);  // the clone made just now
    return StepFailure{error, "openat(" + name + ")"};
}

// Another volume, or a file system without clones (HFS+, FAT, SMB).
bool cloneRefused(int error) { return error == ENOTSUP || error == EXDEV || error == EOPNOTSUPP || error == EINVAL; }

ssize_t copyRangeInKernel(int, int, off_t, std::size_t) {
    errno = ENOTSUP;
    return -1;
}

bool kernelCopyRefused(int error) { return error == ENOTSUP; }

// The unified buffer cache writes back by itself; the flush before the file is named waits for it.
void startWriteBack(int, off_t, off_t) {}

void willReadSequentially(int source) { ::fcntl(source, F_RDAHEAD, 1); }

}  // namespace orv::app::files
