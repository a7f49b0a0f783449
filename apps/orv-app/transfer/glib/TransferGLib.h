// The copy engine as Orv for Linux's main loop reaches it: its cancel made of a GCancellable, the
// journal's folder among the person's XDG folders, and the journal read at a start on a GTask's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

// The engine's cancel as `cancellable` tells it (null: never); the GCancellable is kept alive by
// whoever runs the transfer.
Cancelled cancelledBy(GCancellable* cancellable);

// The folder below the person's state folder that Orv keeps its journal in: $XDG_STATE_HOME/orv/transfers.
std::string defaultJournalFolder();

// removeAbandoned on a GTask's thread, so that an Orv that starts does not wait for the disk (nor for
// a mount that hangs): `found` runs on the calling thread's main context once it is done, unless
// `cancellable` was cancelled first. The journal is kept alive until then.
void removeAbandonedMeanwhile(std::shared_ptr<TemporariesJournal> journal, GCancellable* cancellable,
                              std::function<void(std::vector<InterruptedMove>)> found);

}  // namespace orv::app
