/*
 * Asks the dynamic linker which file holds this very function, then resolves that to an absolute
 * path without symlinks; empty on failure.
 */
#include "hosts/nautilus/ModuleFile.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace orv::nautilus {

std::string loadedModulePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&loadedModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) == nullptr) return {};
    return resolved;
}

}  // namespace orv::nautilus
