// The module Thunar loads: its three entry points, and the one object type it adds, a menu provider
// that holds the extension (hosts/module-common/MenuProvider.h). Thunar calls its providers on its
// main thread; the window it passes with each request is not needed.
//
// Thunar unloads a module once it has dropped all of its providers, and loads it again when it next
// asks for menus: the module stays loaded instead, so that its extension, with its watches of the bus
// and of the templates folder and the templates it has listed, lasts for Thunar's life, and a request
// costs only the building of its items. Its drag-and-drop menu gets nothing: the extension has no
// command for files dropped on a folder.
#include "hosts/module-common/MenuProvider.h"
#include "hosts/thunar/ThunarExtension.h"

namespace {

using orv::thunar::ThunarExtension;
using Provider = orv::module_common::MenuProvider<orv::thunar::ThunarLibrary>;

GList* getFileMenuItems(ThunarxMenuProvider* provider, GtkWidget*, GList* files) {
    return Provider::itemsOf(provider, [files](ThunarExtension& extension) { return extension.fileItems(files); });
}

GList* getFolderMenuItems(ThunarxMenuProvider* provider, GtkWidget*, ThunarxFileInfo* folder) {
    return Provider::itemsOf(provider,
                             [folder](ThunarExtension& extension) { return extension.backgroundItems(folder); });
}

void initMenuProvider(gpointer iface, gpointer) {
    auto* menuProvider = static_cast<ThunarxMenuProviderIface*>(iface);
    menuProvider->get_file_menu_items = &getFileMenuItems;
    menuProvider->get_folder_menu_items = &getFolderMenuItems;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void thunar_extension_initialize(ThunarxProviderPlugin* plugin) {
    thunarx_provider_plugin_set_resident(plugin, TRUE);
    Provider::registerType(plugin, &thunarx_provider_plugin_register_type, &thunarx_provider_plugin_add_interface,
                           "OrvThunarMenuProvider", THUNARX_TYPE_MENU_PROVIDER, &initMenuProvider);
}

__attribute__((visibility("default"))) void thunar_extension_shutdown(void) { Provider::shutdown(); }

__attribute__((visibility("default"))) void thunar_extension_list_types(const GType** types, gint* count) {
    *types = Provider::types();
    *count = 1;
}

}  // extern "C"
