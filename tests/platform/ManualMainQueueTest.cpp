// The fake main queue: tasks run on the virtual clock, in deadline order, never before they are due.
#include "platform/fake/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orv::fake {
namespace {

using namespace std::chrono_literals;

// Drives a ManualMainQueue by moving its clock with advanceBy, without real waiting. Tasks made by
// schedule note their name in ran and the virtual time since start in ranAt, so a test can check
// both order and moment. pendingTaskCount then tells what is still waiting.
class ManualMainQueueTest : public ::testing::Test {
protected:
    // Schedules a task `delay` from now that records its name and the clock it saw.
    void schedule(MonotonicClock::duration delay, std::string name) {
        queue.dispatchAfter(queue.now() + delay, [this, name = std::move(name)] {
            ran.push_back(name);
            ranAt.push_back(queue.now() - start);
        });
    }

    ManualMainQueue queue;
    // Initialised from queue, so it must stay declared after it.
    const MonotonicClock::time_point start = queue.now();
    std::vector<std::string> ran;
    std::vector<MonotonicClock::duration> ranAt;
};

TEST_F(ManualMainQueueTest, NeverRunsATaskBeforeItsDeadline) {
    schedule(1s, "task");
    queue.advanceBy(999ms);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.pendingTaskCount(), 1U);

    // The deadline itself counts as due: 999 ms was too early, 1000 ms is enough.
    queue.advanceBy(1ms);
    EXPECT_EQ(ran, std::vector<std::string>{"task"});
    EXPECT_EQ(ranAt, std::vector<MonotonicClock::duration>{1s});

    queue.advanceBy(10s);
    EXPECT_EQ(ran.size(), 1U);
}

TEST_F(ManualMainQueueTest, RunsDueTasksInDeadlineOrderThenPostingOrder) {
    schedule(3s, "third");
    schedule(1s, "first");
    schedule(2s, "second");
    schedule(2s, "second again");
    schedule(7s, "later");

    queue.advanceBy(5s);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "second again", "third"}));
    // Each task sees the clock at its own deadline, not at the 5 s where the advance ends.
    EXPECT_EQ(ranAt, (std::vector<MonotonicClock::duration>{1s, 2s, 2s, 3s}));
    EXPECT_EQ(queue.now() - start, 5s);
    EXPECT_EQ(queue.pendingTaskCount(), 1U);
}

TEST_F(ManualMainQueueTest, TaskScheduledFromAnotherThreadRunsOnTheAdvancingThread) {
    std::thread::id ranOn;
    // Joined before the advance, so the task is surely queued by then.
    std::thread([&] { queue.dispatchAfter(queue.now() + 1s, [&] { ranOn = std::this_thread::get_id(); }); }).join();

    queue.advanceBy(1s);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(ManualMainQueueTest, TaskScheduledByATaskRunsWithinTheSameAdvanceWhenDue) {
    queue.dispatchAfter(start + 1s, [this] {
        // The delay counts from the clock inside the running task: 1 s + 1 s is due at 2 s, within
        // the advance, while 1 s + 5 s is still pending at 3 s.
        schedule(1s, "due within the advance");
        schedule(5s, "due after it");
    });

    queue.advanceBy(3s);
    EXPECT_EQ(ran, std::vector<std::string>{"due within the advance"});
    EXPECT_EQ(ranAt, std::vector<MonotonicClock::duration>{2s});
    EXPECT_EQ(queue.pendingTaskCount(), 1U);
}

}  // namespace
}  // namespace orv::fake
