// The platform the Finder gives the extension: every component of platform/Platform.h made of the
// Foundation, AppKit, Finder Sync and libdispatch calls the host provides.
#pragma once

#include "platform/Platform.h"

namespace orv::mac {

// One set of components for the whole process, never destroyed: a launch's completion and the
// delayed post it schedules keep using them after the extension object that started the launch is
// gone. The components hold no state of their own; each call goes to the Cocoa object it names.
Platform processPlatform();

}  // namespace orv::mac
