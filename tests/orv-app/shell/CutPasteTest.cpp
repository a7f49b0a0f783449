// The pieces that hand their work to TransferActions: copyTo and moveTo with the chooser, and cut and
// paste with the context of each one's post, on a desktop and TransferActions that the test drives.
#include <gtest/gtest.h>

#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/TransferActions.h"
#include "tests/orv-app/shell/ShellFakes.h"

namespace orv::test {
namespace {

using Kind = OrvAction::Kind;
using app::TransferEnd;
using app::TransferOperation;

// What a piece finished with, once it has.
struct Outcome {
    bool finished = false;
    std::optional<ActionError> failure;
    // The callback captures this Outcome by address, so the Outcome has to stay in place until the
    // piece has finished. The two fields together tell three states apart: not finished, finished
    // without failure, and finished with one.
    app::ActionPiece::Finished recorder() {
        return [this](std::optional<ActionError> f) {
            finished = true;
            failure = std::move(f);
        };
    }
};

// The first field is the targeted folder, the second the selected items. This context serves the
// cuts, and inDesktop the pastes; inDesktop selects nothing, so it also serves as the answer for a
// cut of nothing.
const PickedContext inDocuments{"/home/ayse/Belgeler", {"/home/ayse/Belgeler/a.txt", "/home/ayse/Belgeler/Klasör"}};
const PickedContext inDesktop{"/home/ayse/Masaüstü", {}};

// The fakes and `refused` are declared before `piece`, which holds on to them, so they are built
// before it and destroyed after it.
class CutPasteTest : public testing::Test {
protected:
    void send(Kind kind, Outcome& outcome, ActionPost post = {":1.9", 1}) {
        // The action carries its kind and nothing else, so the sources and the folder that reach
        // TransferActions can come only from the contexts the test answers with.
        piece->carryOut({.kind = kind}, post, outcome.recorder());
    }

    FakeDesktop desktop;
    FakeTransferActions transfers;
    std::vector<std::pair<Kind, ActionPost>> refused;
    std::unique_ptr<app::ActionPiece> piece = app::makeCutPastePiece(
        desktop, transfers,
        [this](Kind kind, const ActionPost& post, const std::string&) { refused.emplace_back(kind, post); });
};

// A cut or a paste from a process that is none of Orv's own hosts: its context is never asked for,
// nothing is moved or told, the refusal is heard, and what was cut before stays for a real paste.
TEST_F(CutPasteTest, ACutOrPasteFromAStrangerIsRefusedWithoutAskingAndLeavesTheRealCut) {
    desktop.strangers = {":1.66"};
    Outcome cut, forgedCut, forgedPaste, emptyForged, paste;
    // Nothing is cut yet, and a paste from a known host would now fail with the message that there
    // is nothing to paste. No failure here means the sender is checked before the cut is looked
    // at.
    send(Kind::paste, emptyForged, {":1.66", 1});
    EXPECT_TRUE(emptyForged.finished && !emptyForged.failure) << "not even a paste with nothing cut is told";
    send(Kind::cut, cut, {":1.9", 30});
    desktop.answer(inDocuments);
    // FakeDesktop gives its verdict inside verifyHost, so both forged actions are over when send
    // returns, and neither needs an answer from the test.
    send(Kind::cut, forgedCut, {":1.66", 2});
    send(Kind::paste, forgedPaste, {":1.66", 3});
    EXPECT_TRUE(forgedCut.finished && !forgedCut.failure);
    EXPECT_TRUE(forgedPaste.finished && !forgedPaste.failure);
    EXPECT_EQ(desktop.asked, (std::vector<ActionPost>{{":1.9", 30}})) << "a stranger is never asked";
    EXPECT_TRUE(transfers.calls.empty());
    EXPECT_EQ(refused, (std::vector<std::pair<Kind, ActionPost>>{
                           {Kind::paste, {":1.66", 1}}, {Kind::cut, {":1.66", 2}}, {Kind::paste, {":1.66", 3}}}));

    // This paste names no sources itself, so getting both items of the cut from post 30 shows that
    // neither the forged cut nor the forged paste replaced or used it up.
    send(Kind::paste, paste, {":1.9", 31});
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 1u);
    EXPECT_EQ(transfers.calls[0].sources, inDocuments.selected);
}

TEST_F(CutPasteTest, PasteMovesWhatWasCutIntoItsTargetedFolderAndThenForgetsTheCut) {
    Outcome cut, paste, again;
    send(Kind::cut, cut, {":1.9", 30});
    desktop.answer(inDocuments);
    EXPECT_TRUE(cut.finished && !cut.failure);
    EXPECT_TRUE(transfers.calls.empty()) << "a cut moves nothing";

    // The paste comes from another sender than the cut, ":1.12" after ":1.9", and still gets what
    // was cut: the cut belongs to the piece, not to the host it came from.
    send(Kind::paste, paste, {":1.12", 7});
    EXPECT_EQ(desktop.asked, (std::vector<ActionPost>{{":1.9", 30}, {":1.12", 7}}))
        << "each action's own post is asked about";
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 1u);
    // This refers into the vector of calls, so it holds only until another call is recorded.
    auto& move = transfers.calls[0];
    EXPECT_FALSE(move.chooser);
    EXPECT_EQ(move.operation, TransferOperation::move);
    EXPECT_EQ(move.sources, inDocuments.selected);
    EXPECT_EQ(move.folder, inDesktop.targeted);
    EXPECT_FALSE(paste.finished) << "over only when the move is";
    // This end has no failure, no cancel and no list of done sources. It still counts as a full
    // success, and the whole cut is forgotten.
    std::move(move.done)(TransferEnd{});
    EXPECT_TRUE(paste.finished && !paste.failure);

    send(Kind::paste, again);
    EXPECT_EQ(desktop.asked.size(), 2u) << "nothing cut: the host is not asked";
    ASSERT_TRUE(again.failure);
    EXPECT_EQ(again.failure->message, "Yapıştırılacak bir şey yok: önce öğeleri Kes ile seçin.");
}

// One cut feeds four pastes. The first two move nothing and keep both sources, the third delivers
// a.txt before its cancel, and the fourth is left with the folder alone.
TEST_F(CutPasteTest, AFailedOrCancelledPasteKeepsWhatItDidNotMoveForAnotherTry) {
    Outcome cut, failed, cancelled, last, rest;
    send(Kind::cut, cut);
    desktop.answer(inDocuments);
    send(Kind::paste, failed);
    desktop.answer(inDesktop);
    // The failure comes with no done sources, so the cut returns whole.
    std::move(transfers.calls[0].done)(
        TransferEnd{.failure = app::ActionError{"Klasör taşınamadı.", "No space left on device"}});
    EXPECT_EQ(failed.failure, (ActionError{"Klasör taşınamadı.", "No space left on device"}));

    send(Kind::paste, cancelled);
    desktop.answer(inDesktop);
    std::move(transfers.calls[1].done)(TransferEnd{.cancelled = true});
    EXPECT_TRUE(cancelled.finished && !cancelled.failure) << "a cancel is the person's choice, not a failure";

    send(Kind::paste, last);
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 3u);
    // After one failure and one cancel the list is still complete and in its first order, with
    // nothing lost or doubled.
    EXPECT_EQ(transfers.calls[2].sources, inDocuments.selected);
    // Cancelled after the first source arrived: the next paste moves only the second.
    std::move(transfers.calls[2].done)(TransferEnd{.cancelled = true, .done = {inDocuments.selected[0]}});

    send(Kind::paste, rest);
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 4u);
    EXPECT_EQ(transfers.calls[3].sources, std::vector<std::string>{inDocuments.selected[1]});
}

TEST_F(CutPasteTest, TellsWhatIsMissingAndAHostThatDoesNotAnswer) {
    struct Case {
        const char* name;
        Kind kind;
        std::variant<PickedContext, ActionError> answer;
        std::string message;
    };
    const Case cases[] = {
        {"a cut of nothing", Kind::cut, inDesktop, "Kesilecek bir öğe seçili değil."},
        {"a host that does not answer", Kind::cut,
         ActionError{"Dosya yöneticisi yanıt vermedi.", "Timeout was reached"}, "Dosya yöneticisi yanıt vermedi."},
        {"a paste with no targeted folder", Kind::paste, PickedContext{std::nullopt, {"/x"}},
         "Yapıştırılacak klasör belirtilmedi; hiçbir şey taşınmadı."},
    };
    // A paste with nothing cut ends before the host is asked, and desktop.answer would then find
    // no open question. This cut gives the paste in the last row something to paste, and it has to
    // survive the two cuts that fail before that row.
    Outcome first;
    send(Kind::cut, first);
    desktop.answer(inDocuments);
    for (const auto& c : cases) {
        Outcome outcome;
        send(c.kind, outcome);
        // Each question is answered in its own round, so the oldest open question is always the
        // one just asked.
        desktop.answer(c.answer);
        ASSERT_TRUE(outcome.failure) << c.name;
        EXPECT_EQ(outcome.failure->message, c.message) << c.name;
    }
    EXPECT_TRUE(transfers.calls.empty());
}

TEST_F(CutPasteTest, APasteRightAfterACutWaitsForTheCutsContext) {
    Outcome cut, paste;
    send(Kind::cut, cut, {":1.9", 30});
    send(Kind::paste, paste, {":1.12", 7});
    EXPECT_EQ(desktop.asked, (std::vector<ActionPost>{{":1.9", 30}})) << "one question at a time, in arrival order";
    // Ending the cut asks the paste's question from within this call. FakeDesktop takes a question
    // off its list before answering it, so the next answer goes to the paste.
    desktop.answer(inDocuments);
    EXPECT_EQ(desktop.asked.size(), 2u);
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 1u);
    EXPECT_EQ(transfers.calls[0].sources, inDocuments.selected);
}

// One Kes pasted twice in quick succession: the first paste takes the cut, and the second, which
// comes while the first still moves, is told that nothing is cut instead of moving the same files
// again.
TEST_F(CutPasteTest, ACutIsPastedOnceEvenWhileItsMoveIsStillGoing) {
    Outcome cut, first, second, third;
    send(Kind::cut, cut);
    desktop.answer(inDocuments);
    send(Kind::paste, first);
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 1u);

    // The two questions so far are those of the cut and of the first paste. The count stays at two
    // because the cut was taken when the first move began, not when it ends.
    send(Kind::paste, second);
    EXPECT_EQ(desktop.asked.size(), 2u) << "nothing cut: the host is not asked";
    EXPECT_EQ(second.failure, (ActionError{"Yapıştırılacak bir şey yok: önce öğeleri Kes ile seçin.", {}}));
    EXPECT_EQ(transfers.calls.size(), 1u);

    std::move(transfers.calls[0].done)(TransferEnd{});
    EXPECT_TRUE(first.finished && !first.failure);
    // The successful end of the first move does not give the cut back, so a later paste fails too.
    send(Kind::paste, third);
    EXPECT_TRUE(third.failure);
    EXPECT_EQ(transfers.calls.size(), 1u);
}

// A paste that fails gives its cut back for another try, but never over a cut made meanwhile: the
// next paste moves what was cut last.
TEST_F(CutPasteTest, AFailedPasteDoesNotBringBackACutThatWasReplacedMeanwhile) {
    const PickedContext inPictures{"/home/ayse/Resimler", {"/home/ayse/Resimler/c.png"}};
    Outcome cut, failed, recut, paste;
    send(Kind::cut, cut);
    desktop.answer(inDocuments);
    send(Kind::paste, failed);
    desktop.answer(inDesktop);
    // A new cut is accepted while the move is still under way, and its context is stored before
    // that move fails.
    send(Kind::cut, recut);
    desktop.answer(inPictures);
    std::move(transfers.calls[0].done)(
        TransferEnd{.failure = app::ActionError{"Klasör taşınamadı.", "No space left on device"}});

    send(Kind::paste, paste);
    desktop.answer(inDesktop);
    ASSERT_EQ(transfers.calls.size(), 2u);
    // Only c.png is moved. The two items from Belgeler are neither put in its place nor added to
    // it.
    EXPECT_EQ(transfers.calls[1].sources, inPictures.selected);
}

TEST(TransferPieceTest, CopyToAndMoveToGoToTheChooserWithWhatTheyCarry) {
    FakeTransferActions transfers;
    auto piece = app::makeTransferPiece(transfers);
    Outcome copied, moved, empty, relative;
    // The second name holds a line break, which has to reach TransferActions unchanged and as part
    // of one path.
    const std::vector<std::string> paths{"/home/ayse/a.txt", "/home/ayse/b\nc.png"};
    piece->carryOut({.kind = Kind::copyTo, .path = "/home/ayse", .paths = paths}, {":1.1", 1}, copied.recorder());
    piece->carryOut({.kind = Kind::moveTo, .paths = paths}, {":1.1", 1}, moved.recorder());
    // An empty list and a relative path are both refused before any chooser opens, which is why
    // four actions leave only two calls.
    piece->carryOut({.kind = Kind::moveTo, .paths = std::vector<std::string>{}}, {":1.1", 1}, empty.recorder());
    piece->carryOut({.kind = Kind::copyTo, .paths = std::vector<std::string>{"a.txt"}}, {":1.1", 1},
                    relative.recorder());

    ASSERT_EQ(transfers.calls.size(), 2u);
    EXPECT_TRUE(transfers.calls[0].chooser);
    EXPECT_EQ(transfers.calls[0].operation, TransferOperation::copy);
    EXPECT_EQ(transfers.calls[0].sources, paths);
    EXPECT_EQ(transfers.calls[0].folder, std::optional<std::string>("/home/ayse"));
    EXPECT_EQ(transfers.calls[1].operation, TransferOperation::move);
    // The move carries no path, so the chooser gets no first folder, where the copy above starts
    // in /home/ayse.
    EXPECT_EQ(transfers.calls[1].folder, std::nullopt);
    EXPECT_EQ(empty.failure, (ActionError{"Taşınacak öğe belirtilmedi.", {}}));
    ASSERT_TRUE(relative.failure);

    // Both transfers are open at once, and each end has to reach the outcome of its own action:
    // the copy's failure with its detail, the move's cancel as a plain finish.
    std::move(transfers.calls[0].done)(
        TransferEnd{.failure = app::ActionError{"b.png kopyalanamadı.", "Permission denied"}});
    std::move(transfers.calls[1].done)(TransferEnd{.cancelled = true});
    EXPECT_EQ(copied.failure, (ActionError{"b.png kopyalanamadı.", "Permission denied"}));
    EXPECT_TRUE(moved.finished && !moved.failure);
}

}  // namespace
}  // namespace orv::test
