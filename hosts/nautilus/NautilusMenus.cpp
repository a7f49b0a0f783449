#include "hosts/nautilus/NautilusMenus.h"

#include <utility>

#include "platform/linux/FreedesktopSymbols.h"

namespace orv::nautilus {

namespace {

// What an item's "activate" signal holds; freed with the item.
struct Activation {
    Activate activate;
    MenuItem item;
    std::shared_ptr<const MenuContext> context;
};

void onActivate(NautilusMenuItem*, gpointer data) {
    const auto* activation = static_cast<const Activation*>(data);
    // Nothing thrown may leave through GNOME Files' signal emission: a command that fails does
    // nothing, as the extension absorbs its failures.
    try {
        activation->activate(activation->item, *activation->context);
    } catch (...) {
    }
}

std::string iconName(const MenuItem& item) {
    if (!item.image) return {};
    auto icon = linux_platform::FreedesktopSymbols::iconName(item.image->systemSymbolName);
    return icon ? std::string(*icon) : std::string();
}

NautilusMenuItem* nautilusItem(const MenuItem& item, const std::string& name,
                               const std::shared_ptr<const MenuContext>& context, const Activate& activate) {
    // GNOME Files has no separator item for extensions: a separator is an empty item that cannot be
    // picked, a gap in the list.
    if (item.isSeparator) {
        NautilusMenuItem* separator = nautilus_menu_item_new(name.c_str(), "", nullptr, nullptr);
        g_object_set(separator, "sensitive", FALSE, nullptr);
        return separator;
    }
    const std::string icon = iconName(item);
    NautilusMenuItem* result =
        nautilus_menu_item_new(name.c_str(), item.title.c_str(), nullptr, icon.empty() ? nullptr : icon.c_str());
    if (item.submenu) {
        NautilusMenu* submenu = nautilus_menu_new();
        GList* children = nautilusMenuItems(*item.submenu, name, context, activate);
        for (GList* child = children; child != nullptr; child = child->next)
            nautilus_menu_append_item(submenu, NAUTILUS_MENU_ITEM(child->data));
        // Both calls take a reference of their own in libnautilus-extension 43, whatever their
        // annotations say; ours are dropped here.
        g_list_free_full(children, g_object_unref);
        nautilus_menu_item_set_submenu(result, submenu);
        g_object_unref(submenu);
    }
    if (item.action == MenuItem::Action::handle) {
        MenuItem picked = item;
        picked.submenu.reset();
        g_signal_connect_data(result, "activate", G_CALLBACK(&onActivate),
                              new Activation{activate, std::move(picked), context},
                              [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                              G_CONNECT_DEFAULT);
    }
    return result;
}

}  // namespace

GList* nautilusMenuItems(const Menu& menu, const std::string& menuName, std::shared_ptr<const MenuContext> context,
                         Activate activate) {
    GList* items = nullptr;
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        items = g_list_prepend(items, nautilusItem(menu.items[i], menuName + "-" + std::to_string(i), context, activate));
    return g_list_reverse(items);
}

}  // namespace orv::nautilus
