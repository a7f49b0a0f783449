// Which locations a module hands on to the extension. Only a local file (a file: URI) whose path is
// text (valid UTF-8) has a path the extension can hand on; the trash, recent files, starred files,
// search results, network places and GVfs's remote shares have none.
#pragma once

#include <optional>
#include <string>

#include <gio/gio.h>

namespace orv::module_common {

// The POSIX path of `location` when it is a local file and the path is text, else none (also for a
// null location).
std::optional<std::string> localPath(GFile* location);

}  // namespace orv::module_common
