// What Orv for the Mac's tests stand in for Cocoa with: queues whose work runs on
// threads of its own while the test is the main thread, and copy and move windows the test answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/orv-mac/Transfers.h"
#include "tests/platform/TestSupport.h"

namespace orv::mac_app::test {

namespace fs = std::filesystem;

using orv::test::TemporaryFolder;

// The work apart runs on a thread each, at once. The test is the main thread: what is handed to it
// runs when the test runs the main queue, and what is handed to it for later once the test lets a
// while pass.
class FakeQueues final : public Queues {
public:
    ~FakeQueues() override {
        for (auto& thread : threads_) thread.join();
    }

    void apart(Task work) override { threads_.emplace_back(std::move(work)); }

    void onMain(Task task, std::chrono::milliseconds delay) override {
        {
            const std::lock_guard lock(mutex_);
            (delay.count() == 0 ? now_ : later_).push_back(std::move(task));
        }
        changed_.notify_all();
    }

    // Runs what is handed to the main thread until `done` holds, waiting for it at most `within`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_until(lock, until, [this] { return !now_.empty(); })) return done();
            Task task = std::move(now_.front());
            now_.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }

    // What was handed to the main thread for later is due.
    void letTimePass() {
        {
            const std::lock_guard lock(mutex_);
            for (auto& task : later_) now_.push_back(std::move(task));
            later_.clear();
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> now_;
    std::deque<Task> later_;
    std::vector<std::thread> threads_;  // the main thread's
};

// One transfer's window as the test sees it: what it showed, and the question open on it.
struct WindowSeen {
    app::TransferOperation operation{};
    std::string destinationFolder;
    std::function<void()> cancel;
    bool open = true;
    int shown = 0;  // how often it showed where the work stood
    std::optional<app::TransferProgress> latest;
    bool cancelling = false;
    std::vector<app::ConflictQuestion> questions;
    TransferWindow::Answered answered;  // the open question's
};

class FakeTransferWindows final : public TransferWindows {
public:
    struct Choosing {
        app::TransferOperation operation;
        std::optional<std::string> startIn;
        Chosen chosen;
    };

    void chooseFolder(app::TransferOperation operation, const std::optional<std::string>& startIn,
                      Chosen chosen) override {
        choosing.push_back({operation, startIn, std::move(chosen)});
    }

    std::unique_ptr<TransferWindow> open(app::TransferOperation operation, const std::string& destinationFolder,
                                         std::function<void()> cancel) override {
        auto seen = std::make_shared<WindowSeen>();
        seen->operation = operation;
        seen->destinationFolder = destinationFolder;
        seen->cancel = std::move(cancel);
        windows.push_back(seen);
        return std::make_unique<Window>(seen);
    }

    // Answers the question open on `window`.
    static void answer(WindowSeen& window, std::optional<app::Conflict> answer) {
        ASSERT_TRUE(window.answered) << "no question is open";
        std::move(window.answered)(answer);
        window.answered = {};
    }

    std::vector<Choosing> choosing;
    std::vector<std::shared_ptr<WindowSeen>> windows;

private:
    class Window final : public TransferWindow {
    public:
        explicit Window(std::shared_ptr<WindowSeen> seen) : seen_(std::move(seen)) {}
        ~Window() override {
            seen_->open = false;
            seen_->answered = {};
        }
        void show(const app::TransferProgress& progress, std::optional<std::chrono::seconds>) override {
            ++seen_->shown;
            seen_->latest = progress;
        }
        void showCancelling() override { seen_->cancelling = true; }
        void ask(const app::ConflictQuestion& question, Answered answered) override {
            seen_->questions.push_back(question);
            seen_->answered = std::move(answered);
        }

    private:
        std::shared_ptr<WindowSeen> seen_;
    };
};

}  // namespace orv::mac_app::test
