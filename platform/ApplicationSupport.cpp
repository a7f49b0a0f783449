/*
 * Turns the user's home path into a single directory URL.
 */
#include "platform/ApplicationSupport.h"

#include <string>

namespace orv {

std::vector<FileURL> HomeLibraryApplicationSupport::applicationSupportDirectories() const {
    const auto entry = users_.userEntry(users_.realUserID());
    // A missing entry and an entry without a home directory both lead to the fallback.
    const std::string home = entry && entry->homeDirectory ? *entry->homeDirectory : users_.processHomeDirectory();
    return {FileURL::fileURLWithPath(home, true).appendingPathComponent("Library/Application Support", true)};
}

}  // namespace orv
