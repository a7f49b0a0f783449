// A copy or move in flight, without its windows (each job here ends or is destroyed before its
// progress window would show): its end reaches the main loop through the GTask that ran the engine,
// and a job destroyed while its engine is stuck (a gate the test holds shut, as a mount that hangs
// would) waits for nothing: the main loop goes on, the worker ends by itself, and nothing is told.
#include "apps/orv-app/windows/TransferJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/platform/TestSupport.h"

namespace orv::app {
namespace {

using test::Gate;

// Iterates the default main context until `done`, for at most a few seconds.
template <typename Done>
bool runUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, false);
    return done();
}

TransferRequest request() { return {TransferOperation::move, {"/k/a.txt"}, "/h"}; }

TEST(TransferJobTest, TheEndReachesTheMainLoopOnceTheWorkerIsDone) {
    std::optional<TransferEnd> ended;
    std::thread::id endedOn;
    TransferJob job(
        request(),
        [](const TransferRequest& asked, TransferObserver&, GCancellable*) {
            TransferResult result;
            result.sources.push_back({asked.sources[0], "/h/a.txt", SourceState::done});
            return result;
        },
        [&](const TransferEnd& end) {
            ended = end;
            endedOn = std::this_thread::get_id();
        });
    job.start();
    ASSERT_TRUE(runUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(endedOn, std::this_thread::get_id());
    EXPECT_EQ(ended->done, std::vector<std::string>{"/k/a.txt"});
    EXPECT_FALSE(ended->failure);
    EXPECT_EQ(TransferJob::workersRunning(), 0u);
}

TEST(TransferJobTest, AJobDestroyedWhileItsEngineIsStuckWaitsForNothingAndTellsNothing) {
    const auto started = std::make_shared<Gate>();
    const auto stuck = std::make_shared<Gate>();
    bool told = false;
    auto job = std::make_unique<TransferJob>(
        request(),
        [=](const TransferRequest&, TransferObserver&, GCancellable*) {
            started->open();
            // Stuck as on a mount that hangs: a cancel does not reach it.
            stuck->waitOpen(std::chrono::seconds(60));
            return TransferResult{};
        },
        [&](const TransferEnd&) { told = true; });
    job->start();
    ASSERT_TRUE(started->waitOpen(std::chrono::seconds(20)));
    EXPECT_EQ(TransferJob::workersRunning(), 1u);

    // A job that waited for its worker would wait here until this thread gives up and opens the gate.
    const auto destroyed = std::make_shared<Gate>();
    std::thread giveUp([=] {
        if (!destroyed->waitOpen(std::chrono::seconds(5))) stuck->open();
    });
    job.reset();
    destroyed->open();
    giveUp.join();
    EXPECT_FALSE(stuck->isOpen()) << "the job's end waited for its stuck worker";
    bool answered = false;
    g_idle_add(
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &answered);
    EXPECT_TRUE(runUntil([&] { return answered; })) << "the main loop answers while the worker is stuck";
    EXPECT_EQ(TransferJob::workersRunning(), 1u);

    stuck->open();
    EXPECT_TRUE(runUntil([] { return TransferJob::workersRunning() == 0; })) << "the worker ended by itself";
    EXPECT_FALSE(told);
}

}  // namespace
}  // namespace orv::app
