/*
 * Takes the home directory from GLib, which prefers HOME to the user database.
 */
#include "hosts/module-common/ModuleComponents.h"

#include <unistd.h>

#include <glib.h>

namespace orv::module_common {

uid_t ProcessHomeUserDatabase::realUserID() const { return ::getuid(); }

// The ID passed in is ignored: every lookup gets this process's home.
std::optional<UserEntry> ProcessHomeUserDatabase::userEntry(uid_t) const { return UserEntry{processHomeDirectory()}; }

std::string ProcessHomeUserDatabase::processHomeDirectory() const { return g_get_home_dir(); }

}  // namespace orv::module_common
