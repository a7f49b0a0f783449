// libnemo-extension as the GTK 3 modules' shared test (tests/module-common/Gtk3ModuleTest.cpp) calls
// it, and what Nemo's module shows with Nemo's default menu settings.
#pragma once

#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orv::test {

struct TestLibrary {
    using FileInfo = NemoFileInfo;
    using FileInfoInterface = NemoFileInfoInterface;
    using Provider = NemoMenuProvider;
    using TypeModule = GTypeModule;  // what the module's initialize takes
    static constexpr const char* entryPointPrefix = "nemo_module_";
    static constexpr bool emitsItemsUpdated = true;

    static GType fileInfoType() { return NEMO_TYPE_FILE_INFO; }
    static GType providerInterface() { return NEMO_TYPE_MENU_PROVIDER; }
    static GList* backgroundItems(Provider* provider, FileInfo* folder) {
        return nemo_menu_provider_get_background_items(provider, nullptr, folder);
    }
    static GList* fileItems(Provider* provider, GList* files) {
        return nemo_menu_provider_get_file_items(provider, nullptr, files);
    }
    static GList* menuItems(GObject* menu) { return nemo_menu_get_items(NEMO_MENU(menu)); }
    static void freeItems(GList* items) { nemo_menu_item_list_free(items); }
    static void activate(GObject* item) { nemo_menu_item_activate(NEMO_MENU_ITEM(item)); }

    // Nemo's own menus show "Paste" on a background and "Cut" on a selection by default; its "Move
    // to" and "Copy to" are switched off.
    static std::vector<std::string> containerTitles() { return {"Yeni dosya", "Yolu kopyala", "Burada terminal aç"}; }
    static std::vector<std::string> itemsTitles() {
        return {"Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"};
    }
    // Nemo has a separator item of its own.
    static void expectSeparator(GObject* item) {
        gboolean separator = FALSE;
        g_object_get(item, "separator", &separator, nullptr);
        EXPECT_TRUE(separator);
    }
};

}  // namespace orv::test
