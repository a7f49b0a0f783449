// What every main queue promises, as one typed suite that the in-memory fake and each real queue
// instantiate: a task runs once, on the thread that runs the queue, never before its deadline,
// whichever thread scheduled it. Instantiate with a harness type that has
//   MainQueue& queue();
//   bool runUntil(std::function<bool()> done);  // runs the queue until `done`; false if it never held
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MainQueue.h"

namespace orv::test {

template <typename Harness>
class MainQueueContract : public testing::Test {
protected:
    Harness harness;
};

TYPED_TEST_SUITE_P(MainQueueContract);

TYPED_TEST_P(MainQueueContract, RunsEachTaskOnceAndNeverBeforeItsDeadline) {
    using namespace std::chrono_literals;
    MainQueue& queue = this->harness.queue();
    // Fractions of a millisecond catch a deadline rounded down to whole milliseconds.
    const std::vector<MonotonicClock::duration> delays{-5ms, 0ms, 300us, 1700us, 12ms, 40ms};
    std::vector<MonotonicClock::time_point> deadlines;
    std::vector<std::vector<MonotonicClock::time_point>> runs(delays.size());
    for (std::size_t i = 0; i < delays.size(); ++i) {
        deadlines.push_back(queue.now() + delays[i]);
        queue.dispatchAfter(deadlines[i], [&queue, &runs, i] { runs[i].push_back(queue.now()); });
    }
    bool settled = false;
    ASSERT_TRUE(this->harness.runUntil([&] {
        for (const auto& r : runs)
            if (r.empty()) return false;
        return true;
    }));
    // A later task, run after all of them, gives a repeated run the time to show.
    queue.dispatchAfter(queue.now() + 20ms, [&] { settled = true; });
    ASSERT_TRUE(this->harness.runUntil([&] { return settled; }));

    for (std::size_t i = 0; i < delays.size(); ++i) {
        ASSERT_EQ(runs[i].size(), 1u) << "task " << i;
        EXPECT_GE(runs[i][0], deadlines[i]) << "task " << i << " ran before its deadline";
    }
}

TYPED_TEST_P(MainQueueContract, RunsATaskFromAnotherThreadOnTheQueuesThread) {
    using namespace std::chrono_literals;
    MainQueue& queue = this->harness.queue();
    MonotonicClock::time_point deadline{};
    MonotonicClock::time_point ranAt{};
    std::thread::id ranOn;
    std::thread([&] {
        deadline = queue.now() + 15ms;
        queue.dispatchAfter(deadline, [&] {
            ranAt = queue.now();
            ranOn = std::this_thread::get_id();
        });
    }).join();

    ASSERT_TRUE(this->harness.runUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_GE(ranAt, deadline);
}

TYPED_TEST_P(MainQueueContract, RunsATaskThatARunningTaskSchedules) {
    using namespace std::chrono_literals;
    MainQueue& queue = this->harness.queue();
    MonotonicClock::time_point innerDeadline{};
    MonotonicClock::time_point innerRanAt{};
    bool innerRan = false;
    queue.dispatchAfter(queue.now() + 5ms, [&] {
        innerDeadline = queue.now() + 10ms;
        queue.dispatchAfter(innerDeadline, [&] {
            innerRanAt = queue.now();
            innerRan = true;
        });
    });

    ASSERT_TRUE(this->harness.runUntil([&] { return innerRan; }));
    EXPECT_GE(innerRanAt, innerDeadline);
}

REGISTER_TYPED_TEST_SUITE_P(MainQueueContract, RunsEachTaskOnceAndNeverBeforeItsDeadline,
                            RunsATaskFromAnotherThreadOnTheQueuesThread, RunsATaskThatARunningTaskSchedules);

}  // namespace orv::test
