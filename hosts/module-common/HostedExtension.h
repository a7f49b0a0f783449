// The extension inside a file manager's own process (GNOME Files, Nemo, Caja, Thunar or Dolphin): the
// same extension object as everywhere, on a platform made of only the components it uses there: the
// file manager as its host, the file manager's own main loop on GLib's main context as its main
// queue, the process's session-bus connection for the running check and the posts, the display's
// clipboard as its pasteboard (through the module's own toolkit, GTK or Qt), what the file manager
// tells of each file for its directory flag, the templates folder's listing kept between its watch's
// changes, the process's own home folder, and the bundle that holds the module's file as its own. The
// main application's question about a cut or a paste is answered on the same connection, from the
// file manager's main loop, with what the module kept as it posted. What is the same for the five
// modules lives here; each module maps its file manager's files and menu items onto it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "extension/CommandTag.h"
#include "extension/FinderSync.h"
#include "hosts/module-common/FileManagerHost.h"
#include "hosts/module-common/KeptTemplatesListing.h"
#include "hosts/module-common/ModuleComponents.h"
#include "hosts/module-common/TemplatesWatch.h"
#include "link/gdbus/PickedContextService.h"
#include "platform/icu/IcuCollator.h"
#include "platform/linux/BundleLauncher.h"
#include "platform/linux/BusNameOwners.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "platform/linux/FreedesktopSymbols.h"
#include "platform/linux/GLibMainQueue.h"
#include "platform/linux/GioWorkspace.h"
#include "platform/linux/LinuxBundle.h"
#include "platform/linux/XdgApplicationSupport.h"

namespace orv::module_common {

struct ModuleOptions {
    // The session bus, whose connection belongs to the file manager and is used as it is; null: there
    // is no bus, so no application counts as running, a launch completes when its process starts and
    // posts go nowhere.
    GDBusConnection* bus = nullptr;
    // The module's own file, whose bundle is the extension's.
    std::string modulePath;
    // Called on the main thread when the items of the menus may have changed (the templates folder's
    // names did), to have the file manager ask for its menus again. Must be callable.
    std::function<void()> itemsChanged;
};

// The extension's items that a file manager's own menu of the same kind already holds ("Kes",
// "Yapıştır", "Şuraya taşı…", "Şuraya kopyala…" where it has its own): `menu` without them, the rest
// in their order. Only the commands the extension hands to itself count; the core's menus stay as they
// are (the Finder and orv-host show them whole).
Menu withoutHostsOwnCommands(Menu menu, const std::vector<CommandTag>& hostsOwn);

// Make it, use it and destroy it on the file manager's main thread. Nothing it does waits on the bus,
// on a launch, on the user database or on a selected file while a menu is built or an item is picked,
// and it starts no thread of its own.
class HostedExtension {
public:
    // `pasteboard` must outlive it.
    HostedExtension(const ModuleOptions& options, Pasteboard& pasteboard);
    HostedExtension(const HostedExtension&) = delete;
    HostedExtension& operator=(const HostedExtension&) = delete;

    // The extension's menu of `kind` without the commands in `hostsOwn`, and without "Kes" and
    // "Yapıştır" where the module cannot answer what they concern (no bus, or the object is on the
    // file manager's connection already).
    Menu menu(MenuKind kind, const std::vector<CommandTag>& hostsOwn) const;
    // Carries out `item` with `context` as the host's targeted folder and selection.
    void activate(const MenuItem& item, const MenuContext& context);

    const FileManagerHost& host() const { return host_; }

private:
    FileManagerHost host_;
    link_gdbus::PickedContextService pickedContextService_;
    NoMounts mounts_;
    linux_platform::BusNameOwners busNames_;
    linux_platform::BundleLauncher launcher_;
    linux_platform::GioWorkspace workspace_;
    linux_platform::DbusNotificationCenter notifications_;
    ModuleFileManager fileManager_;
    linux_platform::XdgApplicationSupport applicationSupport_ = linux_platform::XdgApplicationSupport::ofThisProcess();
    linux_platform::LinuxBundle bundle_;
    icu::IcuCollator collator_;
    KeptTemplatesListing templates_;
    linux_platform::FreedesktopSymbols symbols_;
    // After the components, so destroyed before them: the tasks it still holds go before anything
    // they could reach.
    linux_platform::GLibMainQueue mainQueue_;
    std::shared_ptr<FinderSync> finderSync_;
    std::optional<TemplatesWatch> templatesWatch_;
};

}  // namespace orv::module_common
