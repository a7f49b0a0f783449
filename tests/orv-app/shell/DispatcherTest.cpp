// The Dispatcher: each kind reaches its piece with the post that brought it, the application is held exactly while
// an action is in flight (however the actions end and in whatever order), and every failure is told.
#include <gtest/gtest.h>

#include "apps/orv-app/shell/Dispatcher.h"
#include "tests/orv-app/shell/ShellFakes.h"

namespace orv::test {
namespace {

using Kind = OrvAction::Kind;

// Keeps each callback instead of running it, so an action stays in flight until the test ends it.
// Entry i of `pending` belongs to entry i of `received`.
class NotingPiece final : public app::ActionPiece {
public:
    void carryOut(const OrvAction& action, const ActionPost& post, Finished finished) override {
        received.push_back({action.kind, post});
        pending.push_back(std::move(finished));
    }
    std::vector<std::pair<Kind, ActionPost>> received;
    std::vector<Finished> pending;
};

class DispatcherTest : public testing::Test {
protected:
    NotingPiece newFiles, terminal, transfers, cutAndPaste;
    NotingLifetime lifetime;
    NotingTeller teller;
    // The pieces are passed by position, so their order here decides which kinds each one gets.
    // They, the lifetime and the teller are declared first because the dispatcher uses them to its
    // end.
    app::Dispatcher dispatcher{{newFiles, terminal, transfers, cutAndPaste}, lifetime, teller};
};

TEST_F(DispatcherTest, HandsEachKindToItsPieceWithItsPost) {
    const std::pair<Kind, NotingPiece*> cases[] = {
        {Kind::newFile, &newFiles},  {Kind::newFromTemplate, &newFiles}, {Kind::terminal, &terminal},
        {Kind::copyTo, &transfers},  {Kind::moveTo, &transfers},         {Kind::cut, &cutAndPaste},
        {Kind::paste, &cutAndPaste},
    };
    for (const auto& [kind, piece] : cases) {
        // Three of the pieces serve two kinds each, so the check is that the piece's count grows
        // by one, not that it equals one.
        const auto before = piece->received.size();
        dispatcher.carryOut({.kind = kind}, {":1.7", 42});
        ASSERT_EQ(piece->received.size(), before + 1) << rawValue(kind);
        EXPECT_EQ(piece->received.back(), std::pair(kind, ActionPost{":1.7", 42}));
    }
    // None of the seven callbacks has been run, so there is one hold for each action.
    EXPECT_EQ(lifetime.held, 7);
    EXPECT_TRUE(teller.told.empty());
}

TEST_F(DispatcherTest, HoldsTheApplicationWhileActionsAreInFlightAndTellsEachFailure) {
    dispatcher.carryOut({.kind = Kind::copyTo}, {":1.1", 1});
    dispatcher.carryOut({.kind = Kind::terminal}, {":1.1", 1});
    dispatcher.carryOut({.kind = Kind::newFile}, {":1.1", 1});
    EXPECT_EQ(lifetime.held, 3);

    // A terminal that opens while the copy goes on, then a new file that fails.
    std::move(terminal.pending[0])(std::nullopt);
    EXPECT_EQ(lifetime.held, 2);
    std::move(newFiles.pending[0])(ActionError{"Bilinmeyen dosya türü (12); yeni dosya oluşturulmadı.", {}});
    EXPECT_EQ(lifetime.held, 1);
    std::move(transfers.pending[0])(ActionError{"a.txt kopyalanamadı.", "No space left on device"});
    EXPECT_EQ(lifetime.held, 0);

    ASSERT_EQ(teller.told.size(), 2u);
    // Failures are told in the order the actions end, not the order they began: the copy started
    // first but fails last. The terminal that opened is not told at all.
    EXPECT_EQ(teller.told[0].first, Kind::newFile);
    EXPECT_EQ(teller.told[1], std::pair(Kind::copyTo, ActionError{"a.txt kopyalanamadı.", "No space left on device"}));
}

TEST_F(DispatcherTest, RefusesTheDebugKindsAndTellsIt) {
    for (const Kind kind : {Kind::debug, Kind::debugAddress}) dispatcher.carryOut({.kind = kind}, {":1.1", 1});
    // A refused action reaches no piece, so nothing would ever end it; a hold left behind here
    // would keep the application running.
    EXPECT_EQ(lifetime.held, 0);
    ASSERT_EQ(teller.told.size(), 2u);
    EXPECT_EQ(teller.told[0].second.message, "Orv bu eylemi yapmaz: debug.");
    EXPECT_TRUE(newFiles.received.empty() && terminal.received.empty() && transfers.received.empty() &&
                cutAndPaste.received.empty());
}

}  // namespace
}  // namespace orv::test
