// What Orv asks the host that sent an action: the context of the item the person just picked. The
// `cut` and `paste` actions carry their kind alone, so Orv asks the sender of the notification (the
// unique bus name that emitted it) for the folder and the selection they concern, as a main
// application on the Mac asks the Finder. docs/protocol.md describes the method for hosts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv::app {

// On the host's own connection to the session bus:
//   object /app/orv/mac/Host, interface app.orv.mac.Host,
//   method PickedContext() -> (b hasTargeted, s targeted, as selected)
// read-only, answered from what the host already holds.
inline constexpr const char* hostObjectPath = "/app/orv/mac/Host";
inline constexpr const char* hostInterface = "app.orv.mac.Host";
inline constexpr const char* pickedContextMethod = "PickedContext";
inline constexpr const char* pickedContextReplyType = "(bsas)";
// How long Orv waits for the answer before it tells the person that the host does not answer.
inline constexpr int pickedContextTimeoutMilliseconds = 3000;

// The targeted folder and the selection of the item picked last, as absolute paths, in the host's
// order; no targeted folder and nothing selected before anything was picked.
struct PickedContext {
    std::optional<std::string> targeted;
    std::vector<std::string> selected;

    friend bool operator==(const PickedContext&, const PickedContext&) = default;
};

}  // namespace orv::app
