// libnautilus-extension 4 as the module's library (see hosts/module-common/MenuMapping.h and
// ModuleExtension.h): its files and menu items, the display's clipboard through GTK 4, and the
// commands GNOME Files' own menus hold.
#pragma once

#include <vector>

#include "extension/CommandTag.h"
#include "hosts/nautilus/GdkPasteboard.h"
#include "hosts/nautilus/NautilusApi.h"
#include "platform/Menu.h"

namespace orv::nautilus {

struct NautilusLibrary {
    using FileInfo = NautilusFileInfo;
    using Item = NautilusMenuItem;
    using Submenu = NautilusMenu;
    using Pasteboard = GdkPasteboard;

    static GFile* location(FileInfo* file) { return nautilus_file_info_get_location(file); }
    static GFile* parentLocation(FileInfo* file) { return nautilus_file_info_get_parent_location(file); }
    static bool isDirectory(FileInfo* file) { return nautilus_file_info_is_directory(file) != FALSE; }
    static bool canWrite(FileInfo* file) { return nautilus_file_info_can_write(file) != FALSE; }
    static FileInfo* fileInfo(gpointer data) { return NAUTILUS_FILE_INFO(data); }

    // GNOME Files has no separator item for extensions.
    static Item* newItem(const char* name, const char* label, const char* icon) {
        return nautilus_menu_item_new(name, label, nullptr, icon);
    }
    static Submenu* newMenu() { return nautilus_menu_new(); }
    // Both take a reference of their own in libnautilus-extension 43 to 48, whatever their annotations say.
    static void append(Submenu* menu, Item* item) { nautilus_menu_append_item(menu, item); }
    static void setSubmenu(Item* item, Submenu* menu) { nautilus_menu_item_set_submenu(item, menu); }

    static void emitItemsUpdated(gpointer provider) {
        nautilus_menu_provider_emit_items_updated_signal(NAUTILUS_MENU_PROVIDER(provider));
    }

    // GNOME Files' own menus hold "Cut", "Move to…" and "Copy to…" on a selection and "Paste" on a
    // folder's background.
    std::vector<CommandTag> hostsOwnCommands(MenuKind kind) const {
        if (kind == menu_kind::contextualMenuForItems)
            return {command_tag::cut, command_tag::moveTo, command_tag::copyTo};
        if (kind == menu_kind::contextualMenuForContainer) return {command_tag::paste};
        return {};
    }
};

}  // namespace orv::nautilus
