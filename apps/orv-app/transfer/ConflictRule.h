// What becomes of one item whose name may be taken at its destination: the one rule behind every
// question, every answer and every refusal of the engine, with no disk in it. The engine looks at
// the target, asks the rule, asks the person when the rule says so, and asks the rule again with
// the answer; a name taken again later (before a rename) goes through the same steps.
#pragma once

#include <optional>

#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

// What stands at the target's name.
enum class AtTarget { nothing, file, folder };

struct TargetFacts {
    bool sourceIsFolder = false;
    AtTarget there = AtTarget::nothing;
    bool isTheSource = false;  // what is there is the source itself, under this or another name
    // What is there was put there by this same transfer: the target's file system takes the name
    // for one it already holds ("README" for "Readme" where case does not count).
    bool placedByThisTransfer = false;
};

enum class Placing {
    fresh,         // the name is free: the item goes there
    ask,           // the person decides, then the rule again with the answer
    replace,       // the new file takes the name; the old one goes only once the new one is whole
    merge,         // a folder into the folder there, each of its children by this same rule
    skip,          // the person leaves it out
    keepBoth,      // the item goes to the next free name
    refuseItself,  // onto itself
    refuseKinds,   // a file for a folder or a folder for a file: never, the folder may be full
    refuseFolded,  // this transfer's own item is there: the file system folds the two names into one
};

// `answer` is the person's (given now, or to all earlier in the same transfer), if there is one.
Placing placing(const TargetFacts& facts, const std::optional<Conflict>& answer);

}  // namespace orv::app
