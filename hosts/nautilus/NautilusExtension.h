// The extension inside GNOME Files' process: the same extension object as everywhere, on a platform
// made of only the components it uses there: GNOME Files as its host, GNOME Files' own GLib main loop
// as its main queue, GNOME Files' session-bus connection for the running check and the posts, the
// display's clipboard as its pasteboard, what GNOME Files tells of each file for its directory flag,
// the process's own home folder, and the bundle that holds the module's file as its own.
//
// GNOME Files asks for two menus: the background menu of the folder a window shows (the extension's
// container menu, with that folder targeted and nothing selected) and the menu of the selected files
// (the items menu, with the selection in GNOME Files' order and the folder that holds it targeted).
// Both are offered only for local files whose paths are text; any other location gets nothing. Each
// leaves out the extension's items whose command GNOME Files' own menu offers beside them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>
#include "hosts/nautilus/NautilusApi.h"

#include "extension/FinderSync.h"
#include "hosts/nautilus/GdkPasteboard.h"
#include "hosts/nautilus/ModuleComponents.h"
#include "hosts/nautilus/NautilusHost.h"
#include "hosts/nautilus/TemplatesWatch.h"
#include "platform/icu/IcuCollator.h"
#include "platform/linux/BundleLauncher.h"
#include "platform/linux/BusNameOwners.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "platform/linux/FreedesktopSymbols.h"
#include "platform/linux/GLibMainQueue.h"
#include "platform/linux/GioWorkspace.h"
#include "platform/linux/LinuxBundle.h"

namespace orv::nautilus {

struct NautilusExtensionOptions {
    // The session bus, whose connection belongs to the file manager and is used as it is; null: there
    // is no bus, so no application counts as running, a launch completes when its process starts and
    // posts go nowhere.
    GDBusConnection* bus = nullptr;
    // The module's own file, whose bundle is the extension's.
    std::string modulePath;
    // Called on the main thread when the items of the menus may have changed (the templates folder's
    // names did), to have GNOME Files ask for its menus again. Must be callable.
    std::function<void()> itemsChanged;
};

// Make it, use it and destroy it on GNOME Files' main thread. Nothing it does waits on the bus, on a
// launch, on the user database or on a selected file while a menu is built or an item is picked, and
// it starts no thread of its own.
class NautilusExtension : public std::enable_shared_from_this<NautilusExtension> {
public:
    static std::shared_ptr<NautilusExtension> make(const NautilusExtensionOptions& options);
    NautilusExtension(const NautilusExtension&) = delete;
    NautilusExtension& operator=(const NautilusExtension&) = delete;

    // New items for the background of `folder`, or none (null).
    GList* backgroundItems(NautilusFileInfo* folder);
    // New items for the selected `files` (a list of NautilusFileInfo), or none (null).
    GList* fileItems(GList* files);

    // Carries out `item` with `context` as the host's targeted folder and selection.
    void activate(const MenuItem& item, const MenuContext& context);

    const NautilusHost& host() const { return host_; }

private:
    explicit NautilusExtension(const NautilusExtensionOptions& options);

    std::optional<MenuContext> backgroundContext(NautilusFileInfo* folder) const;
    std::optional<MenuContext> selectionContext(GList* files) const;
    GList* items(MenuKind kind, const std::string& menuName, MenuContext context, bool folderWritable);

    NautilusHost host_;
    NoMounts mounts_;
    linux_platform::BusNameOwners busNames_;
    linux_platform::BundleLauncher launcher_;
    linux_platform::GioWorkspace workspace_;
    linux_platform::DbusNotificationCenter notifications_;
    GdkPasteboard pasteboard_;
    ModuleFileManager fileManager_;
    ProcessHomeUserDatabase users_;
    linux_platform::LinuxBundle bundle_;
    icu::IcuCollator collator_;
    linux_platform::FreedesktopSymbols symbols_;
    // After the components, so destroyed before them: the tasks it still holds go before anything
    // they could reach.
    linux_platform::GLibMainQueue mainQueue_;
    std::shared_ptr<FinderSync> finderSync_;
    std::optional<TemplatesWatch> templatesWatch_;
};

}  // namespace orv::nautilus
