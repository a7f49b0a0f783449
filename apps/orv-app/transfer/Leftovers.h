// What Orv builds at a destination under its hidden temporary names, and what becomes of it when
// Orv cannot remove it itself (a kill, a crash, a machine that goes down). Each transfer keeps a list
// of its temporaries in a file of its own in the journal folder, locked for as long as it works; an
// Orv that starts removes the temporaries of every list whose lock nobody holds, then the list. It
// removes nothing but what such a list names, and only under Orv's own prefix (".orv-").
//
// Threads: the lists' names are taken under a lock, so any thread may make one.
#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace orv::app {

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
    // Waits for removeAbandonedMeanwhile's thread.
    ~TemporariesJournal();
    TemporariesJournal(const TemporariesJournal&) = delete;
    TemporariesJournal& operator=(const TemporariesJournal&) = delete;

    // Removes what every list of the folder that no Orv holds names, then the list; it blocks on the disk.
    void removeAbandoned();
    // The same on a thread of the journal's own, so that an Orv that starts does not wait for it.
    void removeAbandonedMeanwhile();

    // One transfer's list: open, and locked, while it lives. Its calls come from the transfer's thread.
    class List {
    public:
        explicit List(TemporariesJournal* journal);  // null: no list kept
        ~List();  // the transfer is over: its list goes
        List(const List&) = delete;
        List& operator=(const List&) = delete;
        // A temporary made at `path`, before anything is written into it.
        void made(const std::string& path);

    private:
        int fd_ = -1;
        std::string path_;
    };

    // The folder below the person's state folder that Orv uses: $XDG_STATE_HOME/orv/transfers.
    static std::string defaultFolder();

private:
    const std::string folder_;
    std::thread remover_;
    std::mutex mutex_;  // for the names of new lists
    unsigned made_ = 0;
};

}  // namespace orv::app
