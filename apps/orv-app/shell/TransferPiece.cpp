// copyTo and moveTo: handed to TransferActions, which asks for the folder and does the work with its
// windows; the piece only checks what the action carries and turns the end into a ActionError.
#include <utility>

#include <glib.h>

#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/TransferActions.h"

namespace orv::app {

namespace {

class TransferPiece final : public ActionPiece {
public:
    explicit TransferPiece(TransferActions& transfers) : transfers_(transfers) {}

    void carryOut(const OrvAction& action, const ActionPost&, Finished finished) override {
        const bool copy = action.kind == OrvAction::Kind::copyTo;
        if (!action.paths || action.paths->empty())
            return finished(ActionError{copy ? "Kopyalanacak öğe belirtilmedi." : "Taşınacak öğe belirtilmedi.", {}});
        for (const auto& path : *action.paths)
            if (!g_path_is_absolute(path.c_str()))
                return finished(ActionError{"\"" + path + "\" tam bir yol değil; hiçbir şey " +
                                            (copy ? "kopyalanmadı." : "taşınmadı."),
                                        {}});
        transfers_.chooseAndTransfer(copy ? TransferOperation::copy : TransferOperation::move, *action.paths,
                                     action.path, [finished = std::move(finished)](const TransferEnd& end) {
                                         if (end.failure) return finished(*end.failure);
                                         finished(std::nullopt);
                                     });
    }

private:
    TransferActions& transfers_;
};

}  // namespace

std::unique_ptr<ActionPiece> makeTransferPiece(TransferActions& transfers) {
    return std::make_unique<TransferPiece>(transfers);
}

}  // namespace orv::app
