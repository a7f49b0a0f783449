// The extension inside GNOME Files' process: the module's extension (hosts/module-common) on
// libnautilus-extension 4, with the display's clipboard through GTK 4 as its pasteboard. GNOME Files'
// own menus hold "Cut", "Move to…" and "Copy to…" on a selection and "Paste" on a background: the
// extension's "Kes", "Şuraya taşı…", "Şuraya kopyala…" and "Yapıştır" are left out there.
#pragma once

#include "hosts/module-common/ModuleExtension.h"
#include "hosts/nautilus/NautilusLibrary.h"

namespace orv::nautilus {

using module_common::MenuContext;
using NautilusExtensionOptions = module_common::ModuleOptions;
using NautilusExtension = module_common::ModuleExtension<NautilusLibrary>;

}  // namespace orv::nautilus
