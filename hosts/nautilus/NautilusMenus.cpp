/*
 * Binds the shared menu mapping to NautilusLibrary, passing the menu, its context, the callback
 * and the writable flag through.
 */
#include "hosts/nautilus/NautilusMenus.h"

namespace orv::nautilus {

GList* nautilusMenuItems(const Menu& menu, const std::string& menuName, std::shared_ptr<const MenuContext> context,
                         Activate activate, bool folderWritable) {
    return module_common::menuItems<NautilusLibrary>(menu, menuName, context, activate, folderWritable);
}

}  // namespace orv::nautilus
