/*
 * Decides from plain values which menu a right-click gets and with what context, and supplies the
 * commands to leave out and the escaped titles. The functions keep no state of their own. One
 * unfit item refuses the whole request; the list is never trimmed to the items that fit.
 */
#include "hosts/dolphin/DolphinMenuRequest.h"

namespace orv::dolphin {

namespace {
// Needs a path with a slash in it: "/a/b" gives "/a", while "/a" and "/" both give "/".
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

std::optional<MenuRequest> menuRequest(const module_common::FileManagerHost& host,
                                       const std::vector<DolphinItem>& items,
                                       const std::optional<std::string>& shownFolder) {
    if (items.empty()) return std::nullopt;
    // Checked for the whole list first, because the code below dereferences each path and parentOf
    // relies on the leading slash.
    for (const auto& item : items)
        if (!item.path || !item.path->starts_with('/')) return std::nullopt;
    const std::string& first = *items.front().path;
    if (items.size() == 1 && items.front().isDirectory) {
        if (!shownFolder) return std::nullopt;
        if (first == *shownFolder) {
            if (!host.serves(first)) return std::nullopt;
            return MenuRequest{menu_kind::contextualMenuForContainer, {FileURL::fileURLWithPath(first, true), {}}};
        }
    }
    // "/" holds nothing that can be selected in it.
    if (first == "/") return std::nullopt;
    const std::string folder = parentOf(first);
    if (!host.serves(folder)) return std::nullopt;
    module_common::MenuContext context{FileURL::fileURLWithPath(folder, true), {}};
    for (const auto& item : items) {
        // "/" needs its own test: parentOf("/") is "/", so beside "/usr" it would pass as an item
        // of that folder.
        if (*item.path == "/" || parentOf(*item.path) != folder) return std::nullopt;
        context.selected.push_back(FileURL::fileURLWithPath(*item.path, item.isDirectory));
    }
    return MenuRequest{menu_kind::contextualMenuForItems, std::move(context)};
}

std::vector<CommandTag> dolphinsOwnCommands(MenuKind kind, bool showsCopyMoveMenu) {
    if (kind == menu_kind::contextualMenuForItems) {
        if (showsCopyMoveMenu) return {command_tag::cut, command_tag::moveTo, command_tag::copyTo};
        return {command_tag::cut};
    }
    if (kind == menu_kind::contextualMenuForContainer) return {command_tag::paste};
    return {};
}

std::string actionText(const std::string& title) {
    std::string escaped;
    escaped.reserve(title.size());
    for (const char c : title) {
        // Doubles each ampersand: "A&B" becomes "A&&B".
        escaped += c;
        if (c == '&') escaped += '&';
    }
    return escaped;
}

}  // namespace orv::dolphin
