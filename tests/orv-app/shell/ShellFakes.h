// Doubles for the shell's tests: a desktop whose answers the test gives, and a lifetime and a teller
// that note what they get. (No engine header here: two of them clash in one translation unit.)
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Dispatcher.h"

namespace orv::test {

using app::Failure;

class FakeDesktop final : public app::Desktop {
public:
    void showItem(const std::string& path) override { shown.push_back(path); }
    void askPickedContext(const std::string& sender, ContextAnswer answer) override {
        asked.push_back(sender);
        answers.push_back(std::move(answer));
    }
    // Answers the oldest question still open.
    void answer(std::variant<app::PickedContext, Failure> reply) {
        auto next = std::move(answers.front());
        answers.erase(answers.begin());
        next(std::move(reply));
    }

    std::vector<std::string> shown;
    std::vector<std::string> asked;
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
    void tell(const OrvAction& action, const Failure& failure) override { told.emplace_back(action.kind, failure); }
    std::vector<std::pair<OrvAction::Kind, Failure>> told;
};

}  // namespace orv::test
