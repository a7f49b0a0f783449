#include "hosts/nautilus/NautilusMenus.h"

#include <algorithm>
#include <utility>

#include "extension/CommandTag.h"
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

// GTK reads "_" in a menu label as the mark of the next letter's keyboard shortcut, and "__" as one
// "_": every title is escaped so that it shows, and is read out, as the extension made it.
std::string label(const std::string& title) {
    std::string escaped;
    escaped.reserve(title.size());
    for (const char c : title) {
        escaped += c;
        if (c == '_') escaped += '_';
    }
    return escaped;
}

// Whether picking the item, or an item of its submenu, creates something in the targeted folder.
bool creates(const MenuItem& item) {
    if (item.action == MenuItem::Action::handle && item.tag >= command_tag::newFileBase) return true;
    return item.submenu && std::any_of(item.submenu->items.begin(), item.submenu->items.end(), creates);
}

std::string iconName(const MenuItem& item) {
    if (!item.image) return {};
    auto icon = linux_platform::FreedesktopSymbols::iconName(item.image->systemSymbolName);
    return icon ? std::string(*icon) : std::string();
}

NautilusMenuItem* nautilusItem(const MenuItem& item, const std::string& name,
                               const std::shared_ptr<const MenuContext>& context, const Activate& activate,
                               bool folderWritable) {
    // GNOME Files has no separator item for extensions, and makes each row from an item's label, icon
    // and sensitivity alone, so no quieter role can be asked for: a separator is a row that cannot be
    // picked, a gap in the list. Its label is one space, not empty: GTK names a row without text
    // after its widget type, which the accessibility tree then reads out ("GtkModelButton"); a blank
    // name reads as nothing.
    if (item.isSeparator) {
        NautilusMenuItem* separator = nautilus_menu_item_new(name.c_str(), " ", nullptr, nullptr);
        g_object_set(separator, "sensitive", FALSE, nullptr);
        return separator;
    }
    const std::string icon = iconName(item);
    NautilusMenuItem* result =
        nautilus_menu_item_new(name.c_str(), label(item.title).c_str(), nullptr, icon.empty() ? nullptr : icon.c_str());
    if (!folderWritable && creates(item)) g_object_set(result, "sensitive", FALSE, nullptr);
    if (item.submenu) {
        NautilusMenu* submenu = nautilus_menu_new();
        GList* children = nautilusMenuItems(*item.submenu, name, context, activate, folderWritable);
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
                         Activate activate, bool folderWritable) {
    GList* items = nullptr;
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        items = g_list_prepend(items, nautilusItem(menu.items[i], menuName + "-" + std::to_string(i), context, activate,
                                                   folderWritable));
    return g_list_reverse(items);
}

}  // namespace orv::nautilus
