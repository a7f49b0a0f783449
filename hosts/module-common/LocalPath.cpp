#include "hosts/module-common/LocalPath.h"

#include "platform/linux/GObjectPtr.h"

namespace orv::module_common {

// A remote share that GVfs also shows below its FUSE folder still has its own scheme: the scheme, not
// whether a path exists, tells a local file. A path that is not text cannot be handed on whole: an
// action that holds it cannot be written, and the clipboard's text would name another file.
std::optional<std::string> localPath(GFile* location) {
    if (location == nullptr || g_file_has_uri_scheme(location, "file") == FALSE) return std::nullopt;
    linux_platform::GCharPtr path(g_file_get_path(location));
    if (!path || g_utf8_validate(path.get(), -1, nullptr) == FALSE) return std::nullopt;
    return std::string(path.get());
}

}  // namespace orv::module_common
