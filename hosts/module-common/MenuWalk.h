// The one walk of the extension's menus onto a file manager's menu items, whatever its toolkit: which
// item is a separator, which title, icon and submenu each shows, which is greyed and which carries out
// its command when picked. The GLib libraries' modules (MenuMapping.h) and Dolphin's Qt plugin each
// make the items in their own toolkit's objects, through a small `Toolkit` of their own:
//
//   using Item;                                                   a toolkit item, as the walk hands it on
//   Item separator(const std::string& name);
//   Item item(const std::string& name, const std::string& title, const std::string& icon);
//                                                                 `title` as the core made it; `icon`
//                                                                 a freedesktop name, or empty
//   void grey(Item);                                              shown, but cannot be picked
//   void setSubmenu(Item, std::vector<Item> children);
//   void carryOut(Item, const MenuItem& picked);                  picking the item carries out `picked`
//
// It includes no GLib, so that a module whose toolkit's headers clash with GLib's (Qt's) can use it
// where it sees only its own. Everything here runs on the file manager's main thread and reads nothing
// from the disk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Menu.h"

namespace orv::module_common {

// Whether picking the item, or an item of its submenu, creates something in the targeted folder.
bool creates(const MenuItem& item);
// The item's freedesktop icon name, or empty.
std::string iconName(const MenuItem& item);

// Whether the folder the menu of `kind` targets counts as writable, for greying what would create
// something in it: for the container menu, as `folderWritable()` (the file manager's word) says; the
// items menu creates nothing in the folder, so there it always counts as writable and the file manager
// is not asked.
template <class FolderWritable>
bool folderCountsWritable(MenuKind kind, FolderWritable&& folderWritable) {
    return kind != menu_kind::contextualMenuForContainer || folderWritable();
}

// Every item of `menu`, in order, made through `toolkit`. `menuName` starts every item's name
// ("orv-items-0", "orv-container-0-3"); the names are unique within one menu and hold only letters,
// digits and "-", as an action name must. The item that a pick carries out is the core's item, its
// title exactly as the core made it, without its submenu. Unless `folderWritable`, the items that would
// create something in the targeted folder ("Yeni dosya" and everything in its submenu) are greyed, as
// the file managers grey their own "New Folder" there.
template <class Toolkit>
std::vector<typename Toolkit::Item> walkMenu(Toolkit& toolkit, const Menu& menu, const std::string& menuName,
                                             bool folderWritable);

template <class Toolkit>
typename Toolkit::Item walkItem(Toolkit& toolkit, const MenuItem& item, const std::string& name, bool folderWritable) {
    if (item.isSeparator) return toolkit.separator(name);
    auto result = toolkit.item(name, item.title, iconName(item));
    if (!folderWritable && creates(item)) toolkit.grey(result);
    if (item.submenu) toolkit.setSubmenu(result, walkMenu(toolkit, *item.submenu, name, folderWritable));
    if (item.action == MenuItem::Action::handle) {
        MenuItem picked = item;
        picked.submenu.reset();
        toolkit.carryOut(result, picked);
    }
    return result;
}

template <class Toolkit>
std::vector<typename Toolkit::Item> walkMenu(Toolkit& toolkit, const Menu& menu, const std::string& menuName,
                                             bool folderWritable) {
    std::vector<typename Toolkit::Item> items;
    items.reserve(menu.items.size());
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        items.push_back(walkItem(toolkit, menu.items[i], menuName + "-" + std::to_string(i), folderWritable));
    return items;
}

}  // namespace orv::module_common
