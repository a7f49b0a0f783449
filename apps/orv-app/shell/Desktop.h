// The desktop's side of Orv's actions, other than the person's own windows: the file manager that
// shows a new file, and the host that says what a cut or a paste concerns. An interface, so that the
// pieces are tested without a bus.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "apps/orv-app/shell/ActionPiece.h"
#include "link/PickedContext.h"

namespace orv::app {

// On the main thread only; nothing waits: the answers come on the main thread.
class Desktop {
public:
    using ContextAnswer = std::function<void(std::variant<PickedContext, ActionError>)>;
    virtual ~Desktop() = default;

    // Asks the file manager to show the file at `path` selected, where one offers that; nothing
    // happens where none does.
    virtual void showItem(const std::string& path) = 0;

    // Asks the host that made `post` for the context its item was picked with. `answer` comes once,
    // with the context, or with why there is none (no answer in time, no such method, a post the host
    // does not know); at once, before this returns, when the sender is not a unique bus name.
    virtual void askPickedContext(const ActionPost& post, ContextAnswer answer) = 0;
};

}  // namespace orv::app
