// The calls with which each kernel copies a file's bytes itself, for FileBytes.cpp: Linux's FICLONE,
// copy_file_range and sync_file_range (linux/KernelCopy.cpp); the Mac's, which clones only into a new
// name and has no copy of a range, copies by read and write (darwin/KernelCopy.cpp).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace orv::app::files {

// Makes `target`, new and empty, share `source`'s blocks; false where this file system or this kernel
// cannot, with `target` still empty.
bool cloneInto(int target, int source);

// Copies up to `length` bytes of `source` at `at` into `target` at the same offset, in the kernel: the
// bytes copied (0 at the source's end), or -1 with errno. An errno for which kernelCopyRefused is true
// says that it cannot copy between these files at all, and nothing was copied.
ssize_t copyRangeInKernel(int source, int target, off_t at, std::size_t length);
bool kernelCopyRefused(int error);

// Hands the `length` bytes written to `target` at `from` to the disk without waiting for them.
void startWriteBack(int target, off_t from, off_t length);

// Tells the kernel that `source` is read from its start to its end.
void willReadSequentially(int source);

}  // namespace orv::app::files
