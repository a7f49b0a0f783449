/*
 * Builds the Linux services, wires them together and hands them out as one Platform. One session
 * bus connection, which may be null, serves the bus name watch and the notifications; one mount
 * source serves both the workspace and the file manager. The services refer to one another, so the
 * order in which they are built matters.
 */
#include "platform/linux/LinuxPlatform.h"

#include <utility>

#include "platform/linux/GObjectPtr.h"

namespace orv::linux_platform {

namespace {

GDBusConnection* connect(GDBusConnection* given, std::string& error) {
    // Takes a reference of its own, so that both paths return one for the destructor to release. A
    // connection passed in keeps its exit-on-close setting.
    if (given) return static_cast<GDBusConnection*>(g_object_ref(given));
    GError* failure = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (!bus) {
        GErrorPtr owned(failure);
        error = failure ? failure->message : "no session bus";
        return nullptr;
    }
    // A host outlives its bus calmly: without it, posts go nowhere.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

std::unique_ptr<MountSource> mountSource(const std::optional<std::string>& tableFile) {
    return tableFile ? makeMountTableFileSource(*tableFile) : makeGioMountSource();
}

}  // namespace

// Members are built in the order the class declares them, not the order of this list: busError_
// must come before bus_, because connect() writes to it, and mounts_, busNames_ and launcher_
// before workspace_.
LinuxPlatform::LinuxPlatform(LinuxPlatformOptions options)
    : bus_(connect(options.bus, busError_)),
      mounts_(mountSource(options.mountTableFile)),
      busNames_(bus_),
      launcher_(busNames_, g_main_context_default()),
      workspace_(*mounts_, busNames_, launcher_),
      notifications_(bus_),
      fileManager_(*mounts_),
      bundle_(options.executablePath ? LinuxBundle(*options.executablePath) : LinuxBundle()) {}

LinuxPlatform::~LinuxPlatform() {
    if (bus_) g_object_unref(bus_);
}

Platform LinuxPlatform::platform(HostController& host) {
    return Platform{host,    workspace_, notifications_, pasteboard_, fileManager_, applicationSupport_,
                    bundle_, mainQueue_, collator_,      symbols_};
}

// A main queue task leaves the count just before it runs, so a task that is running is not pending
// here.
bool LinuxPlatform::hasPendingWork() const { return launcher_.pendingCount() > 0 || mainQueue_.pendingTaskCount() > 0; }

}  // namespace orv::linux_platform
