// cut and paste: the context each was picked with, asked of the host that posted it, for that one
// post. A cut remembers its selection; a paste moves what was cut into its targeted folder with the
// copy and move actions' safety (a conflict is a question, nothing is lost). A cut is pasted once:
// the paste takes it, so a second paste, even one that comes while the first still moves, finds
// nothing cut.
//
// Only a host of Orv's own is asked (Desktop::verifyHost): a cut or a paste that anyone else sent is
// refused, and nothing is done for it, not even told to the person, who did not pick it.
//
// The actions are taken one at a time, each once the previous one's context has come, so that a cut
// and the paste right after it are decided in the order they arrived, whichever host answers first.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <utility>
#include <variant>

#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/TransferActions.h"

namespace orv::app {

namespace {

std::vector<std::string> notDone(const std::vector<std::string>& sources, const TransferEnd& end) {
    std::vector<std::string> left;
    std::ranges::remove_copy_if(sources, std::back_inserter(left), [&](const std::string& source) {
        return std::ranges::find(end.done, source) != end.done.end();
    });
    return left;
}

class CutPastePiece final : public ActionPiece {
public:
    CutPastePiece(Desktop& desktop, TransferActions& transfers, HostRefused refused)
        : desktop_(desktop), transfers_(transfers), refused_(std::move(refused)) {}

    void carryOut(const OrvAction& action, const ActionPost& post, Finished finished) override {
        waiting_.push_back({action.kind == OrvAction::Kind::cut, post, std::move(finished)});
        if (waiting_.size() == 1) askNext();
    }

private:
    struct Waiting {
        bool cut;
        ActionPost post;
        Finished finished;
    };

    void askNext() {
        if (waiting_.empty()) return;
        desktop_.verifyHost(waiting_.front().post, [this](std::optional<std::string> refusal) {
            if (refusal) {
                Waiting taken = std::move(waiting_.front());
                waiting_.pop_front();
                refused_(taken.cut ? OrvAction::Kind::cut : OrvAction::Kind::paste, taken.post, *refusal);
                std::move(taken.finished)(std::nullopt);
                return askNext();
            }
            // A paste with nothing cut needs no context: it is refused at once, in its turn.
            if (!waiting_.front().cut && cut_.empty()) {
                Finished finished = std::move(waiting_.front().finished);
                waiting_.pop_front();
                std::move(finished)(ActionError{"Yapıştırılacak bir şey yok: önce öğeleri Kes ile seçin.", {}});
                return askNext();
            }
            askContext();
        });
    }

    void askContext() {
        desktop_.askPickedContext(waiting_.front().post, [this](std::variant<PickedContext, ActionError> answer) {
            Waiting taken = std::move(waiting_.front());
            waiting_.pop_front();
            if (auto* failure = std::get_if<ActionError>(&answer)) std::move(taken.finished)(std::move(*failure));
            else if (taken.cut) cut(std::get<PickedContext>(answer), std::move(taken.finished));
            else paste(std::get<PickedContext>(answer), std::move(taken.finished));
            askNext();
        });
    }

    void cut(const PickedContext& context, Finished finished) {
        if (context.selected.empty()) return std::move(finished)(ActionError{"Kesilecek bir öğe seçili değil.", {}});
        cut_ = context.selected;
        ++cuts_;
        std::move(finished)(std::nullopt);
    }

    void paste(const PickedContext& context, Finished finished) {
        if (!context.targeted)
            return std::move(finished)(ActionError{"Yapıştırılacak klasör belirtilmedi; hiçbir şey taşınmadı.", {}});
        // The paste takes the cut. A move that fails or is cancelled gives back what it did not move, so
        // that the paste can be tried again for the rest, unless something else has been cut since.
        std::vector<std::string> moving = std::exchange(cut_, {});
        const std::uint64_t cutBefore = cuts_;
        transfers_.transfer(TransferOperation::move, moving, *context.targeted,
                            [this, moving, cutBefore, finished = std::move(finished)](const TransferEnd& end) mutable {
                                if ((end.failure || end.cancelled) && cuts_ == cutBefore) cut_ = notDone(moving, end);
                                if (end.failure) return std::move(finished)(*end.failure);
                                std::move(finished)(std::nullopt);
                            });
    }

    Desktop& desktop_;
    TransferActions& transfers_;
    HostRefused refused_;
    std::deque<Waiting> waiting_;
    std::vector<std::string> cut_;
    std::uint64_t cuts_ = 0;  // the cuts made so far
};

}  // namespace

std::unique_ptr<ActionPiece> makeCutPastePiece(Desktop& desktop, TransferActions& transfers, HostRefused refused) {
    return std::make_unique<CutPastePiece>(desktop, transfers, std::move(refused));
}

}  // namespace orv::app
