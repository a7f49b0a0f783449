// What the main application asks the host about a cut or a paste. The `cut` and `paste` actions carry
// their kind alone, so the main application asks the host that posted the notification what they
// concern, naming the one notification it received: on the bus, a signal is named by its sender's
// unique name and its serial among the messages of the sender's connection. The host keeps the
// targeted folder and the selection that each cut or paste was picked with, under the serial of the
// post that carried it; the serial is known only once the post is made, a second after a launch.
// docs/protocol.md describes the method for hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileURL.h"

namespace orv {

// On the host's own connection to the session bus, the one its posts leave from:
//   object /app/orv/mac/Host, interface app.orv.mac.Host,
//   method PickedContext(u serial) -> (b hasTargeted, s targeted, as selected)
// answered only to the main application the host launches (a process that runs its executable),
// from what the host already holds.
inline constexpr const char* hostObjectPath = "/app/orv/mac/Host";
inline constexpr const char* hostInterface = "app.orv.mac.Host";
inline constexpr const char* pickedContextMethod = "PickedContext";
inline constexpr const char* pickedContextArgumentType = "(u)";
inline constexpr const char* pickedContextReplyType = "(bsas)";
// The host's errors: no context is kept for that serial (none was posted under it, it was asked for
// already, or it is long gone), or a picked path is not UTF-8 text, as a D-Bus string must be.
inline constexpr const char* unknownPostError = "app.orv.mac.Host.Error.UnknownPost";
inline constexpr const char* notTextError = "app.orv.mac.Host.Error.NotText";
// How long the main application waits for the answer before it tells the person that the host does
// not answer.
inline constexpr int pickedContextTimeoutMilliseconds = 3000;

// The notification that brought an action: the unique bus name of the connection that posted it and
// the signal's serial on that connection, which together name that one notification.
struct ActionPost {
    std::string sender;
    std::uint32_t serial = 0;

    friend bool operator==(const ActionPost&, const ActionPost&) = default;
};

// The targeted folder and the selection of a picked item, as absolute paths, in the host's order.
struct PickedContext {
    std::optional<std::string> targeted;
    std::vector<std::string> selected;

    friend bool operator==(const PickedContext&, const PickedContext&) = default;
};

// The contexts a host keeps for the main application's questions, each under its post's serial,
// until it has been taken once. It keeps the last `capacity` posts: the main application asks as soon
// as it has a notification, so an older one is not asked for any more.
class PickedContexts {
public:
    static constexpr std::size_t capacity = 64;

    // The paths of `targeted` and `selected`, kept under `serial`.
    void keep(std::uint32_t serial, const std::optional<FileURL>& targeted, const std::vector<FileURL>& selected);
    // The context posted under `serial`, which is forgotten then: each post is answered once.
    std::optional<PickedContext> take(std::uint32_t serial);

private:
    std::deque<std::pair<std::uint32_t, PickedContext>> kept_;  // the oldest first
};

}  // namespace orv
