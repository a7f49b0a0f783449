// The observers of the workspace notifications, held weakly, for a workspace that notifies them
// itself (the in-memory fake's, the Linux one) rather than through a notification centre of the
// system's.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Workspace.h"

namespace orv {

// Add and post on one thread, the main thread.
class WorkspaceObservers {
public:
    void add(std::weak_ptr<const void> observer, std::function<void()> selector, WorkspaceNotification name);

    // Calls the selector of every observer of `name` that is still alive, in the order they were
    // added. One that is gone is dropped and never called. A selector may add observers: they hear
    // the next post, not this one.
    void post(WorkspaceNotification name);

private:
    struct Observer {
        std::weak_ptr<const void> observer;
        std::function<void()> selector;
        WorkspaceNotification name;
    };

    std::vector<Observer> observers_;
};

}  // namespace orv
