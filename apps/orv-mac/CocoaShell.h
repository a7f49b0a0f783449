// What the shell of Orv for the Mac (MacShell.h) calls, made of Cocoa: the workspace that opens a
// terminal and shows a new file in the Finder, a dispatch queue for the file work, and the user
// notification centre that tells the person.
#pragma once

#include <memory>

#include "apps/orv-mac/MacShell.h"

namespace orv::mac_app {

// Reads the person's terminal from NSUserDefaults (Orv's own domain, app.orv.mac) at each opening,
// and opens the folder with NSWorkspace, its end handed back to the main queue.
std::unique_ptr<TerminalOpener> workspaceTerminalOpener();

// The file work on a serial dispatch queue of its own, each end handed back to the main queue; a new
// item shown with NSWorkspace's activateFileViewerSelectingURLs:.
std::unique_ptr<FileWork> queuedFileWork();

// Each notification a request of its own to UNUserNotificationCenter, shown also while Orv is active.
std::unique_ptr<Notifier> userNotifier();

}  // namespace orv::mac_app
