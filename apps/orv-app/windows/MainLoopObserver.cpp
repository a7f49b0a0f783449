#include "apps/orv-app/windows/MainLoopObserver.h"

#include <cassert>
#include <utility>

namespace orv::app {

void MainLoopObserver::onCancelled(GCancellable*, gpointer bridge) {
    static_cast<MainThreadObserver*>(bridge)->cancel();
}

MainLoopObserver::MainLoopObserver(GMainContext* context, GCancellable* cancellable, Sinks sinks)
    : cancellable_(linux_platform::refGObject(cancellable)),
      mainLoop_(context),
      bridge_([this](std::function<void()> task) { mainLoop_.post(std::move(task)); }, std::move(sinks)) {
    // Called at once when it is cancelled already.
    cancelHandler_ = g_cancellable_connect(cancellable_.get(), G_CALLBACK(&onCancelled), &bridge_, nullptr);
}

MainLoopObserver::~MainLoopObserver() {
    // Waits for a handler running on another thread.
    g_cancellable_disconnect(cancellable_.get(), cancelHandler_);
}

void MainLoopObserver::answer(const Conflict& conflict) {
    assert(mainLoop_.runsMainContext());
    bridge_.answer(conflict);
}

}  // namespace orv::app
