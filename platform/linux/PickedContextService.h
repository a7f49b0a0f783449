// A Linux host's answer to the main application's question about a cut or a paste
// (link/PickedContext.h): the object /app/orv/mac/Host with the method
// app.orv.mac.Host.PickedContext(u serial), exported on the host's own bus connection, the one its
// posts leave from, so that a notification's sender is the one asked. The answers come from the
// contexts the host kept as it posted; nothing waits on the host's thread.
//
// An answer names files the person picked, so it goes to the main application only: the caller must
// be the owner of its name (app.orv.mac). The bus daemon is asked who that is (GetNameOwner) without
// waiting, and the answer goes once its reply is in.
#pragma once

#include <cstddef>
#include <cstdint>

#include <gio/gio.h>

#include "link/PickedContext.h"

namespace orv::linux_platform {

// On the thread that made it, which iterates its thread-default main context: the calls come there.
class PickedContextService {
public:
    // Exports the object on `bus`; with no bus (null), or where the object is on the connection
    // already, nothing is exported. `contexts` outlives it.
    PickedContextService(GDBusConnection* bus, PickedContexts& contexts);
    // Unexports the object; a question still waiting for the daemon is refused.
    ~PickedContextService();
    PickedContextService(const PickedContextService&) = delete;
    PickedContextService& operator=(const PickedContextService&) = delete;

    // Whether the host answers: a host that does not should not offer a cut or a paste.
    bool isExported() const { return registration_ != 0; }
    // The questions answered so far, with a context or with an error.
    std::size_t answered() const { return answered_; }

private:
    struct Question;
    static void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static void onOwner(GObject* bus, GAsyncResult* result, gpointer question);
    void answer(GDBusMethodInvocation* invocation, std::uint32_t serial);
    void refuse(GDBusMethodInvocation* invocation, const char* error, const char* message);

    GDBusConnection* bus_ = nullptr;
    PickedContexts& contexts_;
    GCancellable* cancellable_ = nullptr;
    guint registration_ = 0;
    std::size_t answered_ = 0;
};

}  // namespace orv::linux_platform
