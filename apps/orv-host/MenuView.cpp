/*
 * Shows menus, directories, the toolbar item and template names as JSON or as text, and finds a
 * menu entry again from what a person typed. Both the text view and the lookup by number leave
 * separators out of the count, so a number read from menuText leads itemByNumber to the same
 * entry; a change to one needs the same change in the other. The lookups return pointers into the
 * Menu they were given, which must outlive them and stay unchanged.
 */
#include "apps/orv-host/MenuView.h"

#include <charconv>
#include <vector>

#include <glib.h>

#include "platform/linux/FreedesktopSymbols.h"

namespace orv::host {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    // The result has at least one part: empty text gives one empty part, and "a//b" gives "a", ""
    // and "b". The parts are views into `text` and are valid only as long as it is.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string padded(const std::string& text, std::size_t width) {
    // The width is counted in characters, not bytes, so that Turkish titles line up: "Şubat" is 6
    // bytes but 5 characters. Text that fills the column or overruns it still gets one space,
    // which keeps it apart from the next column.
    const auto length = static_cast<std::size_t>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
    return length >= width ? text + " " : text + std::string(width - length, ' ');
}

void appendText(const Menu& menu, const std::string& prefix, const std::string& indent, std::string& out) {
    int number = 0;
    for (const auto& item : menu.items) {
        if (item.isSeparator) {
            out += indent + "     ────────\n";
            continue;
        }
        // The prefix carries the numbers of the levels above: the first entry in the submenu of
        // entry 2 gets "2." as prefix and is labelled "2.1". Numbering starts again at 1 in every
        // submenu.
        const std::string label = prefix + std::to_string(++number);
        std::string line = indent + padded(label, 5) + padded(item.title, 26);
        if (item.action == MenuItem::Action::handle) line += "tag " + std::to_string(item.tag);
        else line += item.submenu ? "submenu" : "no action";
        if (item.image)
            line += "   " +
                    (item.image->isEmpty() ? std::string("(empty image)") : imageText(item.image->systemSymbolName));
        if (!item.keyEquivalent.empty()) line += "   key " + item.keyEquivalent;
        out += line + "\n";
        if (item.submenu) appendText(*item.submenu, label + ".", indent + "    ", out);
    }
}

// The command entries of `menu`, without its separators, in order.
std::vector<const MenuItem*> entries(const Menu& menu) {
    // The pointers lead into menu.items, not to copies, so they remain good after this vector is
    // gone.
    std::vector<const MenuItem*> found;
    for (const auto& item : menu.items)
        if (!item.isSeparator) found.push_back(&item);
    return found;
}

}  // namespace

nlohmann::ordered_json menuJson(const Menu& menu) {
    auto items = nlohmann::ordered_json::array();
    for (const auto& item : menu.items) {
        if (item.isSeparator) {
            // Separators are kept in the array, so positions in it match those in the menu and not
            // the numbers of the text view.
            items.push_back({{"separator", true}});
            continue;
        }
        nlohmann::ordered_json entry;
        entry["title"] = item.title;
        entry["tag"] = item.tag;
        // An entry without the action has null here rather than no key. The explicit JSON type
        // gives both branches of the conditional a common type.
        entry["action"] = item.action == MenuItem::Action::handle ? nlohmann::ordered_json("handle:") : nullptr;
        entry["keyEquivalent"] = item.keyEquivalent;
        entry["image"] =
            item.image && !item.image->isEmpty() ? nlohmann::ordered_json(item.image->systemSymbolName) : nullptr;
        // Unlike the action and the image, the submenu has no key at all when the entry has none.
        if (item.submenu) entry["submenu"] = menuJson(*item.submenu);
        items.push_back(std::move(entry));
    }
    return {{"title", menu.title}, {"items", std::move(items)}};
}

std::string menuText(const Menu& menu) {
    if (menu.items.empty()) return "(empty menu)\n";
    std::string out;
    appendText(menu, "", "", out);
    return out;
}

const MenuItem* itemByTitles(const Menu& menu, std::string_view titles) {
    const Menu* level = &menu;
    const MenuItem* found = nullptr;
    for (auto title : split(titles, '/')) {
        // The entry before had no submenu, yet the path goes on: "A/B" finds nothing when A is a
        // plain command.
        if (level == nullptr) return nullptr;
        found = nullptr;
        // Among entries with the same title the first wins. The path was split at each "/", so an
        // entry whose own title contains one is never matched.
        for (const auto* item : entries(*level))
            if (item->title == title) {
                found = item;
                break;
            }
        if (found == nullptr) return nullptr;
        level = found->submenu ? &*found->submenu : nullptr;
    }
    return found;
}

const MenuItem* itemByNumber(const Menu& menu, std::string_view number) {
    const Menu* level = &menu;
    const MenuItem* found = nullptr;
    for (auto part : split(number, '.')) {
        std::size_t index = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
        // Each part must be a number from end to end: "2.", "2a" and a value too large for size_t
        // all find nothing.
        if (level == nullptr || part.empty() || error != std::errc() || end != part.data() + part.size())
            return nullptr;
        const auto items = entries(*level);
        // Numbers start at 1. Zero has to be turned away before the subtraction below, which would
        // wrap around to a huge index.
        if (index < 1 || index > items.size()) return nullptr;
        found = items[index - 1];
        level = found->submenu ? &*found->submenu : nullptr;
    }
    return found;
}

std::string menuKindName(MenuKind kind) {
    // The reverse of parseMenuKind: a kind without a name comes out as its decimal number, which
    // parseMenuKind reads back to the same value.
    switch (kind) {
    case menu_kind::contextualMenuForItems: return "items";
    case menu_kind::contextualMenuForContainer: return "container";
    case menu_kind::contextualMenuForSidebar: return "sidebar";
    case menu_kind::toolbarItemMenu: return "toolbar";
    default: return std::to_string(kind);
    }
}

std::string imageText(const std::string& symbol) {
    // The freedesktop icon name is added in brackets where the table has one for the symbol;
    // otherwise the symbol stands alone.
    if (auto icon = linux_platform::FreedesktopSymbols::iconName(symbol))
        return symbol + " (" + std::string(*icon) + ")";
    return symbol;
}

std::string directoriesView(const std::vector<std::string>& paths, bool json) {
    if (json) return nlohmann::json(paths).dump() + "\n";
    std::string out;
    for (const auto& path : paths) out += path + "\n";
    return out;
}

std::string toolbarView(const FinderSync& finderSync, bool json) {
    const Image image = finderSync.toolbarItemImage();
    // An empty image is null in the JSON, since a default-made JSON value is null, and "(empty
    // image)" in the text.
    if (json)
        return nlohmann::ordered_json{{"name", finderSync.toolbarItemName()},
                                      {"toolTip", finderSync.toolbarItemToolTip()},
                                      {"image", image.isEmpty() ? nlohmann::ordered_json()
                                                                : nlohmann::ordered_json(image.systemSymbolName)}}
                   .dump() +
               "\n";
    return "name: " + finderSync.toolbarItemName() + "\ntoolTip: " + finderSync.toolbarItemToolTip() +
           "\nimage: " + (image.isEmpty() ? std::string("(empty image)") : imageText(image.systemSymbolName)) + "\n";
}

std::string templatesView(const FinderSync& finderSync, bool json) {
    // As the host sees them: the template entries of the container menu's "Yeni dosya" submenu.
    std::vector<std::string> names;
    // Only direct entries of a submenu are looked at, and they are told by their tag, not by the
    // submenu's title, so other commands beside them are left out. The names keep the order of the
    // menu.
    for (const auto& item : finderSync.menuForMenuKind(menu_kind::contextualMenuForContainer).items)
        if (item.submenu)
            for (const auto& entry : item.submenu->items)
                if (!entry.isSeparator && entry.tag == command_tag::newFromTemplate) names.push_back(entry.title);
    // Any list of strings fits this view: one JSON array, or one name a line.
    return directoriesView(names, json);
}

// The line break is added only to the JSON, as menuText already ends its lines with one.
std::string menuView(const Menu& menu, bool json) { return json ? menuJson(menu).dump() + "\n" : menuText(menu); }

}  // namespace orv::host
