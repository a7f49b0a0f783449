// One worker thread for the quick actions that touch the disk or start programs (a new file, a
// terminal): they run one after the other in the order they were given, so that two new files asked
// for in a row get their names in that order, and never on the main thread. What a job hands back
// runs on the main context of the thread that made the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <glib.h>

#include "apps/orv-app/MainLoopPost.h"

namespace orv::app {

class SerialWorker {
public:
    // Runs on the worker; the function it returns runs afterwards on the main context.
    using Job = std::function<std::function<void()>()>;

    // Make it on the main thread; its continuations go to that thread's thread-default main context.
    SerialWorker();
    // Waits for the job that runs, drops those not started, and no continuation runs after it.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // From the main thread.
    void post(Job job);

private:
    void work();

    // Made before the thread and destroyed after it: no continuation runs once the worker is gone.
    MainLoopPost mainLoop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orv::app
