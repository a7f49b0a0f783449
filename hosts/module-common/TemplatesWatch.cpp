#include "hosts/module-common/TemplatesWatch.h"

#include <utility>

#include "hosts/module-common/Caught.h"
namespace orv::module_common {

TemplatesWatch::TemplatesWatch(const std::vector<std::string>& paths, std::function<void()> forget,
                               std::function<void()> changed)
    : forget_(std::move(forget)), changed_(std::move(changed)) {
    for (const auto& path : paths) {
        linux_platform::GObjectPtr<GFile> folder(g_file_new_for_path(path.c_str()));
        // With the moves watched, a rename within the folder is one event, not a removal and an addition.
        linux_platform::GObjectPtr<GFileMonitor> monitor(
            g_file_monitor_directory(folder.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
        if (!monitor) continue;
        g_signal_connect(monitor.get(), "changed", G_CALLBACK(&TemplatesWatch::onEvent), this);
        monitors_.push_back(std::move(monitor));
    }
}

TemplatesWatch::~TemplatesWatch() {
    if (pending_ != 0) g_source_remove(pending_);
    for (const auto& monitor : monitors_) {
        g_signal_handlers_disconnect_by_data(monitor.get(), this);
        g_file_monitor_cancel(monitor.get());
    }
}

void TemplatesWatch::onEvent(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
    auto* self = static_cast<TemplatesWatch*>(data);
    switch (event) {
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
    case G_FILE_MONITOR_EVENT_RENAMED: break;
    default: return;  // a template's content or attributes changed: the list of names did not
    }
    // At once: a right-click already waiting on the main context comes before the idle call.
    self->forget_();
    if (self->pending_ == 0) self->pending_ = g_idle_add(&TemplatesWatch::onIdle, self);
}

gboolean TemplatesWatch::onIdle(gpointer data) {
    auto* self = static_cast<TemplatesWatch*>(data);
    self->pending_ = 0;
    try {
        self->changed_();
    } catch (...) {
        // The file manager keeps the menus it has; the next change tells it again.
        logCaught("telling the file manager of the templates' change");
    }
    return G_SOURCE_REMOVE;
}

}  // namespace orv::module_common
