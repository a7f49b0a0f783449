// What GNOME Files tells the module about a file, read as the extension's values. Only a local file
// (a file: URI) whose path is text (valid UTF-8) has a path the extension can hand on; the trash,
// recent files, starred files, search results, network places and GVfs's remote shares have none.
#pragma once

#include <optional>
#include <string>

#include "hosts/nautilus/NautilusApi.h"

namespace orv::nautilus {

// The file's POSIX path when it is a local file and the path is text, else none.
std::optional<std::string> localPath(NautilusFileInfo* file);

// The POSIX path of the folder that holds the file, when that folder is local and its path is text;
// else none.
std::optional<std::string> localParentPath(NautilusFileInfo* file);

}  // namespace orv::nautilus
