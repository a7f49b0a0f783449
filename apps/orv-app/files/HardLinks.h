// Hard links kept within one copy or move, as `cp -a` keeps them: the first name of a file that has
// several (st_nlink > 1) is copied, and each later name found in the same transfer becomes a hard link
// to that copy, so that the copies are one file again, as the sources were. A copy is kept as its name
// in its folder's descriptor: a folder built under a temporary name and renamed into place takes its
// copies with it, and nothing is reached through a path that someone could change meanwhile.
//
// Threads: one HardLinks belongs to one transfer and is used from one thread at a time (the caller
// locks around it if its threads share one).
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/StepFailure.h"

namespace orv::app::files {

// A copy made: its name in the folder open as `folder`.
struct Copy {
    std::shared_ptr<const Descriptor> folder;
    std::string name;
};

class HardLinks {
public:
    // The copy already made of the source whose status is `source`, if it has other names and one of
    // them was copied in this transfer: link the new name to it (linkTo) instead of copying it again.
    // Folders are never linked.
    std::optional<Copy> copyOf(const struct stat& source) const;

    // Notes that `target` is now the copy of `source`, when `source` is a file that has other names; a
    // file of one name is not kept.
    void copied(const struct stat& source, Copy target);

    // Makes `name` of the folder `folderFd` a new name of the copy `existing`, without replacing
    // anything (EEXIST when taken). A failure (EMLINK for a file of too many names, EXDEV, a file
    // system without hard links) leaves nothing behind: the caller then copies the file as a file of
    // its own, losing only the link.
    static StepResult linkTo(const Copy& existing, int folderFd, const std::string& name);

private:
    std::map<std::pair<dev_t, ino_t>, Copy> copies_;
};

}  // namespace orv::app::files
