// The module GNOME Files loads: its three entry points, and the one object type it adds, a menu
// provider that holds the extension (hosts/module-common/MenuProvider.h). GNOME Files makes one
// provider when it loads the module and calls it on its main thread.
#include "hosts/module-common/MenuProvider.h"
#include "hosts/nautilus/NautilusExtension.h"

namespace {

using orv::nautilus::NautilusExtension;
using Provider = orv::module_common::MenuProvider<orv::nautilus::NautilusLibrary>;

GList* getFileItems(NautilusMenuProvider* provider, GList* files) {
    return Provider::itemsOf(provider, [files](NautilusExtension& extension) { return extension.fileItems(files); });
}

GList* getBackgroundItems(NautilusMenuProvider* provider, NautilusFileInfo* folder) {
    return Provider::itemsOf(provider,
                             [folder](NautilusExtension& extension) { return extension.backgroundItems(folder); });
}

void initMenuProvider(gpointer iface, gpointer) {
    auto* menuProvider = static_cast<NautilusMenuProviderInterface*>(iface);
    menuProvider->get_file_items = &getFileItems;
    menuProvider->get_background_items = &getBackgroundItems;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void nautilus_module_initialize(GTypeModule* module) {
    Provider::registerType(module, "OrvFinderExtensionMenuProvider", NAUTILUS_TYPE_MENU_PROVIDER, &initMenuProvider);
}

__attribute__((visibility("default"))) void nautilus_module_shutdown(void) {}

__attribute__((visibility("default"))) void nautilus_module_list_types(const GType** types, int* count) {
    *types = Provider::types();
    *count = 1;
}

}  // extern "C"
