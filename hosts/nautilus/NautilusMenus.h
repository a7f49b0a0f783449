// The extension's menus as GNOME Files' menu items, through the one mapping of the GLib libraries'
// modules (hosts/module-common/MenuMapping.h). GNOME Files shows an item's label and icon and opens an item's
// submenu; picking an item emits its "activate" signal, which carries out the item's command with the
// targeted folder and selection of the menu the item came from.
#pragma once

#include <memory>
#include <string>

#include "hosts/module-common/MenuMapping.h"
#include "hosts/nautilus/NautilusLibrary.h"

namespace orv::nautilus {

using module_common::Activate;
using module_common::MenuContext;

// Every item of `menu`, in order, as a new list of new items that the caller owns (GNOME Files frees
// it), as module_common::menuItems makes them. GNOME Files has no separator item: a separator is a
// blank row that cannot be picked.
GList* nautilusMenuItems(const Menu& menu, const std::string& menuName, std::shared_ptr<const MenuContext> context,
                         Activate activate, bool folderWritable = true);

}  // namespace orv::nautilus
