// The entries that hold no bytes to copy, made as `cp -a` makes them: a FIFO as a new FIFO, a socket as
// a socket entry (a name only: no program listens on it, as no program listened on the copy cp makes),
// a device as a device node of the same numbers, a symbolic link as a link to the same target, with
// its own times kept.
//
// Threads: any thread, several at once; nothing is kept between calls. Each call may block on the disk.
#pragma once

#include <sys/stat.h>

#include <string>

#include "apps/orv-app/files/StepFailure.h"

namespace orv::app::files {

// Makes at `name` in the folder `folderFd` an entry of the kind of `source` (its status, from lstat):
// a FIFO, a socket, a character or block device of the same st_rdev, with `source`'s permission bits
// less the umask (the caller keeps the exact mode, owner and times as it does for a file). Never
// replaces anything: EEXIST when the name is taken. A device needs the right to make one (CAP_MKNOD):
// without it the failure is EPERM, as `cp -a` meets it, and nothing is made. Anything else (a
// regular file, a folder, a link) is EINVAL, and nothing is made.
StepResult makeSpecialFile(int folderFd, const std::string& name, const struct stat& source);

// Makes at `name` in `folderFd` a symbolic link to what the link `sourceName` of `sourceFolderFd` (of
// status `source`) points to, the target as it is (never resolved), and gives it the source link's own
// access and modification times. Never replaces anything (EEXIST); a file system that holds no links
// (FAT) is EOPNOTSUPP. A link made whose times cannot be set is removed again.
StepResult copySymbolicLink(int sourceFolderFd, const std::string& sourceName, const struct stat& source, int folderFd,
                            const std::string& name);

// Gives the entry `name` of `folderFd` the access and modification times of `source`, to the
// nanosecond, without following it: a symbolic link gets its own times, not its target's.
StepResult keepTimes(int folderFd, const std::string& name, const struct stat& source);

}  // namespace orv::app::files
