// Delivery of an action to the main application: posted at once when it runs, otherwise after
// launching it in the background. The launch's completion may come on any thread, so it holds only
// what the delayed post needs, never the caller's record.
#include "link/ActionDelivery.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace orv {

namespace {

// Posts `text` and tells `posted` the post's serial.
void deliver(DistributedNotificationCenter& notifications, const std::string& text, const ActionPosted& posted) {
    const auto serial = postAction(notifications, text);
    if (serial && posted) posted(*serial);
}

// The posts of one process that wait for a launch, with those sent after them, in the order they
// were sent. A post goes out only when every post sent before it has gone: otherwise an action sent
// once the main application runs would overtake one that still waits for its launch ("Kes", then a
// quick "Yapıştır", would paste before the cut). Only the main thread touches it; the launches'
// completions and the delayed posts keep it alive, and it goes with the last of them.
class WaitingPosts {
public:
    explicit WaitingPosts(DistributedNotificationCenter& notifications) : notifications_(notifications) {}

    bool isEmpty() const { return posts_.empty(); }

    // Adds a post that may go as soon as those before it have; returns its number.
    std::uint64_t add(std::string text, ActionPosted posted, bool due) {
        posts_.push_back({nextNumber_, std::move(text), std::move(posted), due});
        return nextNumber_++;
    }

    // The post numbered `number` may go now; it goes with every post behind it that may too.
    void due(std::uint64_t number) {
        for (auto& post : posts_)
            if (post.number == number) post.due = true;
        while (!posts_.empty() && posts_.front().due) {
            const Post post = std::move(posts_.front());
            posts_.pop_front();
            deliver(notifications_, post.text, post.posted);
        }
    }

private:
    struct Post {
        std::uint64_t number;
        std::string text;
        ActionPosted posted;
        bool due;
    };

    DistributedNotificationCenter& notifications_;
    std::deque<Post> posts_;
    std::uint64_t nextNumber_ = 0;
};

// The waiting posts of each platform's main queue. On the main thread only.
std::shared_ptr<WaitingPosts> waitingPosts(const Platform& platform, bool make) {
    static std::map<const MainQueue*, std::weak_ptr<WaitingPosts>> byQueue;
    std::erase_if(byQueue, [](const auto& entry) { return entry.second.expired(); });
    auto& entry = byQueue[&platform.mainQueue];
    auto posts = entry.lock();
    if (!posts && make) entry = posts = std::make_shared<WaitingPosts>(platform.notifications);
    return posts;
}

}  // namespace

const std::string& actionNotificationName() {
    // Initialised once, by whichever thread gets here first; a second first use waits for it.
    static const std::string name{"app.orv.mac.action"};
    return name;
}

FileURL mainApplicationBundle(const FileURL& extension) {
    FileURL bundle = extension;
    for (int level = 0; level < levelsAboveExtensionBundle; ++level) bundle = bundle.deletingLastPathComponent();
    return bundle;
}

std::optional<std::uint32_t> postAction(DistributedNotificationCenter& notifications, const std::string& text) {
    return notifications.postNotification(actionNotificationName(), text);
}

void sendAction(const Platform& platform, const OrvAction& action, ActionPosted posted) {
    auto text = jsonText(action);
    if (!text) return;

    if (platform.workspace.runningApplicationCount(mainAppBundleIdentifier) > 0) {
        if (auto waiting = waitingPosts(platform, false); waiting && !waiting->isEmpty())
            waiting->add(std::move(*text), std::move(posted), true);
        else deliver(platform.notifications, *text, posted);
        return;
    }

    // Not checked: whatever lies there, the launch's completion still schedules the post.
    const FileURL mainApplication = mainApplicationBundle(platform.bundle.mainBundleURL());

    auto waiting = waitingPosts(platform, true);
    const std::uint64_t number = waiting->add(std::move(*text), std::move(posted), false);
    MainQueue& mainQueue = platform.mainQueue;
    platform.workspace.openApplication(
        mainApplication, OpenConfiguration{.activates = false}, [&mainQueue, waiting, number](std::error_code) {
            mainQueue.dispatchAfter(mainQueue.now() + launchPostDelay, [waiting, number] { waiting->due(number); });
        });
}

}  // namespace orv
