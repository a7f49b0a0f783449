// What a move across file systems copied, and the removal of exactly that: the move's sources are
// never listed again to decide what to delete. Each file is noted as it was just before its copy
// (the file itself, its size and its times), each folder once its contents are handed out; once the
// copies are in place the destination's file system is written out (syncfs), and only then each file
// is removed if it is still the file that was copied, and each folder by rmdir, which keeps it when
// something new appeared in it meanwhile. Whatever is kept is named.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::app::transfer {

class MovedSources {
public:
    struct Kept {
        std::string path;
        std::string why;     // for the person (Turkish)
        std::string detail;  // the system's words, where it failed
    };

    // The file at `path` as it is now, links not followed; nothing when it cannot be read (its copy
    // then fails too, and it is never removed).
    static std::optional<struct stat> stamp(const std::string& path);

    // A file or link whose copy is whole, as stamp() saw it before the copy.
    void copiedFile(std::string path, const struct stat& before);
    // A folder whose copy holds everything noted inside it; noted after them.
    void copiedFolder(std::string path);
    // Another list, its entries after these.
    void add(MovedSources&& other);
    bool empty() const { return entries_.empty(); }

    // Writes out the file system of `destinationFolder`, then removes every source noted, in order;
    // returns what it kept, and why. The list is empty afterwards.
    std::vector<Kept> remove(const std::string& destinationFolder);

private:
    struct Entry {
        std::string path;
        bool folder;
        struct stat before;  // a file's
    };
    std::vector<Entry> entries_;
};

}  // namespace orv::app::transfer
