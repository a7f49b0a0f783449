// Which of the extension's menus Dolphin asks for, and for what. Dolphin hands its file item action
// plugins one list of items for every context menu: the folder a view shows, alone, for the view's
// background, and the selected items for a selection. One selected folder looks the same as a
// background, so the folder the window shows tells them apart: the background's item is that very
// folder, and a selected item never is. Neither Qt nor GLib is seen here; the plugin turns Dolphin's
// items into these values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "extension/CommandTag.h"
#include "hosts/module-common/FileManagerHost.h"
#include "platform/Menu.h"

namespace orv::dolphin {

// One of the items Dolphin hands over: its local path when it has one the extension can hand on
// (absolute, without a trailing slash, UTF-8), and whether Dolphin lists it as a folder.
struct DolphinItem {
    std::optional<std::string> path;
    bool isDirectory = false;
};

struct MenuRequest {
    MenuKind kind;
    module_common::MenuContext context;
};

// The menu for `items` in a window that shows the folder `shownFolder` (none where the window cannot
// tell), or none:
// - one item that is the shown folder: the container menu, that folder targeted, nothing selected;
// - otherwise the items menu, the folder that holds the items targeted, the items selected in
//   Dolphin's order; only where every item is a local one in that one folder (search results from
//   several folders get nothing);
// - where the window does not tell which folder it shows, a lone folder could be either, and gets
//   nothing;
// and only for what `host` serves.
std::optional<MenuRequest> menuRequest(const module_common::FileManagerHost& host,
                                       const std::vector<DolphinItem>& items,
                                       const std::optional<std::string>& shownFolder);

// The extension's commands that Dolphin's own menu of `kind` already shows: "Kes" on a selection,
// with "Yapıştır" (which Dolphin shows on a background whenever its clipboard holds files to paste),
// and "Şuraya taşı…", "Şuraya kopyala…" where Dolphin is set to show its "Copy To" and "Move To"
// submenus (`showsCopyMoveMenu`, off by default).
std::vector<CommandTag> dolphinsOwnCommands(MenuKind kind, bool showsCopyMoveMenu);

// Qt reads "&" in an action's text as the mark of the next letter's shortcut, and "&&" as one "&":
// the text that shows, and is read out, as `title` is.
std::string actionText(const std::string& title);

}  // namespace orv::dolphin
