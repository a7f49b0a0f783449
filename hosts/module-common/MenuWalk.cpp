/*
 * Tells the menu walk which items to grey in an unwritable folder and which icon names to show.
 */
#include "hosts/module-common/MenuWalk.h"

#include <algorithm>

#include "extension/CommandTag.h"
#include "platform/linux/FreedesktopSymbols.h"

namespace orv::module_common {

bool creates(const MenuItem& item) {
    // No upper bound: any handled tag numbered above newFileBase also counts as creating.
    if (item.action == MenuItem::Action::handle && item.tag >= command_tag::newFileBase) return true;
    return item.submenu && std::any_of(item.submenu->items.begin(), item.submenu->items.end(), creates);
}

std::string iconName(const MenuItem& item) {
    if (!item.image) return {};
    auto icon = linux_platform::FreedesktopSymbols::iconName(item.image->systemSymbolName);
    // A symbol without a mapping gives an empty name, like a missing image.
    return icon ? std::string(*icon) : std::string();
}

}  // namespace orv::module_common
