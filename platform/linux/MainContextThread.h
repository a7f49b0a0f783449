// Whether the calling thread is the one that runs a GLib main context: it iterates the context now,
// or no thread does (before its loop runs, between two turns of it). What belongs to the main thread
// alone checks it in debug builds, assert(runsMainContext(context)): a worker that reaches it while
// the main loop runs, or waits in its poll, is stopped there.
#pragma once

#include <glib.h>

namespace orv::linux_platform {

inline bool runsMainContext(GMainContext* context) {
    if (g_main_context_is_owner(context)) return true;
    if (!g_main_context_acquire(context)) return false;
    g_main_context_release(context);
    return true;
}

}  // namespace orv::linux_platform
