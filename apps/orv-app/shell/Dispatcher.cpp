/*
 * Picks a piece by the action's kind and brackets its run with a hold and a release; a refused
 * kind is told without either.
 */
#include "apps/orv-app/shell/Dispatcher.h"

namespace orv::app {

void Dispatcher::carryOut(const OrvAction& action, const ActionPost& post) {
    using Kind = OrvAction::Kind;
    ActionPiece* piece = nullptr;
    switch (action.kind) {
    case Kind::newFile:
    case Kind::newFromTemplate: piece = &pieces_.newFiles; break;
    case Kind::terminal: piece = &pieces_.terminal; break;
    case Kind::copyTo:
    case Kind::moveTo: piece = &pieces_.transfers; break;
    case Kind::cut:
    case Kind::paste: piece = &pieces_.cutAndPaste; break;
    case Kind::debugAddress:
    case Kind::debug: break;
    }
    if (piece == nullptr) {
        teller_.tell(action, {"Orv bu eylemi yapmaz: " + std::string(rawValue(action.kind)) + ".", {}});
        return;
    }
    // Held before the piece starts, because a piece may finish before its carryOut returns, as
    // when a path is missing.
    lifetime_.hold();
    // The action is copied: the piece may finish after the caller's record is gone.
    piece->carryOut(action, post, [this, action](std::optional<ActionError> failure) {
        // Told before the release, while the application is still held.
        if (failure) teller_.tell(action, *failure);
        lifetime_.release();
    });
}

}  // namespace orv::app
