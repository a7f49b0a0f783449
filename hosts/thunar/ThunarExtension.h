// The extension inside Thunar's process: the module's extension (hosts/module-common) on
// libthunarx-3, with the display's clipboard through GTK 3 as its pasteboard.
#pragma once

#include "hosts/module-common/ModuleExtension.h"
#include "hosts/thunar/ThunarLibrary.h"

namespace orv::thunar {

using ThunarExtension = module_common::ModuleExtension<ThunarLibrary>;

}  // namespace orv::thunar
