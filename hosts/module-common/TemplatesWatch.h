// The watch on the templates folders. The module keeps their listings between their changes
// (KeptTemplatesListing.h), and GNOME Files, Nemo and Caja keep the menus they were given until the
// selection or the folder shown changes; whenever a folder's list of names may have changed, the
// module forgets its listings and tells them that its items changed, so that the next right-click
// asks again and lists what the folders hold then. Thunar and Dolphin ask anew for every menu: there
// forgetting is all it takes. Every folder the templates may be read from is
// watched: the new one's appearing changes which folder the menu lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::module_common {

// Make it, and destroy it, on the thread that iterates the global default main context (the file
// manager's main thread). Nothing it does waits: GIO watches the folder through the kernel (inotify) and brings
// its events to the main context.
class TemplatesWatch {
public:
    // Calls `forget` on the main context as each entry of a folder at one of `paths` is added,
    // removed or renamed, and when such a folder itself appears or goes, before anything else runs
    // there; then `changed`, once for all the changes that come in by the main loop's next turn. A
    // folder that does not exist yet is watched all the same: GIO looks for it again every few
    // seconds on its own thread, and its appearing counts as a change. `forget` must not throw;
    // nothing thrown by `changed` leaves through GLib.
    TemplatesWatch(const std::vector<std::string>& paths, std::function<void()> forget, std::function<void()> changed);
    ~TemplatesWatch();
    TemplatesWatch(const TemplatesWatch&) = delete;
    TemplatesWatch& operator=(const TemplatesWatch&) = delete;

private:
    static void onEvent(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event, gpointer self);
    static gboolean onIdle(gpointer self);

    std::function<void()> forget_;
    std::function<void()> changed_;
    std::vector<linux_platform::GObjectPtr<GFileMonitor>> monitors_;
    guint pending_ = 0;  // the idle source that calls `changed_`, or 0
};

}  // namespace orv::module_common
