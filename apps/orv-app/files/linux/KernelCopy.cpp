// The Linux side of the bytes' seam: a clone with FICLONE (Btrfs, XFS), copy_file_range, and
// sync_file_range for the write-back.
#include "apps/orv-app/files/KernelCopy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "apps/orv-app/files/FileBytes.h"

namespace orv::app::files {

bool cloneInto(int target, int source) { return ::ioctl(target, FICLONE, source) == 0; }

// Linux clones into the file already open for the copy (cloneInto).
std::variant<Descriptor, StepFailure> cloneFileAt(int, int, const std::string& name) {
    return StepFailure{ENOTSUP, "clone(" + name + ")"};
}
bool cloneRefused(int error) { return error == ENOTSUP; }

ssize_t copyRangeInKernel(int source, int target, off_t at, std::size_t length) {
    loff_t in = at, out = at;
    return ::copy_file_range(source, &in, target, &out, length, 0);
}

// The errors with which copy_file_range says it cannot copy between these two files at all (other file
// systems, a kernel without it, a file system that refuses it), as coreutils reads them; read and write
// take over from the same offset, since a failed call copies nothing.
bool kernelCopyRefused(int error) {
    return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EBADF || error == ETXTBSY || error == EPERM;
}

void startWriteBack(int target, off_t from, off_t length) {
    ::sync_file_range(target, from, length, SYNC_FILE_RANGE_WRITE);
}

void willReadSequentially(int source) { ::posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace orv::app::files
