// Notifications that reach observers in other processes (the distributed notification centre).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

class DistributedNotificationCenter {
public:
    virtual ~DistributedNotificationCenter() = default;

    // Posts `name` with `object` and no user info, delivered immediately, also to suspended
    // observers. Nothing is reported back but the post's serial, where the platform numbers its
    // posts: on the D-Bus session bus, the signal's serial on the poster's connection, which with the
    // poster's unique name tells an observer which post it got. None where posts have no number, and
    // when nothing was posted.
    virtual std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) = 0;
};

}  // namespace orv
