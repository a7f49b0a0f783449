/*
 * Asks the dynamic loader which loaded object holds this function's own address, then resolves the
 * links in that path.
 */
#include "hosts/module-common/ModuleFile.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace orv::module_common {

std::string loadedModulePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&loadedModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) == nullptr) return {};
    return resolved;
}

}  // namespace orv::module_common
