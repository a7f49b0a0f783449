// Menus, menu items and images as plain values. The extension builds these; each platform turns them
// into its host's own objects in one place, and turns the host's chosen item back into a `MenuItem`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// A system symbol image by name, or the empty image (no name). The toolbar's image carries an
// accessibility description; menu images carry none.
struct Image {
    std::string systemSymbolName;
    std::optional<std::string> accessibilityDescription;

    bool isEmpty() const { return systemSymbolName.empty(); }
    friend bool operator==(const Image&, const Image&) = default;
};

struct MenuItem;

struct Menu {
    std::string title;
    std::vector<MenuItem> items;  // in the order added

    friend bool operator==(const Menu&, const Menu&) = default;
};

struct MenuItem {
    // The only action an item can carry is the extension object's `handle:`. No item ever has a
    // target: the host delivers the action to the extension object.
    enum class Action { none, handle };

    std::string title;
    Action action = Action::none;
    std::string keyEquivalent;
    std::int64_t tag = 0;
    std::optional<Image> image;
    std::optional<Menu> submenu;
    bool isSeparator = false;

    static MenuItem separatorItem() { return MenuItem{.isSeparator = true}; }
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The host's FIMenuKind. Any 64-bit value can arrive; only 0 to 3 name a menu.
using MenuKind = std::uint64_t;
namespace menu_kind {
inline constexpr MenuKind contextualMenuForItems = 0;
inline constexpr MenuKind contextualMenuForContainer = 1;
inline constexpr MenuKind contextualMenuForSidebar = 2;
inline constexpr MenuKind toolbarItemMenu = 3;
}  // namespace menu_kind

}  // namespace orv
