/*
 * A fixed table turns symbol names into icon names, and the membership test goes through the same
 * lookup, so the two answers cannot disagree.
 */
#include "platform/linux/FreedesktopSymbols.h"

#include <array>
#include <utility>

namespace orv::linux_platform {

namespace {
// The views point at string literals, so a returned icon name stays valid for the whole run.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> symbolIcons{{
    {"scissors", "edit-cut"},
    {"doc.on.doc", "edit-paste"},
    {"doc.on.clipboard", "edit-copy"},
    {"terminal", "utilities-terminal"},
    {"folder", "folder"},
    {"plus.rectangle.on.folder", "folder-new"},
    {"doc.badge.plus", "document-new"},
}};
}  // namespace

bool FreedesktopSymbols::hasSystemSymbol(std::string_view name) const { return iconName(name).has_value(); }

std::optional<std::string_view> FreedesktopSymbols::iconName(std::string_view symbol) {
    for (const auto& [name, icon] : symbolIcons)
        if (name == symbol) return icon;
    return std::nullopt;
}

}  // namespace orv::linux_platform
