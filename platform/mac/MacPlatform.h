// The platform the Finder gives the extension: every component of platform/Platform.h made of the
// Foundation, AppKit, Finder Sync and libdispatch calls the host provides.
#pragma once

#import <Foundation/Foundation.h>

#include <memory>

#include "platform/Platform.h"

namespace orv::mac {

// A workspace on NSWorkspace's shared workspace, whose subscriptions live as long as it does. Each
// one is an observer object of its own that the workspace's notification centre holds weakly and
// calls on the main thread; it calls the core's selector while the core's observer lives. Nothing
// is ever unsubscribed: destroying the workspace ends every subscription it made. Its owner keeps
// it for as long as the core it is handed to.
std::unique_ptr<Workspace> notificationCenterWorkspace();

// The process's components with `workspace` as the workspace. The others are one set for the whole
// process, never destroyed: a launch's completion and the delayed post it schedules keep using them
// after the extension object that started the launch is gone. They hold no state of their own; each
// call goes to the Cocoa object it names.
Platform processPlatform(Workspace& workspace);

}  // namespace orv::mac
