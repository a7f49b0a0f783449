/*
 * Supplies the pieces from which a core menu item becomes a library item: its label, its icon
 * name, whether it creates something, and its "activate" handler. The first three only compute
 * from their input. connectActivation also allocates: each connection owns an Activation record,
 * which onActivate reads and the signal's destroy notify deletes.
 */
#include "hosts/module-common/MenuMapping.h"

#include <algorithm>

#include "extension/CommandTag.h"
#include "platform/linux/FreedesktopSymbols.h"

namespace orv::module_common {

namespace {

// What an item's "activate" signal holds; freed with the item.
struct Activation {
    Activate activate;
    MenuItem item;
    std::shared_ptr<const MenuContext> context;
};

void onActivate(gpointer, gpointer data) {
    const auto* activation = static_cast<const Activation*>(data);
    // Nothing thrown may leave through the file manager's signal emission: a command that fails does
    // nothing, as the extension absorbs its failures.
    try {
        activation->activate(activation->item, *activation->context);
    } catch (...) {
    }
}

}  // namespace

std::string labelShowing(const std::string& title) {
    std::string escaped;
    escaped.reserve(title.size());
    for (const char c : title) {
        escaped += c;
        // The doubling goes character by character: "my_file" becomes "my__file", and "a__b"
        // becomes "a____b".
        if (c == '_') escaped += '_';
    }
    return escaped;
}

bool creates(const MenuItem& item) {
    if (item.action == MenuItem::Action::handle && item.tag >= command_tag::newFileBase) return true;
    // Recursion makes a parent count as soon as one descendant does, at whatever depth; an empty
    // submenu gives false.
    return item.submenu && std::any_of(item.submenu->items.begin(), item.submenu->items.end(), creates);
}

std::string iconName(const MenuItem& item) {
    if (!item.image) return {};
    auto icon = linux_platform::FreedesktopSymbols::iconName(item.image->systemSymbolName);
    return icon ? std::string(*icon) : std::string();
}

void connectActivation(gpointer item, const MenuItem& picked, std::shared_ptr<const MenuContext> context,
                       Activate activate) {
    MenuItem carried = picked;
    // Only the copy drops its submenu; the caller's item keeps its own.
    carried.submenu.reset();
    g_signal_connect_data(item, "activate", G_CALLBACK(&onActivate),
                          new Activation{std::move(activate), std::move(carried), std::move(context)},
                          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace orv::module_common
