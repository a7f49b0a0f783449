// A few threads that measure folders and copy small files into folders that the engine has just
// made. One after another, a small file's copy waits on the disk and the kernel for each of its dozen
// system calls (LocalFiles.h), and the scan once per entry; spread over a few threads they overlap. A
// folder just made holds no name that could be taken, so these copies ask nothing and need no
// temporary names: they go straight to their targets, which the folder's own temporary name hides
// until it is complete. The files come in batches of one folder's, so that the threads seldom meet on
// a lock, the queue's or the kernel's (each folder's own, taken to create a file).
//
// Only the engine's thread calls it; the workers touch their own files, the counters, and, under the
// lock, the queue, the measure and the failures. After the first failure that stops everything (a
// full disk, a read-only destination, a cancel) the workers begin no other copy and report no other
// failure: the folder being built is removed whole, as the rest of the operation is not done.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "apps/orv-app/transfer/LocalFiles.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "platform/Mutex.h"

namespace orv::app::transfer {

// What a walk found: the bytes of the files and the count of entries.
struct Measure {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

class FilePool {
public:
    struct File {
        std::string name;  // in the source folder, and in the folder just made, where it must not exist
        struct stat seen;  // as the walk saw it
        std::uint64_t size;
    };
    using Batch = std::vector<File>;
    struct Failure {
        std::string path;
        StepFailure failure;
    };
    // What the workers dealt with since the last take().
    struct Done {
        std::uint64_t bytes = 0;
        std::uint64_t files = 0;   // copied or failed
        std::uint64_t placed = 0;  // copied
        std::vector<Failure> failures;
        std::vector<std::pair<Entry, CopiedEntry>> copied;  // the sources copied, as they were before
    };
    // Larger files stay with the engine's thread, whose single copy runs at disk speed and reports
    // its bytes as they go.
    static constexpr std::uint64_t largestFile = 1 << 20;
    static constexpr std::size_t batchLength = 64;

    // The copies keep the transfer's hard links in `links`.
    FilePool(Cancelled cancelled, std::chrono::milliseconds tick, LinkedCopies& links);
    ~FilePool();
    FilePool(const FilePool&) = delete;
    FilePool& operator=(const FilePool&) = delete;

    // What the folder `folder` (open for its listing) holds below it, measured by every worker at once
    // (each takes the next folder found), each folder opened by its name in its parent's descriptor,
    // links never followed. A folder that cannot be read counts as itself alone; its failure is
    // reported when the work reaches it. `holdsDestination` tells whether one of the folders below is
    // the folder `destination` (device and inode): the same folder under another path, as a bind
    // mount shows it.
    Measure measure(const Folder& folder, std::pair<dev_t, ino_t> destination, bool& holdsDestination);
    // Queues the batch of files of the folder `source` for the folder `target`; while the queue is
    // full, calls `waiting` every tick.
    void copy(Folder source, Folder target, Batch batch, const std::function<void()>& waiting);
    // Returns once every queued file is dealt with, calling `waiting` every tick meanwhile.
    void finish(const std::function<void()>& waiting);
    // Begins no other file; the ones being copied end (at once, if the operation's cancel is
    // what stops it).
    void halt();
    bool halted() const { return halted_; }
    Done take();

private:
    struct Job {
        Folder source;
        Folder target;
        Batch files;
        // A folder to measure, instead: the name of one in `source`, or `source` itself when empty.
        std::optional<std::string> measured;
    };
    static constexpr std::size_t queueLength = 16;

    void work();
    void measureFolder(const Folder& parent, const std::string& name);
    void copyFile(const Folder& source, const Folder& target, File& file);

    const Cancelled cancelled_;
    const std::chrono::milliseconds tick_;
    LinkedCopies& links_;
    std::atomic<std::uint64_t> bytes_ = 0, files_ = 0, placed_ = 0;
    std::atomic<bool> halted_ = false;  // set under the lock
    Mutex mutex_;
    ConditionVariable jobReady_;    // to the workers
    ConditionVariable progressed_;  // to the engine's thread
    std::deque<Job> jobs_ ORV_GUARDED_BY(mutex_);
    std::size_t busy_ ORV_GUARDED_BY(mutex_) = 0;
    Measure measured_ ORV_GUARDED_BY(mutex_);
    std::pair<dev_t, ino_t> destination_{};  // set under the lock before the measure's first job is queued
    bool holdsDestination_ ORV_GUARDED_BY(mutex_) = false;
    std::vector<Failure> failures_ ORV_GUARDED_BY(mutex_);
    std::vector<std::pair<Entry, CopiedEntry>> copied_ ORV_GUARDED_BY(mutex_);
    bool waitingForRoom_ ORV_GUARDED_BY(mutex_) = false;
    bool closing_ ORV_GUARDED_BY(mutex_) = false;
    std::vector<std::thread> workers_;
};

// A failure that ends the whole operation: every later file would fail the same way.
bool stopsEverything(const StepFailure& failure);

}  // namespace orv::app::transfer
