// The copy and move actions of Orv for Linux with their windows: GTK 4's native folder chooser, then
// the engine on a worker thread with a progress window and conflict dialogs (see TransferJob.h).
//
// GTK is initialised on the first call, not before: Orv runs without a display too, and then every
// call ends with a clear message and no work. A paste without a display is refused as well, though
// it needs no chooser: its questions need a window, and Orv does not answer them for the person.
#pragma once

#include <list>
#include <memory>
#include <optional>

#include <gio/gio.h>

#include "apps/orv-app/MainLoopPost.h"
#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/windows/TransferJob.h"

namespace orv::app {

class TemporariesJournal;

// The application's TransferActions, on the engine of apps/orv-app/transfer, each transfer's
// temporaries and each move noted in `journal`. Whoever calls holds the application until the call's
// `done` (the Dispatcher, for every action).
std::unique_ptr<TransferActions> makeWindowTransferActions(std::shared_ptr<TemporariesJournal> journal);

// On the main thread only, as the interface says.
class WindowTransferActions final : public TransferActions {
public:
    // `run` carries out each request on the worker thread (runTransfer; the window tests hold it up).
    explicit WindowTransferActions(TransferRunner run);
    // Closes the windows and cancels the work in flight, whose workers end by themselves (it waits for
    // none); the `done` of the calls that were not over then is not called.
    ~WindowTransferActions() override;

    void chooseAndTransfer(TransferOperation operation, std::vector<std::string> sources,
                           std::optional<std::string> chooserFolder, Done done) override;
    void transfer(TransferOperation operation, std::vector<std::string> sources, std::string destinationFolder,
                  Done done) override;

private:
    struct Call;
    Call& begin(Done done);
    void start(Call& call, TransferRequest request);
    void end(Call& call, const TransferEnd& end);
    void endLater(Call& call, TransferEnd end);

    TransferRunner run_;
    MainLoopPost mainLoop_;  // for the ends told later; none is told once this is gone
    std::list<std::unique_ptr<Call>> calls_;
};

}  // namespace orv::app
