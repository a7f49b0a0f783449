// The copy and move actions as the person meets them: the folder chooser, then the work with its
// progress window and conflict dialog. The application hands them over and goes on; the windows
// (apps/orv-app/windows on Linux, apps/orv-mac on the Mac) carry them out with the engine of
// apps/orv-app/transfer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/orv-app/transfer/Transfer.h"
#include "platform/OnceCallback.h"

namespace orv::app {

// How a copy or move ended: nothing to tell when every source is done, but a notice (`failure` with
// its `notice` set) of what the target could not keep; otherwise what the person is told (`message`,
// Turkish, what was done and what was not, naming a file) and the system's words for the log
// (`detail`). A cancel in the chooser is not a failure: it ends with `cancelled` set and
// nothing else.
struct TransferEnd {
    bool cancelled = false;
    std::optional<ActionError> failure;
    // The sources that arrived whole (for a move: no longer at their place), in the request's order.
    std::vector<std::string> done;
};

// How the engine's result is told: nothing when every source is done (or left out by the person's
// own answers), but for a notice of what the target could not keep; otherwise `summary` (which names
// the files not done, or that their whole list is in the file `wholeListIn`, the action log) and, for
// the log, every failure with the system's words for it. A cancel in the middle is told too, with
// what was done before it.
TransferEnd transferEnd(const TransferResult& result, TransferOperation operation, const std::string& wholeListIn);

// On the main thread only. Each call returns at once; `done` is called on the main thread when the
// work and its windows are over.
class TransferActions {
public:
    using Done = OnceCallback<void(const TransferEnd&)>;
    virtual ~TransferActions() = default;

    // `copyTo` and `moveTo`: asks for the destination folder, the chooser starting in `chooserFolder`
    // when there is one, then copies or moves `sources` there.
    virtual void chooseAndTransfer(TransferOperation operation, std::vector<std::string> sources,
                                   std::optional<std::string> chooserFolder, Done done) = 0;

    // `paste` of what was cut: moves `sources` into `destinationFolder`, with no chooser.
    virtual void transfer(TransferOperation operation, std::vector<std::string> sources, std::string destinationFolder,
                          Done done) = 0;
};

}  // namespace orv::app
