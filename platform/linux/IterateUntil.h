// Waiting on GLib's global default main context for something its sources bring about, with a limit.
#pragma once

#include <chrono>
#include <functional>

#include <glib.h>

namespace orv::linux_platform {

// Runs the global default main context until `done` holds or `limit` has passed; whether `done` held.
inline bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    bool late = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(limit.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &late);
    while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
    if (!late) g_source_remove(timer);
    return done();
}

}  // namespace orv::linux_platform
