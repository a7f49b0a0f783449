// One entry of a transfer copied on the local file systems, with the kernel's own calls and no GIO:
// GIO's copy, rename and removal of a local file each cost a round trip to GVfs's metadata daemon
// when GVfs is on the session bus (every GNOME, Cinnamon and MATE session), which is most of a small
// file's time. Every entry is named relative to a folder's descriptor (files/Handles.h), never by a
// path, and is read only if it is still what the walk saw. Bytes, links and special files are the file
// primitives' (apps/orv-app/files); what is kept is what `cp -a` keeps (files::keepMetadata): the owner
// where the person may give it, the mode, the POSIX ACLs, the user's extended attributes and the times;
// a piece that the target's file system cannot keep is told with the copy, which is no failure.
//
// Threads: any thread, several at once; nothing is kept between calls.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/HardLinks.h"
#include "apps/orv-app/files/Metadata.h"
#include "apps/orv-app/files/StepFailure.h"
#include "platform/Mutex.h"

namespace orv::app::transfer {

using files::StepFailure;
using files::StepResult;

// A folder the engine works in: its descriptor, shared by the steps and threads that work inside it;
// its path, for messages and the journal only; and, for a folder opened below another, that folder
// and its name there, so that it can be told whether it is still where it was found.
struct Folder {
    std::shared_ptr<const files::Descriptor> fd;
    std::string path;
    std::shared_ptr<const Folder> parent;
    std::string name;

    int get() const { return fd->get(); }
    std::string pathOf(const std::string& child) const {
        return path.ends_with('/') ? path + child : path + "/" + child;
    }
};
// A folder the person named (the top of a walk).
Folder folderOf(files::Descriptor fd, std::string path);
// The folder `name` of `parent`, opened as `fd`.
Folder childOf(const Folder& parent, files::Descriptor fd, const std::string& name);
// Nothing when every folder from `folder` up to the top of its walk is still the one its parent's
// name holds; else a failure of cause changedMeanwhile with the path of the first one that is not.
StepResult stillInPlace(const Folder& folder);

// An entry of a source folder as the walk saw it (its status, links not followed).
struct Entry {
    Folder folder;
    std::string name;
    struct stat seen;

    std::string path() const { return folder.pathOf(name); }
};

// An entry copied: the source's status as it was copied (for a move's removal), and the pieces of its
// metadata that the target could not keep.
struct CopiedEntry {
    struct stat source;
    files::MetadataPieces unkept;
};
using Copied = std::variant<CopiedEntry, StepFailure>;

// The hard links of one transfer (files::HardLinks), shared by the engine's threads.
class LinkedCopies {
public:
    using Link = std::function<StepResult(const files::Copy& existing)>;
    // `link` makes `target` a new name of the copy `existing` already made of `source` (a file of
    // several names); else, or where the link cannot be made (another file system, too many names),
    // `copy` makes it, and it is noted as that file's copy (and the link as not kept). One file of
    // several names at a time, so that two threads that meet two of its names never copy it twice.
    Copied copyOnce(const struct stat& source, const files::Copy& target, const Link& link,
                    const std::function<Copied()>& copy);

private:
    Mutex mutex_;
    files::HardLinks links_ ORV_GUARDED_BY(mutex_);
};

// Copies the entry `source` to `name` in `folder`, which must be free there: a regular file's bytes by
// the kernel (holes kept), a symbolic link as a link to the same target, a FIFO, a socket or a device
// as a new one of its kind, then its metadata; a file with other names that this transfer copied
// already becomes one more name of that copy. Returns the entry copied, or the first step that failed;
// an entry that is no longer what the walk saw fails
// as changedMeanwhile, unread. On a failure nothing of the entry is left in the folder. A folder is not
// copied here.
Copied copyEntry(const Entry& source, const Folder& folder, const std::string& name, const files::CopyControl& control,
                 LinkedCopies& links);

// A regular file to the name `name` of `folder` by way of a hidden temporary file flushed to the
// disk (files::PendingFile): under a name that must be free, or, `replace`, in the place of the file
// there; a file with other names that this transfer copied already becomes one more name of that copy,
// there too. EEXIST when the name is taken (nothing changed). `made` hears the temporary's name before
// anything is written into it.
Copied placeFile(const Entry& source, const Folder& folder, const std::string& name, bool replace,
                 const files::CopyControl& control, LinkedCopies& links,
                 const std::function<void(const std::string&)>& made);

// Opens the source folder `source` for its listing, if it is still the folder the walk saw.
std::variant<files::Descriptor, StepFailure> openSourceFolder(const Entry& source);

// Gives the folder `target` (open for reading) the metadata of the folder `source` (open for reading);
// returns the pieces it could not keep.
std::variant<files::MetadataPieces, StepFailure> keepFolderMetadata(int source, int target);

// The entries of the folder `name` of `folderFd`, "." and ".." aside; -1 when it cannot be read.
long entriesIn(int folderFd, const std::string& name);

// A folder made for a copy (mode 0700 until it is given its own).
StepResult makeFolder(int folderFd, const std::string& name);

}  // namespace orv::app::transfer
