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
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/transfer/GioTree.h"
#include "apps/orv-app/transfer/LocalFiles.h"

namespace orv::app::transfer {

class FilePool {
public:
    struct File {
        std::string path;  // the source's
        std::string name;  // in the folder just made; must not exist there
        std::uint64_t size;
    };
    using Batch = std::vector<File>;
    struct Failure {
        std::string path;
        GErrorPtr error;
    };
    // What the workers dealt with since the last take().
    struct Done {
        std::uint64_t bytes = 0;
        std::uint64_t files = 0;   // copied or failed
        std::uint64_t placed = 0;  // copied
        std::vector<Failure> failures;
        std::vector<std::pair<std::string, CopiedEntry>> copied;  // the sources copied, as they were before
    };
    // Larger files stay with the engine's thread, whose single copy runs at disk speed and reports
    // its bytes as they go.
    static constexpr std::uint64_t largestFile = 1 << 20;
    static constexpr std::size_t batchLength = 64;

    // The copies keep the transfer's hard links in `links`.
    FilePool(GCancellable* cancellable, std::chrono::milliseconds tick, LinkedCopies& links);
    ~FilePool();
    FilePool(const FilePool&) = delete;
    FilePool& operator=(const FilePool&) = delete;

    // What `folder` holds below it, measured by every worker at once (each takes the next folder
    // found). A folder that cannot be read counts as itself alone; its failure is reported when the
    // work reaches it. `holdsDestination` tells whether one of the folders below is the folder
    // `destination` (device and inode): the same folder under another path, as a bind mount shows it.
    Measure measure(GFile* folder, std::pair<dev_t, ino_t> destination, bool& holdsDestination);
    // Queues the batch of files for the folder `folder` (of descriptor `folderFd`, kept open as long as
    // the batch needs it); while the queue is full, calls `waiting` every tick.
    void copy(std::shared_ptr<files::Descriptor> folderFd, std::string folder, Batch batch,
              const std::function<void()>& waiting);
    // Returns once every queued file is dealt with, calling `waiting` every tick meanwhile.
    void finish(const std::function<void()>& waiting);
    // Begins no other file; the ones being copied end (at once, if the operation's cancellable is
    // what stops it).
    void halt();
    bool halted() const { return halted_; }
    Done take();

private:
    struct Job {
        std::shared_ptr<files::Descriptor> folderFd;
        std::string folder;
        Batch files;
        FilePtr measured;  // a folder to measure, instead
    };
    static constexpr std::size_t queueLength = 16;

    void work();
    void measureFolder(GFile* folder);
    void copyFile(const TargetFolder& folder, File& file);

    GCancellable* const cancellable_;
    const std::chrono::milliseconds tick_;
    LinkedCopies& links_;
    std::atomic<std::uint64_t> bytes_ = 0, files_ = 0, placed_ = 0;
    std::atomic<bool> halted_ = false;  // set under the lock
    std::mutex mutex_;
    std::condition_variable jobReady_;    // to the workers
    std::condition_variable progressed_;  // to the engine's thread
    std::deque<Job> jobs_;
    std::size_t busy_ = 0;
    Measure measured_;
    std::pair<dev_t, ino_t> destination_{};
    bool holdsDestination_ = false;
    std::vector<Failure> failures_;
    std::vector<std::pair<std::string, CopiedEntry>> copied_;
    bool waitingForRoom_ = false;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

// A failure that ends the whole operation: every later file would fail the same way.
bool stopsEverything(const GErrorPtr& error);

}  // namespace orv::app::transfer
