// Calling the live observers of a workspace notification, and forgetting the ones that are gone.
#include "platform/WorkspaceObservers.h"

#include <utility>

namespace orv {

void WorkspaceObservers::add(std::weak_ptr<const void> observer, std::function<void()> selector,
                             WorkspaceNotification name) {
    observers_.push_back({std::move(observer), std::move(selector), name});
}

void WorkspaceObservers::post(WorkspaceNotification name) {
    std::erase_if(observers_, [](const Observer& o) { return o.observer.expired(); });
    // Copied first: a selector may subscribe again while it is called.
    const auto observers = observers_;
    for (const auto& o : observers) {
        if (o.name != name) continue;
        if (auto alive = o.observer.lock()) o.selector();
    }
}

}  // namespace orv
