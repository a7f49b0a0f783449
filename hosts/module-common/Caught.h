// What the module does with a failure it caught where nothing thrown may leave: through the file
// manager's frames (its signal emissions, its calls into the module, its main loop's callbacks). It
// includes no GLib, so that a module whose toolkit's headers clash with GLib's (Qt's) can use it where
// it sees only its own.
#pragma once

namespace orv::module_common {

// Call it inside a catch-all handler: logs, once for this failure, what was caught (an exception's own
// words, or that it was no exception) and `failed` (what did not happen: "a menu", "a command"),
// naming the file manager's process, so that a failure the module absorbs is still told. Throws
// nothing.
void logCaught(const char* failed) noexcept;

}  // namespace orv::module_common
