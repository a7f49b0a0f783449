// The one way Orv puts a file in a folder: written under a hidden temporary name in that very folder,
// flushed to the disk, and only then given its name, by a rename that never replaces anything (or, for
// the person's "replace", one that replaces in a single step). A crash, a cancel or a failure at any
// step leaves the folder as it was, but for the temporary file, which the PendingFile removes, and
// nothing else, whatever happens.
//
// The rename that refuses to replace is renameat2's RENAME_NOREPLACE. A file system that refuses that
// flag (NFS, some FUSE ones: EINVAL) gets a hard link to the name and the
// temporary's removal, which never replace either; one without hard links (vfat through FUSE, …) gets
// the name made first as an empty file of Orv's own (O_EXCL, which refuses a taken name) and the
// rename over that empty file; one that refuses even that rename (Debian 13's fusefat: EEXIST) never
// replaces by a rename at all, and gets the plain rename.
//
// A copy goes: PendingFile::create in the target's folder, copyFileBytes from the source into fd(),
// the mode, owner and times set on it, then place (or replace, for the person's "replace"); where place
// says EEXIST (the name was taken meanwhile), ask again and place under the name chosen, or drop it.
// The file goes to the disk in its place call: a caller that puts many small files into a folder that
// it builds anew, under that folder's own temporary name, can write them with copyFileBytes alone and
// flush the whole file system once (syncfs) before it gives the folder its name.
//
// Threads: a PendingFile is used from one thread at a time; different ones are independent. Every call
// may block on the disk.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <variant>

#include "apps/orv-app/files/HardLinks.h"
#include "apps/orv-app/files/StepFailure.h"

namespace orv::app::files {

// Every temporary file a PendingFile makes is named this and twelve random letters and digits:
// hidden, and plainly Orv's should a crash ever leave one behind.
inline constexpr std::string_view pendingFilePrefix = ".orv-";

class PendingFile {
public:
    // A new temporary file in the folder `folderFd` (a descriptor of the folder, O_PATH is enough, that
    // must stay open as long as the PendingFile), created with `mode` less the umask, as open(2) does:
    // a caller that keeps a mode exactly sets it on fd() afterwards.
    static std::variant<PendingFile, StepFailure> create(int folderFd, mode_t mode);
    // A new temporary file in the folder `folderFd` that is a clone of the file open as `source`
    // (cloneFileAt, FileBytes.h): its bytes are there already. A failure for which cloneRefused is
    // true has made nothing.
    static std::variant<PendingFile, StepFailure> cloneOf(int folderFd, int source);
    // A new temporary name in the folder `folderFd` for the file `existing` (a copy made before), as one
    // more name of that file: placed or replaced as any other, it gives the file its name there as well.
    static std::variant<PendingFile, StepFailure> linkTo(int folderFd, const Copy& existing);

    // Removes the temporary file unless it was given its name.
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The temporary file, open for writing, until it is placed: write its bytes here (copyFileBytes),
    // and its mode, owner and times, through the descriptor or the temporary name.
    int fd() const { return fd_; }
    const std::string& temporaryName() const { return temporary_; }

    // Flushes the file to the disk (fsync: bytes and metadata), closes it and gives it `name` in the
    // folder, if that name is free. Taken, it returns EEXIST and the file stays pending: place it under
    // another name, replace, or drop it. Any other failure is returned as it is; the file stays pending
    // too, for its destructor to remove.
    StepResult place(const std::string& name);
    // The same, but the file takes the place of whatever file has the name, in one step: the old one
    // stays whole until the new one is. A folder of that name is never replaced (EISDIR).
    StepResult replace(const std::string& name);
    // Places it under `name`, or the first of nextName's names after it that is free ("a.txt",
    // "a 2.txt", "a 3.txt", …), and returns the name it took.
    std::variant<std::string, StepFailure> placeUnderFreeName(const std::string& name);

private:
    PendingFile(int folderFd, std::string temporary, int fd)
        : folderFd_(folderFd), temporary_(std::move(temporary)), fd_(fd) {}
    StepResult flush();
    StepResult renameRefusingToReplace(const std::string& name);

    enum class NoReplace { rename, link, reserve, plainRename };  // the file system's way, learnt by the first refusal

    int folderFd_;
    std::string temporary_;
    int fd_;
    bool placed_ = false;
    NoReplace noReplace_ = NoReplace::rename;
};

}  // namespace orv::app::files
