// The Mac's side of the bytes' seam. Its kernel clones a file only into a new name (clonefileat), not
// into the open file that a copy is written into, and has no copy of a range: the shared copy reads
// and writes over the data, which keeps the holes. F_RDAHEAD asks for the reading ahead.
#include "apps/orv-app/files/KernelCopy.h"

#include <fcntl.h>

#include <cerrno>

namespace orv::app::files {

bool cloneInto(int, int) { return false; }

ssize_t copyRangeInKernel(int, int, off_t, std::size_t) {
    errno = ENOTSUP;
    return -1;
}

bool kernelCopyRefused(int error) { return error == ENOTSUP; }

// The unified buffer cache writes back by itself; the flush before the file is named waits for it.
void startWriteBack(int, off_t, off_t) {}

void willReadSequentially(int source) { ::fcntl(source, F_RDAHEAD, 1); }

}  // namespace orv::app::files
