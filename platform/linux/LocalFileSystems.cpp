#include "platform/linux/LocalFileSystems.h"

#include <optional>
#include <string>

#include <gio/gio.h>

namespace orv::linux_platform {

void useOnlyLocalFileSystems() {
    // GIO reads GIO_USE_VFS once, on the first use of the default file system, and keeps its choice.
    const char* given = g_getenv("GIO_USE_VFS");
    const std::optional<std::string> before = given ? std::optional<std::string>(given) : std::nullopt;
    g_setenv("GIO_USE_VFS", "local", TRUE);
    g_vfs_get_default();
    if (before) g_setenv("GIO_USE_VFS", before->c_str(), TRUE);
    else g_unsetenv("GIO_USE_VFS");
}

}  // namespace orv::linux_platform
