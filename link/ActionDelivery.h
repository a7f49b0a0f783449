// Carries an action to the main application as the distributed notification "app.orv.mac.action",
// launching the application in the background first when it is not running. Fire and forget:
// nothing is reported back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/OrvAction.h"
#include "platform/Platform.h"

namespace orv {

inline constexpr std::string_view mainAppBundleIdentifier = "app.orv.mac";
inline constexpr std::chrono::milliseconds launchPostDelay{1000};
// From the extension's bundle (Orv.app/Contents/PlugIns/X.appex) up to Orv.app.
inline constexpr int levelsAboveExtensionBundle = 3;

// The main application's bundle, which holds the extension's bundle `extension` (Orv.app for
// Orv.app/Contents/PlugIns/X.appex): the application the extension launches.
FileURL mainApplicationBundle(const FileURL& extension);

// The notification's name, made once per process on first use; safe against two first uses at once.
const std::string& actionNotificationName();

// Hears, on the main thread, the serial of the post that carried an action, when the platform numbers
// its posts (DistributedNotificationCenter.h): at once, or once the launch it waited for is over.
using ActionPosted = std::function<void(std::uint32_t serial)>;

// Reads `action` before it returns; returns without waiting for a launch or a post. The actions of
// one platform reach the main application in the order they were sent: one that finds an earlier one
// still waiting for its launch is posted right after it, never before. `posted`, when given, hears
// the post's serial. Call it on the main thread.
void sendAction(const Platform& platform, const OrvAction& action, ActionPosted posted = {});

std::optional<std::uint32_t> postAction(DistributedNotificationCenter& notifications, const std::string& text);

}  // namespace orv
