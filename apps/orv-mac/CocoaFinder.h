// The Finder asked with Orv's fixed script (Finder.h) through NSAppleScript.
#pragma once

#include <memory>

#include "apps/orv-mac/Finder.h"

namespace orv::mac_app {

std::unique_ptr<FinderScript> appleScriptFinder();

}  // namespace orv::mac_app
