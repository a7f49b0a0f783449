// cut and paste: the sender's picked context, asked on the bus. A cut remembers its selection; a
// paste moves what was cut into its targeted folder with the copy and move actions' safety (a
// conflict is a question, nothing is lost), and forgets the cut once the move has succeeded.
//
// The actions are taken one at a time, each once the previous one's context has come, so that a cut
// and the paste right after it are decided in the order they arrived, whichever host answers first.
#include <deque>
#include <utility>
#include <variant>

#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/TransferActions.h"

namespace orv::app {

namespace {

class CutPastePiece final : public ActionPiece {
public:
    CutPastePiece(Desktop& desktop, TransferActions& transfers) : desktop_(desktop), transfers_(transfers) {}

    void carryOut(const OrvAction& action, const std::string& sender, Finished finished) override {
        waiting_.push_back({action.kind == OrvAction::Kind::cut, sender, std::move(finished)});
        if (waiting_.size() == 1) askNext();
    }

private:
    struct Waiting {
        bool cut;
        std::string sender;
        Finished finished;
    };

    void askNext() {
        // A paste with nothing cut needs no context: it is refused at once, in its turn.
        while (!waiting_.empty() && !waiting_.front().cut && cut_.empty()) {
            Finished finished = std::move(waiting_.front().finished);
            waiting_.pop_front();
            finished(ActionError{"Yapıştırılacak bir şey yok: önce öğeleri Kes ile seçin.", {}});
        }
        if (waiting_.empty()) return;
        desktop_.askPickedContext(waiting_.front().sender, [this](std::variant<PickedContext, ActionError> answer) {
            Waiting taken = std::move(waiting_.front());
            waiting_.pop_front();
            if (auto* failure = std::get_if<ActionError>(&answer)) taken.finished(std::move(*failure));
            else if (taken.cut) cut(std::get<PickedContext>(answer), std::move(taken.finished));
            else paste(std::get<PickedContext>(answer), std::move(taken.finished));
            askNext();
        });
    }

    void cut(const PickedContext& context, Finished finished) {
        if (context.selected.empty()) return finished(ActionError{"Kesilecek bir öğe seçili değil.", {}});
        cut_ = context.selected;
        finished(std::nullopt);
    }

    void paste(const PickedContext& context, Finished finished) {
        if (!context.targeted) return finished(ActionError{"Yapıştırılacak klasör belirtilmedi; hiçbir şey taşınmadı.", {}});
        // What was cut is kept until the move has succeeded: a failed or cancelled paste can be tried again.
        const std::vector<std::string> moving = cut_;
        transfers_.transfer(TransferOperation::move, moving, *context.targeted,
                            [this, moving, finished = std::move(finished)](const TransferEnd& end) {
                                if (end.failure) return finished(*end.failure);
                                if (!end.cancelled && cut_ == moving) cut_.clear();
                                finished(std::nullopt);
                            });
    }

    Desktop& desktop_;
    TransferActions& transfers_;
    std::deque<Waiting> waiting_;
    std::vector<std::string> cut_;
};

}  // namespace

std::unique_ptr<ActionPiece> makeCutPastePiece(Desktop& desktop, TransferActions& transfers) {
    return std::make_unique<CutPastePiece>(desktop, transfers);
}

}  // namespace orv::app
