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

#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/windows/TransferJob.h"

namespace orv::app {

// The application's TransferActions. Every call holds `application` until its `done` has been called.
std::unique_ptr<TransferActions> makeWindowTransferActions(GApplication* application);

// On the main thread only, as the interface says.
class WindowTransferActions final : public TransferActions {
public:
    // `run` carries out each request on the worker thread (runTransfer; the window tests hold it up).
    WindowTransferActions(GApplication* application, TransferRunner run);
    // Closes the windows, cancels the work in flight and waits for its workers; the `done` of the
    // calls that were not over then is not called.
    ~WindowTransferActions() override;

    void chooseAndTransfer(TransferOperation operation, std::vector<std::string> sources,
                           std::optional<std::string> chooserFolder, Done done) override;
    void transfer(TransferOperation operation, std::vector<std::string> sources, std::string destinationFolder,
                  Done done) override;

private:
    struct Call;
    Call& begin(Done done);
    bool canShowWindows();
    void start(Call& call, TransferRequest request);
    void end(Call& call, const TransferEnd& end);
    void endLater(Call& call, TransferEnd end);

    GApplication* application_;
    TransferRunner run_;
    std::optional<bool> display_;  // known once GTK was asked for one
    std::list<std::unique_ptr<Call>> calls_;
};

}  // namespace orv::app
