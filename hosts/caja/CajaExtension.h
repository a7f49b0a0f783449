// The extension inside Caja's process: the module's extension (hosts/module-common) on
// libcaja-extension, with the display's clipboard through GTK 3 as its pasteboard.
#pragma once

#include "hosts/caja/CajaLibrary.h"
#include "hosts/module-common/ModuleExtension.h"

namespace orv::caja {

using CajaExtension = module_common::ModuleExtension<CajaLibrary>;

}  // namespace orv::caja
