// What carries out one kind of action in Orv for Linux (or a few kinds that share what they know, as
// cut and paste do), and how it tells that it failed (ActionError, as every engine reports it). The pieces are made in
// Pieces.h; the Dispatcher hands each action to its piece.
#pragma once

#include <optional>
#include <string>

#include "apps/orv-app/ActionError.h"
#include "link/OrvAction.h"
#include "link/PickedContext.h"
#include "platform/OnceCallback.h"

namespace orv::app {

class ActionPiece {
public:
    // With nothing when the action was carried out (or the person cancelled it), else why not.
    using Finished = OnceCallback<void(std::optional<ActionError>)>;
    virtual ~ActionPiece() = default;

    // On the main thread, in the order the actions arrive; returns at once, long work going on
    // elsewhere. `finished` is called on the main thread, once the action is over (for
    // a copy: when its work and windows are), unless the piece is destroyed first. `post` is the
    // notification that brought the action.
    virtual void carryOut(const OrvAction& action, const ActionPost& post, Finished finished) = 0;
};

}  // namespace orv::app
