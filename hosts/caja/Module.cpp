// The module Caja loads: its three entry points, and the one object type it adds, a menu provider that
// holds the extension (hosts/module-common/MenuProvider.h). Caja makes one provider when it loads the
// module and calls it on its main thread; the window it passes with each request is not needed.
//
// The provider offers no toolbar items. The Finder's toolbar button opens a menu; Caja makes each
// toolbar item of an extension one plain button of its window's toolbar that runs one command and
// opens no menu, so the button's menu would become twelve buttons beside Caja's own, each doing
// what the folder's background menu already offers.
#include "hosts/caja/CajaExtension.h"
#include "hosts/module-common/MenuProvider.h"

namespace {

using orv::caja::CajaExtension;
using Provider = orv::module_common::MenuProvider<orv::caja::CajaLibrary>;

GList* getFileItems(CajaMenuProvider* provider, GtkWidget*, GList* files) {
    return Provider::itemsOf(provider, [files](CajaExtension& extension) { return extension.fileItems(files); });
}

GList* getBackgroundItems(CajaMenuProvider* provider, GtkWidget*, CajaFileInfo* folder) {
    return Provider::itemsOf(provider,
                             [folder](CajaExtension& extension) { return extension.backgroundItems(folder); });
}

void initMenuProvider(gpointer iface, gpointer) {
    auto* menuProvider = static_cast<CajaMenuProviderIface*>(iface);
    menuProvider->get_file_items = &getFileItems;
    menuProvider->get_background_items = &getBackgroundItems;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void caja_module_initialize(GTypeModule* module) {
    Provider::registerType(module, "OrvCajaMenuProvider", CAJA_TYPE_MENU_PROVIDER, &initMenuProvider);
}

__attribute__((visibility("default"))) void caja_module_shutdown(void) {}

__attribute__((visibility("default"))) void caja_module_list_types(const GType** types, int* count) {
    *types = Provider::types();
    *count = 1;
}

}  // extern "C"
