#include "apps/orv-app/ActionLog.h"

#include <cerrno>
#include <cstring>

#include <glib.h>

#include "link/OrvAction.h"

namespace orv::app {

namespace {
std::string quoted(std::string_view raw) {
    // Not valid UTF-8 is possible on standard input; such bytes show as U+FFFD.
    return nlohmann::json(std::string(raw)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

ActionLine describeAction(std::string_view object) {
    try {
        if (auto text = jsonText(decodeText(object))) return {true, *text};
        return {false, "error: the record cannot be written again; text: " + quoted(object)};
    } catch (const DecodeError& error) {
        return {false, std::string("error: ") + error.what() + "; text: " + quoted(object)};
    }
}

std::string actionLogPath() {
    if (const char* path = g_getenv("ORV_APP_LOG"); path != nullptr && *path != '\0') return path;
    return std::string(g_get_user_state_dir()) + "/orv/actions.log";
}

ActionLog::ActionLog(const std::string& path) {
    gchar* folder = g_path_get_dirname(path.c_str());
    const int made = g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    if (made == 0) file_ = std::fopen(path.c_str(), "a");
    if (file_ == nullptr) error_ = std::strerror(errno);
}

ActionLog::~ActionLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void ActionLog::append(const std::string& line) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace orv::app
