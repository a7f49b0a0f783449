// What Orv builds at a destination under its hidden temporary names, and what becomes of it when
// Orv cannot remove it itself (a kill, a crash, a machine that goes down). Each transfer keeps a list
// of its temporaries in a file of its own in the journal folder, locked for as long as it works; an
// Orv that starts removes the temporaries of every list whose lock nobody holds, then the list. It
// removes nothing but what such a list names, and only under Orv's own prefix (".orv-").
//
// A move keeps a record of its own beside its list, locked the same way: its sources and its target
// folder, on the disk before the move touches a source, gone when the move is over. An Orv that finds
// a record nobody holds knows of a move that was cut short, and tells the person what is still at its
// sources (the copies at the target are whole: nothing is given its name before it is).
//
// Threads: the lists' names are taken under a lock, so any thread may make one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Mutex.h"

namespace orv::app {

// A move that an earlier Orv did not see to its end (it was killed, it crashed, the machine went
// down), as its record and the disk tell it now.
struct InterruptedMove {
    struct Remaining {
        std::string source;
        std::uint64_t items = 1;  // the source and, for a folder, everything still in it
    };
    std::string destinationFolder;
    std::vector<std::string> sources;  // what the move was given, in its order
    std::vector<Remaining> remaining;  // the sources still at their place, in that order
};

// Removes what Orv built at `path` (a file, or a folder with everything in it), making each folder
// writable first so that a read-only folder copied into it does not keep its contents. Not
// cancellable: a cleanup stopped half-way would leave the half it was there to remove.
void removeBuilt(const std::string& path);
// The same for the entry `name` of the folder `folderFd`, each folder below opened by its name in its
// parent's descriptor, so that nothing but what is in that folder is ever reached.
void removeBuiltAt(int folderFd, const std::string& name);

class TemporariesJournal {
public:
    // Keeps the lists in `folder`, made when missing.
    explicit TemporariesJournal(std::string folder);
    TemporariesJournal(const TemporariesJournal&) = delete;
    TemporariesJournal& operator=(const TemporariesJournal&) = delete;

    // Removes what every list of the folder that no Orv holds names, then the list; then reads and
    // removes every move record that no Orv holds. Returns the moves of those records that left
    // something at their sources. It blocks on the disk.
    std::vector<InterruptedMove> removeAbandoned();

    // One transfer's list: open, and locked, while it lives. Its calls come from the transfer's thread.
    class List {
    public:
        explicit List(TemporariesJournal* journal);  // null: no list kept
        ~List();                                     // the transfer is over: its list goes
        List(const List&) = delete;
        List& operator=(const List&) = delete;
        // A temporary made at `path`, before anything is written into it.
        void made(const std::string& path);

    private:
        int fd_ = -1;
        std::string path_;
    };

    // One move's record: written out to the disk before the constructor returns, and locked while it
    // lives. Made on the transfer's thread before the engine starts.
    class Move {
    public:
        // null journal: no record kept
        Move(TemporariesJournal* journal, const std::vector<std::string>& sources,
             const std::string& destinationFolder);
        ~Move();  // the move is over, however it ended: its record goes
        Move(const Move&) = delete;
        Move& operator=(const Move&) = delete;

    private:
        int fd_ = -1;
        std::string path_;
    };

private:
    // A new file of the journal's, locked, holding `content` (on the disk when there is any), under a
    // name ending in `ending`; -1 when it cannot be made.
    int makeLocked(std::string_view ending, const std::string& content, std::string& path);

    const std::string folder_;
    Mutex mutex_;  // for the names of new lists
    unsigned made_ ORV_GUARDED_BY(mutex_) = 0;
};

}  // namespace orv::app
