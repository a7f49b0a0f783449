// The desktop on the D-Bus session bus, with GDBus: org.freedesktop.FileManager1.ShowItems for a new
// file, and the host's PickedContext method (link/PickedContext.h) for a cut or a paste.
#pragma once

#include <gio/gio.h>

#include "apps/orv-app/shell/Desktop.h"

namespace orv::app {

class GioDesktop final : public Desktop {
public:
    // Calls on `bus`, which it keeps a reference to.
    explicit GioDesktop(GDBusConnection* bus);
    // Cancels the calls in flight: no answer comes after it.
    ~GioDesktop() override;
    GioDesktop(const GioDesktop&) = delete;
    GioDesktop& operator=(const GioDesktop&) = delete;

    // Never starts a file manager for it: a running one that owns org.freedesktop.FileManager1 shows
    // the file, else the call fails and nothing is told.
    void showItem(const std::string& path) override;
    void askPickedContext(const ActionPost& post, ContextAnswer answer) override;

private:
    GDBusConnection* bus_;
    GCancellable* cancellable_;
};

}  // namespace orv::app
