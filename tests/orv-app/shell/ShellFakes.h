// Doubles for the shell's tests (and Orv for the Mac's): a desktop whose answers the test gives,
// copy and move actions that note each call for the test to end, and a lifetime and a teller that
// note what they get.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Dispatcher.h"
#include "apps/orv-app/shell/TransferActions.h"

namespace orv::app {

// For the tests' comparisons only.
inline bool operator==(const ActionError& a, const ActionError& b) {
    return a.message == b.message && a.detail == b.detail;
}

}  // namespace orv::app

namespace orv::test {

using app::ActionError;

class FakeTransferActions final : public app::TransferActions {
public:
    struct Call {
        bool chooser;
        app::TransferOperation operation;
        std::vector<std::string> sources;
        std::optional<std::string> folder;  // the chooser's first folder, or the destination
        Done done;
    };
    void chooseAndTransfer(app::TransferOperation operation, std::vector<std::string> sources,
                           std::optional<std::string> chooserFolder, Done done) override {
        calls.push_back({true, operation, std::move(sources), std::move(chooserFolder), std::move(done)});
    }
    void transfer(app::TransferOperation operation, std::vector<std::string> sources, std::string destinationFolder,
                  Done done) override {
        calls.push_back({false, operation, std::move(sources), std::move(destinationFolder), std::move(done)});
    }
    std::vector<Call> calls;
};

class FakeDesktop final : public app::Desktop {
public:
    void showItem(const std::string& path) override { shown.push_back(path); }
    // Believes every host but the senders in `strangers`, at once.
    void verifyHost(const ActionPost& post, HostVerdict verdict) override {
        verified.push_back(post);
        if (std::ranges::find(strangers, post.sender) != strangers.end()) return verdict("a stranger");
        verdict(std::nullopt);
    }
    void askPickedContext(const ActionPost& post, ContextAnswer answer) override {
        asked.push_back(post);
        answers.push_back(std::move(answer));
    }
    // Answers the oldest question still open.
    void answer(std::variant<PickedContext, ActionError> reply) {
        auto next = std::move(answers.front());
        answers.erase(answers.begin());
        next(std::move(reply));
    }

    std::vector<std::string> shown;
    std::vector<std::string> strangers;
    std::vector<ActionPost> verified;
    std::vector<ActionPost> asked;
    std::vector<ContextAnswer> answers;
};

class NotingLifetime final : public app::Lifetime {
public:
    void hold() override { ++held; }
    void release() override { --held; }
    int held = 0;
};

class NotingTeller final : public app::Teller {
public:
    void tell(const OrvAction& action, const ActionError& failure) override { told.emplace_back(action.kind, failure); }
    std::vector<std::pair<OrvAction::Kind, ActionError>> told;
};

}  // namespace orv::test
