// The module Nemo loads: its three entry points, and the one object type it adds, a menu provider that
// holds the extension (hosts/module-common/MenuProvider.h). Nemo makes one provider when it loads the
// module and calls it on its main thread; the window it passes with each request is not needed.
#include "hosts/module-common/MenuProvider.h"
#include "hosts/nemo/NemoExtension.h"

namespace {

using orv::nemo::NemoExtension;
using Provider = orv::module_common::MenuProvider<orv::nemo::NemoLibrary>;

GList* getFileItems(NemoMenuProvider* provider, GtkWidget*, GList* files) {
    return Provider::itemsOf(provider, [files](NemoExtension& extension) { return extension.fileItems(files); });
}

GList* getBackgroundItems(NemoMenuProvider* provider, GtkWidget*, NemoFileInfo* folder) {
    return Provider::itemsOf(provider,
                             [folder](NemoExtension& extension) { return extension.backgroundItems(folder); });
}

void initMenuProvider(gpointer iface, gpointer) {
    auto* menuProvider = static_cast<NemoMenuProviderInterface*>(iface);
    menuProvider->get_file_items = &getFileItems;
    menuProvider->get_background_items = &getBackgroundItems;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void nemo_module_initialize(GTypeModule* module) {
    Provider::registerType(module, "OrvNemoMenuProvider", NEMO_TYPE_MENU_PROVIDER, &initMenuProvider);
}

__attribute__((visibility("default"))) void nemo_module_shutdown(void) {}

__attribute__((visibility("default"))) void nemo_module_list_types(const GType** types, int* count) {
    *types = Provider::types();
    *count = 1;
}

}  // extern "C"
