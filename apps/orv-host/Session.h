// orv-host's interactive session: a person moves between folders, selects items, opens each menu and
// picks its entries by number, as in the file manager; effects show as they happen.
#pragma once

#include "apps/orv-host/Effects.h"
#include "apps/orv-host/StandInHost.h"
#include "extension/FinderSync.h"
#include "link/gdbus/PickedContextService.h"
#include "platform/linux/LinuxPlatform.h"

namespace orv::host {

// What a run of orv-host is made of, assembled once in main.
struct HostContext {
    linux_platform::LinuxPlatform& linuxPlatform;
    StandInHost& host;
    EffectPrinter& printer;
    const Platform& platform;
    FinderSync& finderSync;
    link_gdbus::PickedContextService& pickedContext;
};

// Runs GLib's main context until no post waits on the main queue.
void waitForPendingWork(linux_platform::LinuxPlatform& linuxPlatform);

// Reads commands from the terminal on standard input until "quit" or end of input; returns the exit
// status.
int runSession(HostContext& context);

}  // namespace orv::host
