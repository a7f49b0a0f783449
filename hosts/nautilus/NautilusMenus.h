// The extension's menus as GNOME Files' menu items. GNOME Files shows an item's label and icon and
// opens an item's submenu; picking an item emits its "activate" signal, which carries out the item's
// command with the targeted folder and selection of the menu the item came from.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hosts/nautilus/NautilusApi.h"

#include "platform/Menu.h"
#include "hosts/nautilus/NautilusHost.h"

namespace orv::nautilus {

// Carries out a picked item: the core's item, and the context of its menu.
using Activate = std::function<void(const MenuItem& item, const MenuContext& context)>;

// Every item of `menu`, in order, as a new list of new items that the caller owns (GNOME Files frees
// it). `menuName` starts every item's identifier ("orv-items-0", "orv-container-0-3"); the
// identifiers are unique within one menu and hold only letters, digits and "-", as an action name
// must. Each label shows its item's title exactly as the core made it; the item that a pick hands to
// `activate` keeps that title. Unless `folderWritable`, the items that would create something in the
// targeted folder ("Yeni dosya" and everything in its submenu) are greyed, as GNOME Files greys its
// own "New Folder…" there. The list is empty (null) for an empty menu.
GList* nautilusMenuItems(const Menu& menu, const std::string& menuName, std::shared_ptr<const MenuContext> context,
                         Activate activate, bool folderWritable = true);

}  // namespace orv::nautilus
