#include "hosts/nautilus/FileInfo.h"

#include "platform/linux/GObjectPtr.h"

namespace orv::nautilus {

using linux_platform::GCharPtr;
using linux_platform::GObjectPtr;

namespace {
// A remote share that GVfs also shows below its FUSE folder still has its own scheme: the scheme, not
// whether a path exists, tells a local file. A path that is not text cannot be handed on whole: an
// action that holds it cannot be written, and the clipboard's text would name another file.
std::optional<std::string> pathOfLocal(GFile* location) {
    if (location == nullptr || g_file_has_uri_scheme(location, "file") == FALSE) return std::nullopt;
    GCharPtr path(g_file_get_path(location));
    if (!path || g_utf8_validate(path.get(), -1, nullptr) == FALSE) return std::nullopt;
    return std::string(path.get());
}
}  // namespace

std::optional<std::string> localPath(NautilusFileInfo* file) {
    GObjectPtr<GFile> location(nautilus_file_info_get_location(file));
    return pathOfLocal(location.get());
}

std::optional<std::string> localParentPath(NautilusFileInfo* file) {
    GObjectPtr<GFile> parent(nautilus_file_info_get_parent_location(file));
    return pathOfLocal(parent.get());
}

}  // namespace orv::nautilus
