// The serial worker's end with a job stuck on the disk (a gate the test holds shut, as a mount that
// hangs would): the main loop still answers, the worker's end waits for nothing, and what the stuck
// job hands back never runs once the worker is gone.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "apps/orv-app/shell/SerialWorker.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"

namespace orv::test {
namespace {

TEST(SerialWorkerTest, AStuckJobKeepsNeitherTheMainLoopNorTheWorkersEndWaiting) {
    const auto started = std::make_shared<Gate>();
    const auto stuck = std::make_shared<Gate>();
    const auto returned = std::make_shared<Gate>();
    bool handedBack = false;
    auto worker = std::make_unique<app::SerialWorker>();
    worker->post([=, &handedBack]() -> std::function<void()> {
        started->open();
        stuck->waitOpen(std::chrono::seconds(60));
        returned->open();
        return [&handedBack] { handedBack = true; };
    });
    ASSERT_TRUE(started->waitOpen(std::chrono::seconds(20)));
    bool answered = false;
    g_timeout_add(
        10,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &answered);
    EXPECT_TRUE(runMainContextUntil([&] { return answered; })) << "the main loop answers while the job is stuck";

    // A worker that waited for its job would wait here until this thread gives up and opens the gate.
    const auto destroyed = std::make_shared<Gate>();
    std::thread giveUp([=] {
        if (!destroyed->waitOpen(std::chrono::seconds(5))) stuck->open();
    });
    worker.reset();
    destroyed->open();
    giveUp.join();
    EXPECT_FALSE(stuck->isOpen()) << "the worker's end waited for the job that was stuck";
    EXPECT_EQ(app::SerialWorker::jobsRunning(), 1u) << "a quit may give the job its moment";

    stuck->open();
    ASSERT_TRUE(returned->waitOpen(std::chrono::seconds(20)));
    EXPECT_TRUE(runMainContextUntil([] { return app::SerialWorker::jobsRunning() == 0; }));
    runMainContextFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(handedBack) << "what a job hands back runs only while its worker is there";
}

}  // namespace
}  // namespace orv::test
