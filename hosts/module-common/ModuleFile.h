// Where the module's own file lies. The file manager loads the module through a link in its
// extensions folder; the extension's bundle is the one that holds the file the link leads to.
#pragma once

#include <string>

namespace orv::module_common {

// The real path of the loaded file that holds this function (links resolved), or empty when the
// dynamic loader cannot say.
std::string loadedModulePath();

}  // namespace orv::module_common
