// The extension inside Dolphin's process, as the plugin sees it: the hosted extension of the file
// managers' modules (hosts/module-common) behind a face that shows no GLib, since the plugin's Qt
// translation units cannot include GLib's headers (Qt's `signals` keyword is a field name there).
//
// Qt runs its main loop on GLib's default main context (Debian's Qt), so the Linux platform's posts,
// launches and watches run inside Dolphin unchanged. Dolphin has no GDBus connection of its own (its
// bus is Qt's, through libdbus): the extension asks GIO for the session bus without waiting, builds
// its menus meanwhile, copies a path at once, and carries out any other command picked before the
// bus is there once it is.
#pragma once

#include <memory>
#include <string>

#include "hosts/module-common/FileManagerHost.h"
#include "platform/Menu.h"
#include "platform/Pasteboard.h"

namespace orv::dolphin {

// Make it, use it and destroy it on the thread that iterates GLib's default main context (Dolphin's
// GUI thread). Nothing it does there waits on the bus, on a launch, on the user database or on a
// selected file.
class DolphinExtension {
public:
    // `pasteboard` must outlive it. `modulePath` is the plugin's own file, whose bundle is the
    // extension's.
    DolphinExtension(Pasteboard& pasteboard, const std::string& modulePath);
    ~DolphinExtension();
    DolphinExtension(const DolphinExtension&) = delete;
    DolphinExtension& operator=(const DolphinExtension&) = delete;

    // The extension's menu of `kind`, without the commands Dolphin's own menu shows (see
    // dolphinsOwnCommands).
    Menu menu(MenuKind kind, bool showsCopyMoveMenu) const;
    // Carries out `item` with `context` as the host's targeted folder and selection: at once, or once
    // the session bus is there.
    void activate(const MenuItem& item, const module_common::MenuContext& context);

    const module_common::FileManagerHost& host() const;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the bus's answer, which may come after it is gone
};

}  // namespace orv::dolphin
