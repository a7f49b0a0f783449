// libcaja-extension (Caja 1.26) as the module's library (see hosts/module-common/MenuMapping.h and
// ModuleExtension.h): its files and menu items, the display's clipboard through GTK 3, and the
// commands Caja's own menus hold.
#pragma once

#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#include <vector>

#include "extension/CommandTag.h"
#include "hosts/module-common/GtkClipboardPasteboard.h"
#include "platform/Menu.h"

namespace orv::caja {

struct CajaLibrary {
    using FileInfo = CajaFileInfo;
    using Item = CajaMenuItem;
    using Submenu = CajaMenu;
    using Pasteboard = module_common::GtkClipboardPasteboard;

    static GFile* location(FileInfo* file) { return caja_file_info_get_location(file); }
    static GFile* parentLocation(FileInfo* file) { return caja_file_info_get_parent_location(file); }
    static bool isDirectory(FileInfo* file) { return caja_file_info_is_directory(file) != FALSE; }
    static bool canWrite(FileInfo* file) { return caja_file_info_can_write(file) != FALSE; }
    static FileInfo* fileInfo(gpointer data) { return CAJA_FILE_INFO(data); }

    // Caja has no separator item for extensions. The library takes no item without a tip (it gives
    // none back); Caja shows an item's tip in the window's status bar, and the extension's items have
    // none.
    static Item* newItem(const char* name, const char* label, const char* icon) {
        return caja_menu_item_new(name, label, "", icon);
    }
    static Submenu* newMenu() { return caja_menu_new(); }
    // Both take a reference of their own, as their annotations say.
    static void append(Submenu* menu, Item* item) { caja_menu_append_item(menu, item); }
    static void setSubmenu(Item* item, Submenu* menu) { caja_menu_item_set_submenu(item, menu); }

    static void emitItemsUpdated(gpointer provider) {
        caja_menu_provider_emit_items_updated_signal(CAJA_MENU_PROVIDER(provider));
    }

    // Caja's own menus always hold "Cut", "Copy To" and "Move To" (submenus of the home folder, the
    // desktop and the other pane) on a selection, and "Paste" on a folder's background.
    std::vector<CommandTag> hostsOwnCommands(MenuKind kind) const {
        if (kind == menu_kind::contextualMenuForItems)
            return {command_tag::cut, command_tag::moveTo, command_tag::copyTo};
        if (kind == menu_kind::contextualMenuForContainer) return {command_tag::paste};
        return {};
    }
};

}  // namespace orv::caja
