// The desktop on the D-Bus session bus, with GDBus: org.freedesktop.FileManager1.ShowItems for a new
// file, and the host's PickedContext method (link/PickedContext.h) for a cut or a paste. A host is
// Orv's own when the process behind its connection has one of the files of the extension's bundle
// mapped: orv-host runs one, a file manager has loaded one as its module (/proc/PID/maps, by device
// and inode; platform/linux/PeerProcess.h).
#pragma once

#include <string>

#include <gio/gio.h>

#include "apps/orv-app/shell/Desktop.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

class GioDesktop final : public Desktop {
public:
    // Calls on `bus`, which it keeps a reference to. `extensionFiles` is the folder of the extension
    // bundle's executable and modules (Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS).
    GioDesktop(GDBusConnection* bus, std::string extensionFiles);
    // Cancels the calls in flight: no answer comes after it.
    ~GioDesktop() override;
    GioDesktop(const GioDesktop&) = delete;
    GioDesktop& operator=(const GioDesktop&) = delete;

    // Never starts a file manager for it: a running one that owns org.freedesktop.FileManager1 shows
    // the file, else the call fails and nothing is told.
    void showItem(const std::string& path) override;
    void verifyHost(const ActionPost& post, HostVerdict verdict) override;
    void askPickedContext(const ActionPost& post, ContextAnswer answer) override;

private:
    linux_platform::GObjectPtr<GDBusConnection> bus_;
    std::string extensionFiles_;
    linux_platform::GObjectPtr<GCancellable> cancellable_;
};

}  // namespace orv::app
