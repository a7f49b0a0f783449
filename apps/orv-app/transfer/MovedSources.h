// What a move across file systems copied, and the removal of exactly that: the move's sources are
// never listed again to decide what to delete. Each file is noted as it was just before its copy
// (the file itself, its size and its times), each folder once its contents are handed out, each by its
// name in its folder's descriptor; once the copies are in place the destination's file system is
// written out (syncfs), and only then each entry is removed by that name, if the name still holds what
// was copied and its folder is still where the walk found it: a file changed, a folder filled, or any
// of them swapped meanwhile (for a link to elsewhere, for another folder) stays, and is named. A link
// is removed as a link, never what it points to.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/orv-app/transfer/LocalFiles.h"

namespace orv::app::transfer {

class MovedSources {
public:
    struct Kept {
        std::string path;
        std::string why;     // for the person (Turkish)
        std::string detail;  // the system's words, where it failed
        // A folder whose contents all went, found changed only then: only the folder itself stays.
        bool contentsMoved = false;
    };

    // A file or link whose copy is whole, as it was before the copy.
    void copiedFile(Entry entry, const struct stat& before);
    // A folder whose copy holds everything noted inside it; noted after them.
    void copiedFolder(Entry entry);
    // Another list, its entries after these.
    void add(MovedSources&& other);
    bool empty() const { return entries_.empty(); }

    // Writes out the file system of the folder `destinationFd`, then removes every source noted, in
    // order, calling `removing` with each one's path just before; returns what it kept, and why. The
    // list is empty afterwards.
    std::vector<Kept> remove(int destinationFd, const std::function<void(const std::string& path)>& removing);

private:
    struct Noted {
        Entry entry;  // a file's status before its copy; a folder's as the walk saw it
        bool folder;
    };
    std::vector<Noted> entries_;
};

}  // namespace orv::app::transfer
