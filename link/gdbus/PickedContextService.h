// A Linux host's answer to the main application's question about a cut or a paste
// (link/PickedContext.h): the object /app/orv/mac/Host with the method
// app.orv.mac.Host.PickedContext(u serial), exported on the host's own bus connection, the one its
// posts leave from, so that a notification's sender is the one asked. The answers come from the
// contexts the host kept as it posted; nothing waits on the host's thread.
//
// An answer names files the person picked, so it goes to the main application only: the caller's
// process must run the executable that the host's launch starts (the same file, by device and inode).
// The bus daemon is asked for the caller's process and the process is looked at (PeerProcess.h)
// without waiting on the host's thread, and the answer goes once that is done. A refused question
// leaves its context for the main application.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <gio/gio.h>

#include "link/PickedContext.h"
#include "platform/FileURL.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::link_gdbus {

// On the thread that made it, which iterates its thread-default main context: the calls come there.
class PickedContextService {
public:
    // Exports the object on `bus`; with no bus (null), or where the object is on the connection
    // already, nothing is exported. `contexts` outlives it. `mainApplication` is the bundle that the
    // host launches as its main application (Orv.app), the one whose executable is answered.
    PickedContextService(GDBusConnection* bus, PickedContexts& contexts, const FileURL& mainApplication);
    // Unexports the object; a question still being checked is refused.
    ~PickedContextService();
    PickedContextService(const PickedContextService&) = delete;
    PickedContextService& operator=(const PickedContextService&) = delete;

    // Whether the host answers: a host that does not should not offer a cut or a paste.
    bool isExported() const { return registration_ != 0; }
    // The questions answered so far, with a context or with an error.
    std::size_t answered() const { return answered_; }

private:
    static void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    void answer(GDBusMethodInvocation* invocation, std::uint32_t serial);
    void refuse(GDBusMethodInvocation* invocation, const char* error, const char* message);

    linux_platform::GObjectPtr<GDBusConnection> bus_;
    PickedContexts& contexts_;
    std::string mainApplication_;
    linux_platform::GObjectPtr<GCancellable> cancellable_;
    guint registration_ = 0;
    std::size_t answered_ = 0;
};

// The context of a host's reply (pickedContextReplyType), as the main application reads it; the
// reply stays the caller's.
PickedContext readPickedContext(GVariant* reply);

}  // namespace orv::link_gdbus
