// The shared workspace: volume notifications, running applications and launching an application.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/FileURL.h"

namespace orv {

enum class WorkspaceNotification { didMount, didUnmount };

struct OpenConfiguration {
    bool activates = true;
};

class Workspace {
public:
    // Called exactly once when a launch has succeeded or failed, on a thread of the platform's
    // choosing. The error is empty when the launch succeeded.
    using LaunchCompletion = std::function<void(std::error_code)>;

    virtual ~Workspace() = default;

    // Calls `selector` after every notification of `name`, on the main queue. The centre holds the
    // observer weakly: once it is destroyed nothing reaches it, and it never has to unsubscribe.
    virtual void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                             WorkspaceNotification name) = 0;

    // How many instances of the application with this bundle identifier are running.
    virtual std::size_t runningApplicationCount(std::string_view bundleIdentifier) const = 0;

    // Starts launching the application bundle at `url` and returns at once.
    virtual void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) = 0;
};

}  // namespace orv
