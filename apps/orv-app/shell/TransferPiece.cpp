// copyTo and moveTo: handed to TransferActions, which asks for the folder and does the work with its
// windows; the piece only checks what the action carries and turns the end into a ActionError. It
// also tells the moves that an earlier Orv did not see to their end.
#include <utility>

#include "apps/orv-app/shell/Dispatcher.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/Messages.h"

namespace orv::app {

namespace {

class TransferPiece final : public ActionPiece {
public:
    explicit TransferPiece(TransferActions& transfers) : transfers_(transfers) {}

    void carryOut(const OrvAction& action, const ActionPost&, Finished finished) override {
        const bool copy = action.kind == OrvAction::Kind::copyTo;
        if (!action.paths || action.paths->empty())
            return std::move(finished)(
                ActionError{copy ? "Kopyalanacak öğe belirtilmedi." : "Taşınacak öğe belirtilmedi.", {}});
        for (const auto& path : *action.paths)
            if (!path.starts_with('/'))
                return std::move(finished)(ActionError{
                    "\"" + path + "\" tam bir yol değil; hiçbir şey " + (copy ? "kopyalanmadı." : "taşınmadı."), {}});
        transfers_.chooseAndTransfer(copy ? TransferOperation::copy : TransferOperation::move, *action.paths,
                                     action.path, [finished = std::move(finished)](const TransferEnd& end) mutable {
                                         if (end.failure) return std::move(finished)(*end.failure);
                                         std::move(finished)(std::nullopt);
                                     });
    }

private:
    TransferActions& transfers_;
};

}  // namespace

void tellInterruptedMove(Teller& teller, const InterruptedMove& move) {
    std::vector<std::string> names;
    std::string detail = "a move into " + move.destinationFolder + " was cut short; still at the source:";
    for (const auto& remaining : move.remaining) {
        detail += " " + remaining.source + " (" + std::to_string(remaining.items) + " items)";
        names.push_back(shown(remaining.source));
        if (remaining.items > 1) names.back() += " (içindekilerle " + std::to_string(remaining.items) + " öğe)";
    }
    const std::string message =
        shown(move.destinationFolder) + " klasörüne taşıma yarıda kaldı: Orv taşırken kapandı. " +
        "Kaynakta kalanlar: " + someOf(names) + ". Hedefe varan kopyalar eksiksiz; kalanlar yerinde duruyor.";
    teller.tell({.kind = OrvAction::Kind::moveTo, .path = move.destinationFolder, .paths = move.sources},
                {message, detail});
}

std::unique_ptr<ActionPiece> makeTransferPiece(TransferActions& transfers) {
    return std::make_unique<TransferPiece>(transfers);
}

}  // namespace orv::app
