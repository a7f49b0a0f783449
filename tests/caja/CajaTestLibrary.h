// libcaja-extension as the GTK 3 modules' shared test (tests/module-common/Gtk3ModuleTest.cpp) calls
// it, and what Caja's module shows.
#pragma once

#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#include <string>
#include <vector>

namespace orv::test {

struct TestLibrary {
    using FileInfo = CajaFileInfo;
    using FileInfoInterface = CajaFileInfoIface;
    using Provider = CajaMenuProvider;
    using TypeModule = GTypeModule;  // what the module's initialize takes
    static constexpr const char* entryPointPrefix = "caja_module_";
    static constexpr bool emitsItemsUpdated = true;

    static GType fileInfoType() { return CAJA_TYPE_FILE_INFO; }
    static GType providerInterface() { return CAJA_TYPE_MENU_PROVIDER; }
    static GList* backgroundItems(Provider* provider, FileInfo* folder) {
        return caja_menu_provider_get_background_items(provider, nullptr, folder);
    }
    static GList* fileItems(Provider* provider, GList* files) {
        return caja_menu_provider_get_file_items(provider, nullptr, files);
    }
    static GList* menuItems(GObject* menu) { return caja_menu_get_items(CAJA_MENU(menu)); }
    static void freeItems(GList* items) { caja_menu_item_list_free(items); }
    static void activate(GObject* item) { caja_menu_item_activate(CAJA_MENU_ITEM(item)); }

    // Caja's own menus hold "Paste" on a background and "Cut", "Copy To" and "Move To" on a selection.
    static std::vector<std::string> containerTitles() { return {"Yeni dosya", "Yolu kopyala", "Burada terminal aç"}; }
    static std::vector<std::string> itemsTitles() { return {"Yolu kopyala", "Burada terminal aç"}; }
};

}  // namespace orv::test
