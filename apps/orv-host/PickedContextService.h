// orv-host's answer to Orv's question about a cut or a paste: the object /app/orv/mac/Host with the
// read-only method app.orv.mac.Host.PickedContext (apps/orv-app/shell/PickedContext.h), exported on
// orv-host's own bus connection, the one its posts leave from, so that the notification's sender is
// the one asked. It answers from what the host noted when the item was picked, without waiting.
#pragma once

#include <chrono>
#include <cstddef>

#include <gio/gio.h>

#include "apps/orv-host/StandInHost.h"

namespace orv::host {

// On the main thread; the calls are answered on the thread-default main context of the thread that
// made it. `host` outlives it.
class PickedContextService {
public:
    // Exports the object on `bus`; with no bus (null), nothing.
    PickedContextService(GDBusConnection* bus, const StandInHost& host);
    ~PickedContextService();
    PickedContextService(const PickedContextService&) = delete;
    PickedContextService& operator=(const PickedContextService&) = delete;

    // The questions answered so far.
    std::size_t answered() const { return answered_; }

    // A one-shot command that posted a cut or a paste stays for Orv's question, which comes once Orv
    // has the notification: runs the main context until a question more than `before` has been
    // answered, or `limit` has passed.
    void awaitQuestion(std::size_t before, std::chrono::milliseconds limit) const;

private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant*, GDBusMethodInvocation* invocation, gpointer data);

    GDBusConnection* bus_ = nullptr;
    const StandInHost& host_;
    guint registration_ = 0;
    std::size_t answered_ = 0;
};

}  // namespace orv::host
