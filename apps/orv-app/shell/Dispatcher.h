// What receives a decoded action and carries it out: the Dispatcher hands each kind to its piece, in
// the order the actions arrive, and tells every failure. It knows no engine, no bus and no display.
#pragma once

#include <string>

#include "apps/orv-app/shell/ActionPiece.h"

namespace orv::app {

// What tells the person, and the log, that an action failed. On the main thread.
class Teller {
public:
    virtual ~Teller() = default;
    virtual void tell(const OrvAction& action, const ActionError& failure) = 0;
};

// The piece for each kind.
struct ActionPieces {
    ActionPiece& newFiles;     // newFile, newFromTemplate
    ActionPiece& terminal;     // terminal
    ActionPiece& transfers;    // copyTo, moveTo
    ActionPiece& cutAndPaste;  // cut, paste
};

// On the main thread only. The pieces and the teller outlive it.
class Dispatcher {
public:
    Dispatcher(ActionPieces pieces, Teller& teller) : pieces_(pieces), teller_(teller) {}

    // Starts `action`, which `post` brought, at once, and tells its failure once it is over. The debug kinds, which the extension never sends, are refused.
    void carryOut(const OrvAction& action, const ActionPost& post);

private:
    ActionPieces pieces_;
    Teller& teller_;
};

}  // namespace orv::app
