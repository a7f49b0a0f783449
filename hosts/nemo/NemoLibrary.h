// libnemo-extension (Nemo 5.6) as the module's library (see hosts/module-common/MenuMapping.h and
// ModuleExtension.h): its files and menu items, the display's clipboard through GTK 3, and the
// commands Nemo's own menus hold.
#pragma once

#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>

#include <vector>

#include "extension/CommandTag.h"
#include "hosts/module-common/GtkClipboardPasteboard.h"
#include "platform/Menu.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::nemo {

class NemoLibrary {
public:
    using FileInfo = NemoFileInfo;
    using Item = NemoMenuItem;
    using Submenu = NemoMenu;
    using Pasteboard = module_common::GtkClipboardPasteboard;

    NemoLibrary();

    static GFile* location(FileInfo* file) { return nemo_file_info_get_location(file); }
    static GFile* parentLocation(FileInfo* file) { return nemo_file_info_get_parent_location(file); }
    static bool isDirectory(FileInfo* file) { return nemo_file_info_is_directory(file) != FALSE; }
    static bool canWrite(FileInfo* file) { return nemo_file_info_can_write(file) != FALSE; }
    static FileInfo* fileInfo(gpointer data) { return NEMO_FILE_INFO(data); }

    // The library takes no item without a tip (it gives none back); Nemo shows an item's tip in the
    // window's status bar, and the extension's items have none.
    static Item* newItem(const char* name, const char* label, const char* icon) {
        return nemo_menu_item_new(name, label, "", icon);
    }
    // Nemo draws a separator item as a menu's own separator line.
    static Item* newSeparator(const char* name) { return nemo_menu_item_new_separator(name); }
    static Submenu* newMenu() { return nemo_menu_new(); }
    // Both take a reference of their own, as their annotations say.
    static void append(Submenu* menu, Item* item) { nemo_menu_append_item(menu, item); }
    static void setSubmenu(Item* item, Submenu* menu) { nemo_menu_item_set_submenu(item, menu); }

    static void emitItemsUpdated(gpointer provider) {
        nemo_menu_provider_emit_items_updated_signal(NEMO_MENU_PROVIDER(provider));
    }

    // Nemo lets a person choose which of its own commands its menus show (Preferences › Context
    // Menus, the settings org.nemo.preferences.menu-config), and reads that choice each time it builds
    // a menu: "Cut" on a selection and "Paste" on a background are shown unless switched off, "Move
    // to" and "Copy to" on a selection only when switched on. The extension's commands are left out
    // exactly where Nemo shows its own, read from the same settings when the menu is built (GSettings
    // answers from memory; nothing waits).
    std::vector<CommandTag> hostsOwnCommands(MenuKind kind) const;

private:
    bool shows(const char* key, bool byDefault) const;

    // Null where Nemo's settings schema is not installed: Nemo's defaults hold then.
    linux_platform::GObjectPtr<GSettings> menuConfig_;
};

}  // namespace orv::nemo
