// What copy and move on the Mac (Transfers.h) run on, made of GCD and AppKit: a serial queue of its
// own for each transfer, the main queue, NSOpenPanel for the folder, and a window of its own for each
// transfer with a progress bar and "İptal", its conflict questions as alerts on it.
#pragma once

#include <memory>

#include "apps/orv-mac/Transfers.h"

namespace orv::mac_app {

std::unique_ptr<Queues> dispatchQueues();

std::unique_ptr<TransferWindows> appKitTransferWindows();

}  // namespace orv::mac_app
