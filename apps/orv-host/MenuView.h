// Menus and the other answers of the extension as orv-host shows them (plain text with entry numbers, or JSON) and how
// it finds the item that a person names, by its titles or by its number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "extension/FinderSync.h"
#include "platform/Menu.h"

namespace orv::host {

// {"title", "items": [{"separator": true} | {"title", "tag", "action", "keyEquivalent", "image",
// "submenu"?}]}; "action" is "handle:" or null, "image" the symbol name or null.
nlohmann::ordered_json menuJson(const Menu& menu);

// One line per entry; command entries are numbered 1, 2, … and 1.1, 1.2, … inside a submenu.
std::string menuText(const Menu& menu);

// The entry whose titles, from the menu down, joined by "/", are `titles` ("Yeni dosya/Markdown"); the
// first such entry when several have the same titles. Null when there is none.
const MenuItem* itemByTitles(const Menu& menu, std::string_view titles);
// The entry numbered `number` as menuText numbers it ("4", "1.2"); null when there is none.
const MenuItem* itemByNumber(const Menu& menu, std::string_view number);

// "items", "container", "sidebar", "toolbar", or the number.
std::string menuKindName(MenuKind kind);

// "plus.rectangle.on.folder (folder-new)", or the name alone for a symbol with no icon.
std::string imageText(const std::string& symbol);

// What the commands of the same names print, each line ended by a line feed. `json`: one JSON text.
std::string directoriesView(const std::vector<std::string>& paths, bool json);
std::string toolbarView(const FinderSync& finderSync, bool json);
std::string templatesView(const FinderSync& finderSync, bool json);
std::string menuView(const Menu& menu, bool json);

}  // namespace orv::host
