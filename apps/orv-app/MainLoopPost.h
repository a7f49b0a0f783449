// Work handed from any thread to a main loop, and run there only while its owner is still there: the
// one way Orv's pieces hand a worker's result, a question, a deferred end or an action that arrived
// on the bus back to the main thread.
#pragma once

#include <memory>

#include <glib.h>

#include "platform/OnceCallback.h"

namespace orv::app {

class MainLoopPost {
public:
    // Made by its owner on the thread that runs `context` (GLib's default one when null).
    explicit MainLoopPost(GMainContext* context);
    // On that thread: what was posted and has not run yet never runs, nor does the rest of what runs
    // now, when a call destroys its owner.
    ~MainLoopPost();
    MainLoopPost(const MainLoopPost&) = delete;
    MainLoopPost& operator=(const MainLoopPost&) = delete;

    // From any thread, never once the destructor has begun (the owner ends its workers first): `work`
    // runs once on the main loop, after all that was posted before it.
    void post(OnceCallback<void()> work);

    // Whether the calling thread runs the main loop, or no thread does yet: what only the main thread
    // may do asserts it (platform/linux/MainContextThread.h).
    bool runsMainContext() const;

private:
    struct Shared;
    static gboolean onWoken(gpointer shared);

    std::shared_ptr<Shared> shared_;
    GMainContext* context_;
    GSource* wake_;  // attached to the main loop; made ready by post()
};

}  // namespace orv::app
