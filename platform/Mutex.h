// The lock for state that threads share, in the terms of clang's thread-safety analysis
// (-Wthread-safety): a member marked ORV_GUARDED_BY(mutex) is read and written only with that mutex
// held, and a function marked ORV_REQUIRES(mutex) is called only so, or clang says where not. The
// standard library's mutex carries no such marks in libstdc++, so this one wraps it. GCC reads none
// of the marks.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ORV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORV_THREAD_ANNOTATION(x)
#endif

#define ORV_CAPABILITY(name) ORV_THREAD_ANNOTATION(capability(name))
#define ORV_SCOPED_CAPABILITY ORV_THREAD_ANNOTATION(scoped_lockable)
#define ORV_GUARDED_BY(mutex) ORV_THREAD_ANNOTATION(guarded_by(mutex))
#define ORV_REQUIRES(...) ORV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ORV_ACQUIRE(...) ORV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ORV_RELEASE(...) ORV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace orv {

class ORV_CAPABILITY("mutex") Mutex {
public:
    void lock() ORV_ACQUIRE() { mutex_.lock(); }
    void unlock() ORV_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds `mutex` from its making to its end, but while a wait on a ConditionVariable, or the holder
// itself, lets it go for a while.
class ORV_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ORV_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() ORV_RELEASE() {
        if (held_) mutex_.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void lock() ORV_ACQUIRE() {
        mutex_.lock();
        held_ = true;
    }
    void unlock() ORV_RELEASE() {
        held_ = false;
        mutex_.unlock();
    }

private:
    Mutex& mutex_;
    bool held_ = true;
};

// Waits with a MutexLock. A predicate that reads guarded state says so: [this]() ORV_REQUIRES(mutex_).
using ConditionVariable = std::condition_variable_any;

}  // namespace orv
