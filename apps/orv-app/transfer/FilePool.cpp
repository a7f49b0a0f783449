/*
 * Runs one queue of jobs on a few worker threads, where a job is either one folder to measure or
 * one batch of files to copy. The engine's thread queues jobs through measure() and copy(), and a
 * worker takes them in work(). Measuring feeds itself, as each folder read queues the folders
 * found in it, while copying leaves its results in counters and lists that take() empties. Work is
 * over only when the queue is empty and busy_ is zero, which both measure() and finish() wait for.
 */
#include "apps/orv-app/transfer/FilePool.h"

#include <algorithm>

#include "apps/orv-app/files/Handles.h"
#include <utility>

namespace orv::app::transfer {

bool stopsEverything(const StepFailure& failure) {
    const files::Cause cause = failure.cause();
    return cause == files::Cause::cancelled || cause == files::Cause::noSpace || cause == files::Cause::readOnly;
}

FilePool::FilePool(Cancelled cancelled, std::chrono::milliseconds tick, LinkedCopies& links)
    : cancelled_(std::move(cancelled)), tick_(tick), links_(links) {
    // hardware_concurrency() may answer 0 when it cannot tell, which gives one worker; 32 gives
    // eight. workers_ is the last member declared, so the others exist before the first thread
    // runs.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

FilePool::~FilePool() {
    {
        // Set under the lock, or a worker that has just found nothing to do could miss the
        // notification and sleep on, and join() would never return.
        const MutexLock lock(mutex_);
        closing_ = true;
    }
    jobReady_.notify_all();
    for (auto& worker : workers_) worker.join();
}

Measure FilePool::measure(const Folder& folder, std::pair<dev_t, ino_t> destination, bool& holdsDestination) {
    MutexLock lock(mutex_);
    destination_ = destination;
    holdsDestination_ = false;
    jobs_.push_back({folder, {}, {}, std::string()});
    jobReady_.notify_one();
    // An empty queue is not enough: the worker on the last folder may still queue its sub-folders.
    progressed_.wait(lock, [this]() ORV_REQUIRES(mutex_) { return jobs_.empty() && busy_ == 0; });
    holdsDestination = holdsDestination_;
    return std::exchange(measured_, {});
}

void FilePool::copy(Folder source, Folder target, Batch batch, const std::function<void()>& waiting) {
    MutexLock lock(mutex_);
    while (jobs_.size() >= queueLength && !halted_) {
        // Asks the workers to notify once the queue is down to half, 8 of 16 jobs, rather than
        // after each job.
        waitingForRoom_ = true;
        if (progressed_.wait_for(lock, tick_) == std::cv_status::timeout) {
            // Unlocked for the call, so that `waiting` may itself call take() or halt().
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    waitingForRoom_ = false;
    // After a halt the batch is dropped, and its files enter no count.
    if (halted_) return;
    jobs_.push_back({std::move(source), std::move(target), std::move(batch), std::nullopt});
    lock.unlock();
    jobReady_.notify_one();
}

void FilePool::finish(const std::function<void()>& waiting) {
    MutexLock lock(mutex_);
    while (!progressed_.wait_for(lock, tick_, [this]() ORV_REQUIRES(mutex_) { return jobs_.empty() && busy_ == 0; })) {
        lock.unlock();
        waiting();
        lock.lock();
    }
}

void FilePool::halt() {
    const MutexLock lock(mutex_);
    halted_ = true;
    jobs_.clear();
}

FilePool::Done FilePool::take() {
    // Counters before lists: copyFile() lists a file before it counts it, so a file counted here
    // is in these lists or in those of an earlier take().
    Done done{bytes_.exchange(0), files_.exchange(0), placed_.exchange(0), {}, {}};
    const MutexLock lock(mutex_);
    done.failures = std::exchange(failures_, {});
    done.copied = std::exchange(copied_, {});
    return done;
}

void FilePool::work() {
    MutexLock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this]() ORV_REQUIRES(mutex_) { return closing_ || !jobs_.empty(); });
        // Jobs still queued at closing are worked off first.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Raised under the same lock as the pop, so that nobody sees an empty queue and no busy
        // worker in between.
        ++busy_;
        lock.unlock();
        if (job.measured) measureFolder(job.source, *job.measured);
        for (auto& file : job.files) {
            if (halted_) break;
            copyFile(job.source, job.target, file);
        }
        // Lets go of the folders before busy_ falls, so that no worker holds them once finish()
        // returns.
        job = {};
        lock.lock();
        --busy_;
        // The engine's thread waits for room in the queue, or for the last job.
        if ((waitingForRoom_ && jobs_.size() <= queueLength / 2) || (jobs_.empty() && busy_ == 0))
            progressed_.notify_one();
    }
}

// Counts the children of the folder `name` of `parent` (`parent` itself when `name` is empty) and
// queues its sub-folders, by name: each is opened only when a worker takes it, so that the folders
// waiting hold no descriptor of their own.
void FilePool::measureFolder(const Folder& parent, const std::string& name) {
    Folder folder = parent;
    if (!name.empty()) {
        auto opened = files::openFolder(parent.get(), name, files::FolderUse::list);
        if (!std::holds_alternative<files::Descriptor>(opened)) return;
        folder = childOf(parent, std::get<files::Descriptor>(std::move(opened)), name);
    }
    const auto names = files::namesIn(folder.get());
    if (!std::holds_alternative<std::vector<std::string>>(names)) return;
    Measure here;
    std::vector<std::string> folders;
    bool destinationHere = false;
    for (const auto& child : std::get<std::vector<std::string>>(names)) {
        // What was counted so far is still added below, so a cancelled measure comes out too low.
        if (cancelled_ && cancelled_()) break;
        const auto status = files::statusAt(folder.get(), child);
        if (!std::holds_alternative<struct stat>(status)) continue;
        const struct stat& seen = std::get<struct stat>(status);
        // Sub-folders count as entries but add no bytes: files of 10 and 20 bytes beside one
        // folder make 3 entries and 30 bytes.
        ++here.files;
        if (!S_ISDIR(seen.st_mode)) {
            here.bytes += static_cast<std::uint64_t>(seen.st_size);
            continue;
        }
        if (std::pair(seen.st_dev, seen.st_ino) == destination_) {
            // Not measured further: the copy would go on inside itself.
            destinationHere = true;
            continue;
        }
        folders.push_back(child);
    }
    const MutexLock lock(mutex_);
    holdsDestination_ = holdsDestination_ || destinationHere;
    measured_.bytes += here.bytes;
    measured_.files += here.files;
    // Deepest first, so that few folders wait at once.
    for (auto& below : folders) jobs_.push_front({folder, {}, {}, std::move(below)});
    if (!folders.empty()) jobReady_.notify_all();
}

void FilePool::copyFile(const Folder& source, const Folder& target, File& file) {
    Entry entry{source, file.name, file.seen};
    const auto copied =
        copyEntry(entry, target, file.name, {nullptr, [this] { return cancelled_ && cancelled_(); }}, links_);
    if (const auto* failure = std::get_if<StepFailure>(&copied)) {
        const MutexLock lock(mutex_);
        // Several copies may fail together on one full disk; the first to get the lock is
        // reported, the others are neither listed nor counted.
        if (halted_) return;
        if (stopsEverything(*failure)) {
            halted_ = true;
            jobs_.clear();
        }
        failures_.push_back({entry.path(), *failure});
    } else {
        // Recorded even after a halt, since this copy did reach its target.
        const MutexLock lock(mutex_);
        copied_.emplace_back(std::move(entry), std::get<CopiedEntry>(copied));
        ++placed_;
    }
    // A failed file counts with its full size too.
    bytes_ += file.size;
    ++files_;
}

}  // namespace orv::app::transfer
