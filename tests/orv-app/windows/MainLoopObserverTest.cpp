// The bridge from the engine's worker thread to the main loop: a question blocks the worker until
// the main thread answers it or the operation is cancelled; progress reaches the main loop, the
// progress not yet seen replaced by the latest; nothing reaches a destroyed observer.
#include "apps/orv-app/windows/MainLoopObserver.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace orv::app {
namespace {

// A main loop of the test's own on the test's thread, with the observer on it.
class MainLoopObserverTest : public testing::Test {
protected:
    MainLoopObserverTest() : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
        g_main_context_push_thread_default(context_);
    }
    ~MainLoopObserverTest() override {
        observer_.reset();
        while (g_main_context_iteration(context_, false)) {}
        g_main_context_pop_thread_default(context_);
        g_object_unref(cancellable_);
        g_main_context_unref(context_);
    }

    MainLoopObserver& observer() {
        if (!observer_) {
            observer_ = std::make_unique<MainLoopObserver>(
                context_, cancellable_,
                MainLoopObserver::Sinks{[this](const TransferProgress& progress) { progress_.push_back(progress); },
                                        [this](const ConflictQuestion& question) { questions_.push_back(question); }});
        }
        return *observer_;
    }
    // Runs the main loop until `done`, each turn waiting for something to happen.
    template <typename Done>
    void runUntil(Done done) {
        while (!done()) g_main_context_iteration(context_, true);
    }

    GMainContext* context_;
    GCancellable* cancellable_;
    std::unique_ptr<MainLoopObserver> observer_;
    std::vector<TransferProgress> progress_;
    std::vector<ConflictQuestion> questions_;
};

ConflictQuestion question() { return {{"/k/a.txt", false, 10, 1000}, {"/h/a.txt", false, 20, 2000}}; }

TEST_F(MainLoopObserverTest, aQuestionAnsweredOnTheMainLoopUnblocksTheWorkerWithTheAnswer) {
    MainLoopObserver& bridge = observer();
    auto answer = std::async(std::launch::async, [&] { return bridge.resolve(question()); });
    runUntil([&] { return !questions_.empty(); });
    EXPECT_EQ(questions_[0].source.path, "/k/a.txt");
    EXPECT_EQ(questions_[0].target.size, 20u);
    bridge.answer({ConflictChoice::keepBoth, true});
    const Conflict got = answer.get();
    EXPECT_EQ(got.choice, ConflictChoice::keepBoth);
    EXPECT_TRUE(got.applyToAll);
    // A second answer to no open question changes nothing, and the next question waits for its own.
    bridge.answer({ConflictChoice::replace, false});
    auto next = std::async(std::launch::async, [&] { return bridge.resolve(question()); });
    runUntil([&] { return questions_.size() == 2; });
    bridge.answer({ConflictChoice::skip, false});
    EXPECT_EQ(next.get().choice, ConflictChoice::skip);
}

TEST_F(MainLoopObserverTest, aCancelUnblocksAWorkerWaitingOnAQuestion) {
    MainLoopObserver& bridge = observer();
    auto answer = std::async(std::launch::async, [&] { return bridge.resolve(question()); });
    runUntil([&] { return !questions_.empty(); });
    g_cancellable_cancel(cancellable_);
    answer.get();  // returns; the engine leaves the answer unused after a cancel
    // An answer that comes after the cancel is not taken for the next question.
    bridge.answer({ConflictChoice::replace, true});
    EXPECT_EQ(bridge.resolve(question()).choice, ConflictChoice::skip);
}

TEST_F(MainLoopObserverTest, aQuestionAfterTheCancelIsNotAsked) {
    g_cancellable_cancel(cancellable_);
    MainLoopObserver& bridge = observer();
    std::thread([&] { bridge.resolve(question()); }).join();
    while (g_main_context_iteration(context_, false)) {}
    EXPECT_TRUE(questions_.empty());
}

TEST_F(MainLoopObserverTest, progressReachesTheMainLoopAsItStands) {
    MainLoopObserver& bridge = observer();
    std::thread([&] {
        for (std::uint64_t done = 1; done <= 1000; ++done) bridge.progress({"/k/a.txt", done, 1000, 0, 1});
    }).join();
    while (g_main_context_iteration(context_, false)) {}
    // Nothing was seen while the worker ran: the main loop gets the latest once.
    ASSERT_EQ(progress_.size(), 1u);
    EXPECT_EQ(progress_[0].bytesDone, 1000u);
}

TEST_F(MainLoopObserverTest, nothingReachesADestroyedObserver) {
    MainLoopObserver& bridge = observer();
    std::thread([&] { bridge.progress({"/k/a.txt", 1, 2, 0, 1}); }).join();
    observer_.reset();
    while (g_main_context_iteration(context_, false)) {}
    EXPECT_TRUE(progress_.empty());
}

}  // namespace
}  // namespace orv::app
