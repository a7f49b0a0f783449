// The bare signal the delivery benchmark compares against: the action notification's shape (one
// broadcast signal, arguments (s name, s object)) on a path and interface of its own, so that the
// main application's stand-in never sees it and the floor's receiver sees nothing else.
#pragma once

namespace orv::bench {

inline constexpr const char* floorSignalPath = "/app/orv/bench/Floor";
inline constexpr const char* floorSignalInterface = "app.orv.bench.Floor";
inline constexpr const char* floorSignalMember = "Posted";
// The first argument, matched by the receiver as the main application matches the action's name;
// the same length as that name, so the two signals are of one size.
inline constexpr const char* floorSignalName = "app.orv.mac.action";
// The floor receiver's first line once the bus routes the signal to it.
inline constexpr const char* floorReceiverReady = "ready";

}  // namespace orv::bench
