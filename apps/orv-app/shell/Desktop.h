// The desktop's side of Orv's actions, other than the person's own windows: the file manager that
// shows a new file, and the host that says what a cut or a paste concerns. An interface, so that the
// pieces are tested without a bus.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "apps/orv-app/shell/ActionPiece.h"
#include "link/PickedContext.h"

namespace orv::app {

// On the main thread only; nothing waits: the answers come on the main thread.
class Desktop {
public:
    using ContextAnswer = std::function<void(std::variant<PickedContext, ActionError>)>;
    // Why the sender of a post is not believed to be a host of Orv's own; nothing when it is.
    using HostVerdict = std::function<void(std::optional<std::string> refusal)>;
    virtual ~Desktop() = default;

    // Asks the file manager to show the file at `path` selected, where one offers that; nothing
    // happens where none does.
    virtual void showItem(const std::string& path) = 0;

    // Whether `post` came from one of Orv's own hosts: a process that runs one of the extension's
    // executables or has one of its modules loaded. Anyone on the bus can send a notification; the
    // context of a cut or a paste is taken from Orv's own hosts only. `verdict` comes once, at once
    // when the post has no sender to look at.
    virtual void verifyHost(const ActionPost& post, HostVerdict verdict) = 0;

    // Asks the host that made `post` for the context its item was picked with. `answer` comes once,
    // with the context, or with why there is none (no answer in time, no such method, a post the host
    // does not know); at once, before this returns, when the sender is not a unique bus name.
    virtual void askPickedContext(const ActionPost& post, ContextAnswer answer) = 0;
};

}  // namespace orv::app
