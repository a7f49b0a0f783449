// Notifications that reach observers in other processes (the distributed notification centre).
#pragma once

#include <string>

namespace orv {

class DistributedNotificationCenter {
public:
    virtual ~DistributedNotificationCenter() = default;

    // Posts `name` with `object` and no user info, delivered immediately, also to suspended
    // observers. Nothing is reported back.
    virtual void postNotification(const std::string& name, const std::string& object) = 0;
};

}  // namespace orv
