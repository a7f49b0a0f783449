// The platform the Finder gives the extension: every component of platform/Platform.h made of the
// Foundation, AppKit, Finder Sync and libdispatch calls the host provides.
#pragma once

#import <Foundation/Foundation.h>

#include <memory>

#include "platform/Platform.h"

namespace orv::mac {

// The workspace as one principal object sees it: a volume subscription names that object as the
// observer and its `updateDirectories` as the selector, which is the refresh the core subscribes.
// The notification centre holds the object weakly. The object owns this workspace and hands it to
// its core, which uses it only while the object lives.
std::unique_ptr<Workspace> principalObjectWorkspace(id principalObject);

// The process's components with `workspace` as the workspace. The others are one set for the whole
// process, never destroyed: a launch's completion and the delayed post it schedules keep using them
// after the extension object that started the launch is gone. They hold no state of their own; each
// call goes to the Cocoa object it names.
Platform processPlatform(Workspace& workspace);

}  // namespace orv::mac
