// A file's or folder's own metadata given to its copy, as `cp -a` gives it: the owner where the person
// may give it, the mode, the POSIX ACLs (access, and a folder's default), the user's extended
// attributes (user.*) and the times. A target whose file system cannot keep a piece (FAT and exFAT
// keep no owners, modes, ACLs nor attributes) still gets the rest: the piece is told, not failed, since
// the file itself is whole.
//
// Threads: any thread, several at once; nothing is kept between calls. Each call may block on the disk.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "apps/orv-app/files/StepFailure.h"

namespace orv::app::files {

// What a copy keeps besides its bytes, piece by piece.
enum class MetadataPiece : std::uint8_t {
    owner,
    permissions,
    acl,
    attributes,
    times,
    hardLinks,  // names of one file that arrived as files of their own
};

// A set of pieces: those that a target could not keep.
class MetadataPieces {
public:
    MetadataPieces() = default;
    MetadataPieces(std::initializer_list<MetadataPiece> pieces) {
        for (const auto piece : pieces) add(piece);
    }
    void add(MetadataPiece piece) { bits_ |= bit(piece); }
    bool contains(MetadataPiece piece) const { return (bits_ & bit(piece)) != 0; }
    bool empty() const { return bits_ == 0; }
    MetadataPieces& operator|=(MetadataPieces other) {
        bits_ |= other.bits_;
        return *this;
    }
    friend bool operator==(MetadataPieces, MetadataPieces) = default;

private:
    static unsigned bit(MetadataPiece piece) { return 1u << static_cast<unsigned>(piece); }
    unsigned bits_ = 0;
};

// Whether `error`, from a call that gives a copy a piece of metadata, means that the copy's file system
// cannot keep that piece (ENOSYS, EOPNOTSUPP, ENOTSUP, EPERM on a file the caller has just made), as
// opposed to a failure of the disk or of the system (EIO, ENOSPC, …).
bool cannotKeep(int error);

// Gives `target`, the copy just made of the file or folder open as `source` (for reading; a folder
// with O_RDONLY | O_DIRECTORY) whose status is `status`, its owner, mode, ACLs, user attributes and
// times, the times last. Returns the pieces that `target`'s file system could not keep (an owner the
// person may not give is none of them, as with `cp -a`), or the first failure; `name` is the target's,
// for the failure's step. A mode the file system takes but does not keep (exFAT shows every file as
// 0777) counts as not kept.
std::variant<MetadataPieces, StepFailure> keepMetadata(int source, const struct stat& status, int target,
                                                       const std::string& name);

// The same by name, for an entry that is never opened (a FIFO, a socket, a device): `name` in the folder
// `folderFd` gets the owner, mode and times of `status`.
std::variant<MetadataPieces, StepFailure> keepMetadataAt(int folderFd, const std::string& name,
                                                         const struct stat& status);

}  // namespace orv::app::files
