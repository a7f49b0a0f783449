// What receives a decoded action and carries it out: the Dispatcher hands each kind to its piece, in
// the order the actions arrive, holds the application while one is in flight (so that Orv does not
// end under it), and tells every failure. It knows no engine, no bus and no display.
#pragma once

#include <string>

#include "apps/orv-app/shell/ActionPiece.h"

namespace orv::app {

// The application's use count: held once per action in flight, so that an Orv that is to end (see
// Application.h) ends only once nothing is in flight.
class Lifetime {
public:
    virtual ~Lifetime() = default;
    virtual void hold() = 0;
    virtual void release() = 0;
};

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

// On the main thread only. The pieces, the lifetime and the teller outlive it.
class Dispatcher {
public:
    Dispatcher(ActionPieces pieces, Lifetime& lifetime, Teller& teller)
        : pieces_(pieces), lifetime_(lifetime), teller_(teller) {}

    // Starts `action`, which `post` brought, at once, holding the lifetime until it is
    // over, and tells its failure. The debug kinds, which the extension never sends, are refused.
    void carryOut(const OrvAction& action, const ActionPost& post);

private:
    ActionPieces pieces_;
    Lifetime& lifetime_;
    Teller& teller_;
};

}  // namespace orv::app
