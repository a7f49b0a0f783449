// One entry of a transfer copied on the local file systems, with the kernel's own calls and no GIO:
// GIO's copy, rename and removal of a local file each cost a round trip to GVfs's metadata daemon
// when GVfs is on the session bus (every GNOME, Cinnamon and MATE session), which is most of a small
// file's time. Bytes, links and special files are the file primitives' (apps/orv-app/files); what
// is kept is what `cp -a` keeps (files::keepMetadata): the owner where the person may give it, the mode,
// the POSIX ACLs, the user's extended attributes and the times; a piece that the target's file system
// cannot keep is told with the copy, which is no failure.
//
// Threads: any thread, several at once; nothing is kept between calls.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <gio/gio.h>

#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/HardLinks.h"
#include "apps/orv-app/files/Metadata.h"
#include "apps/orv-app/files/StepFailure.h"
#include "apps/orv-app/transfer/GioTree.h"

namespace orv::app::transfer {

using files::StepFailure;
using files::StepResult;

// The failure as a GError of GIO's codes (G_IO_ERROR_NO_SPACE for ENOSPC, G_IO_ERROR_CANCELLED for
// ECANCELED, …), with the step in its message, so that the engine tells it as any other.
GErrorPtr errorFrom(const StepFailure& failure);

// An entry copied: the source's status as it was copied (for a move's removal), and the pieces of its
// metadata that the target could not keep.
struct CopiedEntry {
    struct stat source;
    files::MetadataPieces unkept;
};
using Copied = std::variant<CopiedEntry, StepFailure>;

// A folder that receives copies: its descriptor (O_PATH is enough) and its path.
struct TargetFolder {
    int fd;
    std::string path;
};

// The hard links of one transfer (files::HardLinks), shared by the engine's threads.
class LinkedCopies {
public:
    using Link = std::function<StepResult(const std::string& existing)>;
    // `link` makes `target` a new name of the copy `existing` already made of `source` (a file of
    // several names); else, or where the link cannot be made (another file system, too many names),
    // `copy` makes it, and it is noted as that file's copy (and the link as not kept). One file of
    // several names at a time, so that two threads that meet two of its names never copy it twice.
    Copied copyOnce(const struct stat& source, const std::string& target, const Link& link,
                    const std::function<Copied()>& copy);
    void folderRenamed(const std::string& from, const std::string& to);

private:
    std::mutex mutex_;
    files::HardLinks links_;
};

// Copies the entry at `source` to `name` in `folder`, which must be free there: a regular file's bytes
// by the kernel (holes kept), a symbolic link as a link to the same target, a FIFO, a socket or a
// device as a new one of its kind, then its metadata; a file with other names that this transfer
// copied already becomes one more name of that copy. Returns the entry copied, or the first step that
// failed; on a failure nothing of the entry is left in the folder. A folder is not copied here.
Copied copyEntry(const std::string& source, const TargetFolder& folder, const std::string& name,
                 const files::CopyControl& control, LinkedCopies& links);

// A regular file to the name `name` of `folder` by way of a hidden temporary file flushed to the
// disk (files::PendingFile): under a name that must be free, or, `replace`, in the place of the file
// there; a file with other names that this transfer copied already becomes one more name of that copy,
// there too. EEXIST when the name is taken (nothing changed). `made` hears the temporary's name before
// anything is written into it.
Copied placeFile(const std::string& source, const TargetFolder& folder, const std::string& name, bool replace,
                 const files::CopyControl& control, LinkedCopies& links,
                 const std::function<void(const std::string&)>& made);

// Gives the folder `target` the metadata of the folder `source`; returns the pieces it could not keep.
std::variant<files::MetadataPieces, StepFailure> keepFolderMetadata(const std::string& source, const std::string& target);

// The entries of a folder, "." and ".." aside; -1 when it cannot be read.
long entriesIn(const std::string& folder);

// Writes out to the disk everything of the file system that holds `path` (syncfs).
StepResult writeOut(const std::string& path);

// A folder made for a copy (mode 0700 until it is given its own), and a rename that never replaces.
StepResult makeFolder(const std::string& path);
StepResult renameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace orv::app::transfer
