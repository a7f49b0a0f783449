// libthunarx-3 (Thunar 4.18) as the module's library (see hosts/module-common/MenuMapping.h and
// ModuleExtension.h): its files and menu items, the display's clipboard through GTK 3, and the
// commands Thunar's own menus hold.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

// Some of thunarx's headers do not declare their functions for C++ themselves. GLib's and GTK's,
// included above, do, and must not be read inside a C block: their include guards keep them out of it.
extern "C" {
#include <thunarx/thunarx.h>
}

#include <vector>

#include "extension/CommandTag.h"
#include "hosts/module-common/GtkClipboardPasteboard.h"
#include "platform/Menu.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::thunar {

struct ThunarLibrary {
    using FileInfo = ThunarxFileInfo;
    using Item = ThunarxMenuItem;
    using Submenu = ThunarxMenu;
    using Pasteboard = module_common::GtkClipboardPasteboard;

    // Thunar makes its providers when it asks for menus, and drops those it has not asked for 45
    // seconds; it asks when a window opens and on the key presses a folder's view takes (for its own
    // actions' shortcuts), not only for a right-click.
    static constexpr bool dropsIdleProviders = true;

    static GFile* location(FileInfo* file) { return thunarx_file_info_get_location(file); }
    static GFile* parentLocation(FileInfo* file) {
        linux_platform::GObjectPtr<GFile> location(thunarx_file_info_get_location(file));
        return g_file_get_parent(location.get());
    }
    static bool isDirectory(FileInfo* file) { return thunarx_file_info_is_directory(file) != FALSE; }
    // From what Thunar read of the file when it showed it; nothing is asked of the disk. Where Thunar
    // could not tell, the folder counts as writable, as it does for its own "Create Folder…".
    static bool canWrite(FileInfo* file) {
        linux_platform::GObjectPtr<GFileInfo> info(thunarx_file_info_get_file_info(file));
        if (!info || !g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE)) return true;
        return g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE) != FALSE;
    }
    static FileInfo* fileInfo(gpointer data) { return THUNARX_FILE_INFO(data); }

    // Thunar has no separator item for extensions; it shows an item's tip in the window's status bar,
    // and the extension's items have none.
    static Item* newItem(const char* name, const char* label, const char* icon) {
        return thunarx_menu_item_new(name, label, nullptr, icon);
    }
    static Submenu* newMenu() { return thunarx_menu_new(); }
    // Both take a reference of their own, as the module's tests show.
    static void append(Submenu* menu, Item* item) { thunarx_menu_append_item(menu, item); }
    static void setSubmenu(Item* item, Submenu* menu) { thunarx_menu_item_set_menu(item, menu); }

    // Thunar's own menus hold "Cut" on a selection and "Paste" on a folder's background; it has no
    // "Move to" or "Copy to" there.
    std::vector<CommandTag> hostsOwnCommands(MenuKind kind) const {
        if (kind == menu_kind::contextualMenuForItems) return {command_tag::cut};
        if (kind == menu_kind::contextualMenuForContainer) return {command_tag::paste};
        return {};
    }
};

}  // namespace orv::thunar
