// The extension inside Nemo's process: the module's extension (hosts/module-common) on
// libnemo-extension, with the display's clipboard through GTK 3 as its pasteboard.
#pragma once

#include "hosts/module-common/ModuleExtension.h"
#include "hosts/nemo/NemoLibrary.h"

namespace orv::nemo {

using NemoExtension = module_common::ModuleExtension<NemoLibrary>;

}  // namespace orv::nemo
