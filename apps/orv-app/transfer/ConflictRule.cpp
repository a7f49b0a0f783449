#include "apps/orv-app/transfer/ConflictRule.h"

namespace orv::app {

Placing placing(const TargetFacts& facts, const std::optional<Conflict>& answer) {
    if (facts.there == AtTarget::nothing) return Placing::fresh;
    if (facts.isTheSource) return Placing::refuseItself;
    // Nobody is asked to replace what this very transfer has just put in place: that would lose one
    // of two files the person has.
    if (facts.placedByThisTransfer) return Placing::refuseFolded;
    if (!answer) return Placing::ask;
    switch (answer->choice) {
    case ConflictChoice::skip: return Placing::skip;
    case ConflictChoice::keepBoth: return Placing::keepBoth;
    case ConflictChoice::replace: break;
    }
    const bool folderThere = facts.there == AtTarget::folder;
    if (facts.sourceIsFolder && folderThere) return Placing::merge;
    if (facts.sourceIsFolder || folderThere) return Placing::refuseKinds;
    return Placing::replace;
}

}  // namespace orv::app
