// The copy and move engine of Orv for Linux and Orv for the Mac: what `copyTo`, `moveTo` and `paste` do to the files,
// without any window, with the kernel's own calls. A window shows its progress and asks its questions
// through TransferObserver; a paste of what was cut is a move into the targeted folder.
//
// What it promises the person:
// - Nothing is overwritten silently: a name that is taken is a question (replace, skip, keep both).
// - Nothing appears half-written: every file, and every folder that did not exist at the
//   destination, is built under a hidden temporary name in its destination folder and given its
//   name only when complete and written out to the disk. A replace puts the new file in place by a rename over the old
//   one, so the old file stays until the new one is whole.
// - A cancel or an error leaves every source whole and removes what was half built; what was put
//   in place before stays there. Nothing is removed at a destination but what the engine made in
//   that very step, and a name the target's file system takes for that of something this transfer
//   placed (README after Readme where case does not count) is no question but a failure, named.
// - A move across file systems removes exactly what it copied (MovedSources.h): once the copies are
//   written out to the disk, each file that is still what was copied, and each folder by rmdir; a
//   file changed or a folder filled meanwhile stays, and is named. A move whose copy is not whole
//   leaves its source.
//
// - Others may share the folders (a folder under /tmp, another user's): every step goes through
//   folders opened without following links, from each source's folder and the destination down
//   (files/Handles.h), and names an entry only in them; a path is for messages. Before a replace and
//   before each removal of a moved source the name is looked at again: one that no longer holds what
//   the walk or the question saw (a folder swapped for a link to elsewhere, a file for another) is
//   not touched and is named as changed meanwhile, its source kept. Links inside a source are copied
//   as links, and a move removes the link, never what it points to. Nothing outside the sources and
//   the destination folder is read, replaced or removed.
//
// The decisions behind the questions:
// - A folder onto an existing folder merges (as GNOME Files offers): "replace" then means that the
//   folder's contents go into the existing one, each taken name asked in turn. A file is never put
//   in the place of a folder, nor a folder in the place of a file: that replace is reported as not
//   done, since it would delete a whole folder the person may not have looked into.
// - "Apply to all" keeps the answer for every later question of the same operation.
// - A source that no longer exists, or that cannot be read, is reported and the others go on. A
//   full disk, a read-only destination and a cancel stop the operation: the rest is reported as
//   not done.
// - A source onto itself (its own folder as the destination) and a folder into itself or into one
//   of its sub-folders are refused for that source, with a message; the others go on.
// - What is kept is what `cp -a` keeps (LocalFiles.h): holes, hard links within the transfer,
//   symbolic links as links (never followed) with their own times, FIFOs, sockets and the devices
//   the person may make, owners where the person may give them, modes, POSIX ACLs, times, extended
//   attributes of the user's. A folder's own are set once it is in place, so that a read-only one never
//   keeps the cleanup of a cancelled copy from removing what it holds. What the target's file system
//   cannot keep (FAT and exFAT keep no modes, owners, ACLs nor attributes) is told, and is no failure:
//   the file arrived whole.
// - What a crash leaves under a temporary name, the next Orv removes (Leftovers.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/orv-app/ActionError.h"
#include "apps/orv-app/files/Metadata.h"

namespace orv::app {

// Whatever Orv builds at a destination before it is complete carries this prefix: hidden, and
// plainly Orv's if a crash ever leaves one behind.
inline constexpr std::string_view temporaryPrefix = ".orv-transfer-";

class TemporariesJournal;

enum class TransferOperation { copy, move };

struct TransferRequest {
    TransferOperation operation = TransferOperation::copy;
    std::vector<std::string> sources;  // absolute paths, in the order they are carried out
    std::string destinationFolder;     // absolute path of an existing folder
};

// Where the operation stands: the file being worked on and the bytes dealt with (copied, moved
// or skipped) out of the bytes that the scan before the work measured.
struct TransferProgress {
    std::string currentFile;  // the source path
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::uint64_t filesDone = 0;
    std::uint64_t filesTotal = 0;  // files, links and folders
};

struct ConflictSide {
    std::string path;
    bool isFolder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
};

// A name that is taken at the destination: `source` would go to `target`, which exists.
struct ConflictQuestion {
    ConflictSide source;
    ConflictSide target;
    // Both are folders: replace merges the source's contents into the target.
    bool merge() const { return source.isFolder && target.isFolder; }
};

enum class ConflictChoice {
    replace,   // the new one takes the name (for two folders: merge)
    skip,      // the existing one stays, the source is left out
    keepBoth,  // the new one gets the next free name: "a 2.txt", "a 3.txt", …
};

struct Conflict {
    ConflictChoice choice = ConflictChoice::skip;
    bool applyToAll = false;
};

// The points of the work where a test may change the tree, as another user could, before the engine
// goes on: an entry just found by the walk (a source measured, or a child listed with its folder), an
// entry about to be copied or moved, a taken name just answered by the person, a moved source about to
// be removed.
enum class TransferStep { walk, copy, question, removal };

// What the engine tells and asks while it works. Every call happens on the thread that runs
// runTransfer; resolve may block that thread until the person answers. To stop the whole
// operation from a question, cancel before answering: the answer is then unused.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // At the start (after the scan, nothing done yet) and then at most once per progressInterval().
    virtual void progress(const TransferProgress& progress) = 0;
    virtual Conflict resolve(const ConflictQuestion& question) = 0;
    // How often progress may be called; a window needs no more than ten times a second.
    virtual std::chrono::milliseconds progressInterval() const { return std::chrono::milliseconds(100); }
    // The engine reached `step` for the entry at `path` (a source's, or a target's for a question).
    // For tests only: a window has nothing to do here.
    virtual void reachedForTest(TransferStep step, const std::string& path) {
        static_cast<void>(step);
        static_cast<void>(path);
    }
};

// What became of one source of the request.
enum class SourceState {
    done,        // all of it is at the destination (for a move: and no longer at its place)
    partlyDone,  // some of it is: skipped names or failures inside a folder; a move left the rest
    skipped,     // the person chose to leave it out
    notDone,     // none of it was put in place: refused, failed, cancelled or not reached
};

struct SourceOutcome {
    std::string source;
    std::string target;  // where it went or was going; empty when no target was decided
    SourceState state = SourceState::notDone;
};

struct TransferResult {
    std::vector<SourceOutcome> sources;  // one per source of the request, in its order
    std::vector<ActionError> errors;     // every failure, in the order it happened
    std::uint64_t filesDone = 0;         // files, links and folders put in place
    std::uint64_t filesSkipped = 0;      // left out by the person's answers
    bool cancelled = false;
    files::MetadataPieces unkept;  // what the target could not keep of the metadata of what arrived
};

// Whether the person has stopped the work: asked between steps and within a file's bytes, on the
// engine's thread and on its own threads at once, so it must be safe to call from any thread. Empty:
// never stopped. Each system's windows make it of their own cancel (a GCancellable on Linux).
using Cancelled = std::function<bool()>;

// Carries out the request, checking `cancelled` between steps and within a file's bytes. Runs
// to its end on the calling thread, meant to be a worker (a GTask's thread or a std::thread), never
// the main thread: it reads and writes disks and waits on the observer. It measures folders, and
// copies the files of up to 1 MiB of a folder that did not exist at the destination, on up to
// eight threads of its own, which have ended when it returns; they never call the observer, and a
// failure on one of them is reported as if it had happened on the calling thread.
TransferResult runTransfer(const TransferRequest& request, TransferObserver& observer, const Cancelled& cancelled);
// The same, each temporary it makes noted in a list of `journal`'s before anything is written into
// it, and a move's record (its sources and destination) written there before any source is touched,
// so that an Orv that starts after a crash removes what this one left and tells the move cut short.
TransferResult runJournaledTransfer(const TransferRequest& request, TransferObserver& observer,
                                    const Cancelled& cancelled, TemporariesJournal& journal);

}  // namespace orv::app
