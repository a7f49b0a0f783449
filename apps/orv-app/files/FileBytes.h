// The bytes of a local regular file copied by the kernel, as coreutils' cp copies them: a clone
// (FICLONE) where the file system shares blocks between files (Btrfs, XFS), else copy_file_range over
// the data that SEEK_DATA/SEEK_HOLE find, so that holes stay holes, else read and write at the same
// offsets, which keeps the holes too (the Mac's way: its kernel clones only into a new name, and has
// no copy of a range). The source is opened through its folder's descriptor
// (Handles.h); entries that are not regular files are made as SpecialFiles.h makes them.
//
// Threads: every function here may be called on any thread, and on several at once; none holds
// state between calls. Each blocks on the disk, so none belongs on the main thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/StepFailure.h"

namespace orv::app::files {

// What the caller learns while the bytes go, on the copying thread. Both may be empty.
struct CopyControl {
    // The bytes of the file dealt with so far, holes included (so that a sparse file's progress ends at
    // its size): after each step, which is at most 8 MiB, and at the end. A clone is one step.
    std::function<void(std::uint64_t bytesDone)> progress;
    // Asked before each step; true stops the copy with ECANCELED. A clone, once started, is not
    // stopped (the kernel makes it in one call, quickly).
    std::function<bool()> cancelled;
};

enum class CopyMethod {
    clone,       // FICLONE: the copy shares the source's blocks until either is written
    kernelCopy,  // copy_file_range, over the data only
    readWrite,   // read and write, over the data only (copy_file_range refused, as across some file systems)
};

struct CopiedBytes {
    CopyMethod method;
    std::uint64_t size;  // the length the copy has (the source's length when it was read to its end)
};

// Copies the bytes of `source` (open for reading; a regular file) into `target`, a new empty regular
// file open for writing and not in append mode, from offset 0 to the source's end, found as the copy
// goes: a file that grows meanwhile is copied as far as it has grown. `target` is neither flushed to
// the disk nor closed, and on a failure holds a part of the bytes: the caller, who made it, removes
// it (PendingFile does both). Nothing else is touched.
std::variant<CopiedBytes, StepFailure> copyFileBytes(int source, int target, const CopyControl& control);

// Makes `name`, a free name of the folder `folderFd`, a clone of the regular file open as `source`,
// where the kernel clones only into a new name (the Mac's fclonefileat, on APFS): a new file of the
// person's own that shares the source's blocks, made in one step, mode 0600 until its metadata is
// kept; it is returned open for reading. A failure for which cloneRefused is true (a file system that
// cannot, another volume, Linux, whose clone goes into an open file through copyFileBytes) has made
// nothing: the caller copies the bytes instead. EEXIST when the name is taken.
std::variant<Descriptor, StepFailure> cloneFileAt(int source, int folderFd, const std::string& name);
bool cloneRefused(int error);

}  // namespace orv::app::files
