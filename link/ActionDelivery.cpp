// Delivery of an action to the main application: posted at once when it runs, otherwise after
// launching it in the background. The launch's completion may come on any thread, so it holds only
// the text and the two platform components it needs, never the caller's record.
#include "link/ActionDelivery.h"

#include <system_error>
#include <utility>

namespace orv {

const std::string& actionNotificationName() {
    // Initialised once, by whichever thread gets here first; a second first use waits for it.
    static const std::string name{"app.orv.mac.action"};
    return name;
}

void postAction(DistributedNotificationCenter& notifications, const std::string& text) {
    notifications.postNotification(actionNotificationName(), text);
}

void sendAction(const Platform& platform, const OrvAction& action) {
    auto text = jsonText(action);
    if (!text) return;

    if (platform.workspace.runningApplicationCount(mainAppBundleIdentifier) > 0) {
        postAction(platform.notifications, *text);
        return;
    }

    // Not checked: whatever lies there, the launch's completion still schedules the post.
    FileURL mainApplication = platform.bundle.mainBundleURL();
    for (int level = 0; level < levelsAboveExtensionBundle; ++level)
        mainApplication = mainApplication.deletingLastPathComponent();

    MainQueue& mainQueue = platform.mainQueue;
    DistributedNotificationCenter& notifications = platform.notifications;
    platform.workspace.openApplication(
        mainApplication, OpenConfiguration{.activates = false},
        [&mainQueue, &notifications, text = std::move(*text)](std::error_code) mutable {
            mainQueue.dispatchAfter(mainQueue.now() + launchPostDelay,
                                    [&notifications, text = std::move(text)] { postAction(notifications, text); });
        });
}

}  // namespace orv
