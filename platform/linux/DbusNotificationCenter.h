// Distributed notifications on the D-Bus session bus. A notification is one broadcast signal
//   path /app/orv/mac/Notifications, interface app.orv.mac.DistributedNotifications,
//   member Posted, arguments (s name, s object)
// and an observer of a name subscribes to that signal with a match on its first argument (arg0).
// docs/protocol.md describes the mapping for the main application's developers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "platform/DistributedNotificationCenter.h"

namespace orv::linux_platform {

inline constexpr const char* notificationObjectPath = "/app/orv/mac/Notifications";
inline constexpr const char* notificationInterface = "app.orv.mac.DistributedNotifications";
inline constexpr const char* notificationSignal = "Posted";

// When a post may return. A process that exits right after it posts (a one-shot command) waits for
// the signal to be written out, or the signal goes with the process; a host that outlives its posts
// (a file manager) hands the signal to GDBus's worker thread, which writes it out, and never waits
// on the bus: a bus daemon that does not read would stall the host's thread.
enum class PostWriteOut { beforeReturning, byTheBusThread };

class DbusNotificationCenter final : public DistributedNotificationCenter {
public:
    // Posts and observes on `bus`, which it keeps a reference to; with no bus (null) posts go nowhere.
    explicit DbusNotificationCenter(GDBusConnection* bus, PostWriteOut writeOut = PostWriteOut::beforeReturning);
    ~DbusNotificationCenter() override;
    DbusNotificationCenter(const DbusNotificationCenter&) = delete;
    DbusNotificationCenter& operator=(const DbusNotificationCenter&) = delete;

    // Safe to call from any thread. The signal has left the process when this returns, or is queued
    // on the connection, as the centre's write-out says; the result is its serial on the connection.
    // A name or an object that is not valid UTF-8 (D-Bus strings must be) is dropped.
    std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) override;

    // Ends its subscription when destroyed; destroy it on the thread that made it.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        ~Observation();

    private:
        friend class DbusNotificationCenter;
        Observation(GDBusConnection* bus, guint subscription) : bus_(bus), subscription_(subscription) {}
        GDBusConnection* bus_ = nullptr;
        guint subscription_ = 0;
    };

    // Calls `observer` with the object of every notification named `name`, posted by any process,
    // on the calling thread's thread-default main context; a signal of that name with other
    // arguments than (ss) is ignored. The center may be destroyed first.
    [[nodiscard]] Observation addObserver(const std::string& name,
                                          std::function<void(const std::string& object)> observer);

private:
    GDBusConnection* bus_;
    PostWriteOut writeOut_;
};

// Whether `name` has an owner on `bus` (org.freedesktop.DBus.NameHasOwner); false without a bus or an
// answer. Safe to call from any thread; blocks for the bus daemon's answer, so it is for tools and
// tests, never for a host's thread (see BusNameOwners).
bool busNameHasOwner(GDBusConnection* bus, std::string_view name);

}  // namespace orv::linux_platform
