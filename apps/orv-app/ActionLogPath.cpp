// Where Orv for Linux keeps its log: the XDG state folder, as GLib finds it.
#include <glib.h>

#include "apps/orv-app/ActionLog.h"

namespace orv::app {

std::string actionLogPath() {
    if (const char* path = g_getenv("ORV_APP_LOG"); path != nullptr && *path != '\0') return path;
    return std::string(g_get_user_state_dir()) + "/orv/actions.log";
}

}  // namespace orv::app
