/*
 * Works out the ordered folder list once, in the constructor, so later calls only copy it and a
 * changed environment has no effect.
 */
#include "platform/linux/XdgApplicationSupport.h"

#include <glib.h>

namespace orv::linux_platform {

XdgApplicationSupport::XdgApplicationSupport(const std::string& home, const std::optional<std::string>& dataHome) {
    const FileURL homeURL = FileURL::fileURLWithPath(home, true);
    // An empty text fails starts_with('/') as "data" does, so both give .local/share, while
    // "/srv/data" is used as it stands.
    folders_.push_back(dataHome && dataHome->starts_with('/') ? FileURL::fileURLWithPath(*dataHome, true)
                                                              : homeURL.appendingPathComponent(".local/share", true));
    folders_.push_back(homeURL.appendingPathComponent("Library/Application Support", true));
}

XdgApplicationSupport XdgApplicationSupport::ofThisProcess() {
    const char* dataHome = g_getenv("XDG_DATA_HOME");
    return {g_get_home_dir(), dataHome ? std::optional<std::string>(dataHome) : std::nullopt};
}

}  // namespace orv::linux_platform
