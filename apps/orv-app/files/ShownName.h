// Names and paths as the person reads them in a message: valid UTF-8 whatever their bytes, as GLib
// shows a file name (each byte that is no part of a UTF-8 character becomes U+FFFD), in plain C++ so
// that the engines' messages read the same on every system.
#pragma once

#include <string>
#include <string_view>

namespace orv::app::files {

// `text` with each byte that is not part of a valid UTF-8 character (an overlong form, a surrogate,
// past U+10FFFF, a NUL) replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// The last component of `path` so made valid: "/a/b/" gives "b", "/" gives "/", "" gives ".".
std::string shownBaseName(std::string_view path);

}  // namespace orv::app::files
