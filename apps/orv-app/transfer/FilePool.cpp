#include "apps/orv-app/transfer/FilePool.h"


#include <algorithm>
#include <utility>

namespace orv::app::transfer {

bool stopsEverything(const GErrorPtr& error) {
    return is(error, G_IO_ERROR_CANCELLED) || is(error, G_IO_ERROR_NO_SPACE) || is(error, G_IO_ERROR_READ_ONLY);
}

FilePool::FilePool(GCancellable* cancellable, std::chrono::milliseconds tick, LinkedCopies& links)
    : cancellable_(cancellable), tick_(tick), links_(links) {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

FilePool::~FilePool() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    jobReady_.notify_all();
    for (auto& worker : workers_) worker.join();
}

Measure FilePool::measure(GFile* folder, std::pair<dev_t, ino_t> destination, bool& holdsDestination) {
    std::unique_lock lock(mutex_);
    destination_ = destination;
    holdsDestination_ = false;
    jobs_.push_back({nullptr, {}, {}, ref(folder)});
    jobReady_.notify_one();
    progressed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    holdsDestination = holdsDestination_;
    return std::exchange(measured_, {});
}

void FilePool::copy(std::shared_ptr<files::Descriptor> folderFd, std::string folder, Batch batch,
                    const std::function<void()>& waiting) {
    std::unique_lock lock(mutex_);
    while (jobs_.size() >= queueLength && !halted_) {
        waitingForRoom_ = true;
        if (progressed_.wait_for(lock, tick_) == std::cv_status::timeout) {
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    waitingForRoom_ = false;
    if (halted_) return;
    jobs_.push_back({std::move(folderFd), std::move(folder), std::move(batch), nullptr});
    lock.unlock();
    jobReady_.notify_one();
}

void FilePool::finish(const std::function<void()>& waiting) {
    std::unique_lock lock(mutex_);
    while (!progressed_.wait_for(lock, tick_, [this] { return jobs_.empty() && busy_ == 0; })) {
        lock.unlock();
        waiting();
        lock.lock();
    }
}

void FilePool::halt() {
    std::lock_guard lock(mutex_);
    halted_ = true;
    jobs_.clear();
}

FilePool::Done FilePool::take() {
    Done done{bytes_.exchange(0), files_.exchange(0), placed_.exchange(0), {}, {}};
    std::lock_guard lock(mutex_);
    done.failures = std::exchange(failures_, {});
    done.copied = std::exchange(copied_, {});
    return done;
}

void FilePool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        if (job.measured) measureFolder(job.measured.get());
        for (auto& file : job.files) {
            if (halted_) break;
            copyFile({job.folderFd->get(), job.folder}, file);
        }
        job = {};
        lock.lock();
        --busy_;
        // The engine's thread waits for room in the queue, or for the last job.
        if ((waitingForRoom_ && jobs_.size() <= queueLength / 2) || (jobs_.empty() && busy_ == 0))
            progressed_.notify_one();
    }
}

// Counts the folder's children and queues its sub-folders.
void FilePool::measureFolder(GFile* folder) {
    Children children(folder, cancellable_);
    FilePtr child;
    Info info;
    Measure here;
    std::vector<FilePtr> folders;
    bool destinationHere = false;
    while (children.next(child, info)) {
        ++here.files;
        if (!info.isFolder()) {
            here.bytes += info.size;
            continue;
        }
        struct stat status = {};
        if (::lstat(pathOf(child.get()).c_str(), &status) == 0 &&
            std::pair(status.st_dev, status.st_ino) == destination_) {
            // Not measured further: the copy would go on inside itself.
            destinationHere = true;
            continue;
        }
        folders.push_back(std::move(child));
    }
    std::lock_guard lock(mutex_);
    holdsDestination_ = holdsDestination_ || destinationHere;
    measured_.bytes += here.bytes;
    measured_.files += here.files;
    for (auto& below : folders) jobs_.push_back({nullptr, {}, {}, std::move(below)});
    if (!folders.empty()) jobReady_.notify_all();
}

void FilePool::copyFile(const TargetFolder& folder, File& file) {
    const auto copied = copyEntry(file.path, folder, file.name,
                                  {nullptr, [this] { return g_cancellable_is_cancelled(cancellable_) != FALSE; }}, links_);
    if (const auto* failure = std::get_if<StepFailure>(&copied)) {
        GErrorPtr error = errorFrom(*failure);
        std::lock_guard lock(mutex_);
        if (halted_) return;
        if (stopsEverything(error)) {
            halted_ = true;
            jobs_.clear();
        }
        failures_.push_back({std::move(file.path), std::move(error)});
    } else {
        std::lock_guard lock(mutex_);
        copied_.emplace_back(std::move(file.path), std::get<CopiedEntry>(copied));
        ++placed_;
    }
    bytes_ += file.size;
    ++files_;
}

}  // namespace orv::app::transfer
