// The rule behind every taken name, on its own: what stands at the target, whether it is the source
// itself or this transfer's own, and the person's answer decide what becomes of the item.
#include "apps/orv-app/transfer/ConflictRule.h"

#include <gtest/gtest.h>

namespace orv::app {
namespace {

TEST(ConflictRuleTest, DecidesFromWhatIsThereAndTheAnswer) {
    const std::optional<Conflict> none, replace{{ConflictChoice::replace}}, skip{{ConflictChoice::skip}},
        keepBoth{{ConflictChoice::keepBoth}};
    const bool file = false, folder = true;
    struct Case {
        const char* name;
        TargetFacts facts;
        std::optional<Conflict> answer;
        Placing placing;
    };
    const std::vector<Case> cases{
        {"a free name", {file, AtTarget::nothing}, none, Placing::fresh},
        {"a free name, whatever was answered to all", {folder, AtTarget::nothing}, replace, Placing::fresh},
        {"a file there: the person is asked", {file, AtTarget::file}, none, Placing::ask},
        {"a folder onto a folder: asked too", {folder, AtTarget::folder}, none, Placing::ask},
        {"replace a file", {file, AtTarget::file}, replace, Placing::replace},
        {"replace a folder with a folder merges", {folder, AtTarget::folder}, replace, Placing::merge},
        {"a file for a folder", {file, AtTarget::folder}, replace, Placing::refuseKinds},
        {"a folder for a file", {folder, AtTarget::file}, replace, Placing::refuseKinds},
        {"a file for a folder, left out", {file, AtTarget::folder}, skip, Placing::skip},
        {"skip", {file, AtTarget::file}, skip, Placing::skip},
        {"keep both", {folder, AtTarget::folder}, keepBoth, Placing::keepBoth},
        {"onto itself: never asked", {file, AtTarget::file, true}, none, Placing::refuseItself},
        {"onto itself, replace to all", {file, AtTarget::file, true}, replace, Placing::refuseItself},
        // "README" after "Readme" on a file system where case does not count.
        {"this transfer's own file: never asked", {file, AtTarget::file, false, true}, none, Placing::refuseFolded},
        {"this transfer's own file, replace to all",
         {file, AtTarget::file, false, true},
         replace,
         Placing::refuseFolded},
        {"this transfer's own folder, keep both to all",
         {folder, AtTarget::folder, false, true},
         keepBoth,
         Placing::refuseFolded},
    };
    for (const auto& c : cases) EXPECT_EQ(placing(c.facts, c.answer), c.placing) << c.name;
}

}  // namespace
}  // namespace orv::app
