// The extension inside GNOME Files' process: the same extension object as everywhere, on the Linux
// platform, with GNOME Files as its host, GNOME Files' own GLib main loop as its main queue, the
// display's clipboard as its pasteboard and the bundle that holds the module's file as its own.
//
// GNOME Files asks for two menus: the background menu of the folder a window shows (the extension's
// container menu, with that folder targeted and nothing selected) and the menu of the selected files
// (the items menu, with the selection in GNOME Files' order and the folder that holds it targeted).
// Both are offered only for local files inside the monitored set; any other location gets nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>
#include "hosts/nautilus/NautilusApi.h"

#include "extension/FinderSync.h"
#include "platform/linux/LinuxPlatform.h"
#include "hosts/nautilus/GdkPasteboard.h"
#include "hosts/nautilus/NautilusHost.h"

namespace orv::nautilus {

struct NautilusExtensionOptions {
    // The session bus, whose connection belongs to the file manager (its exit-on-close is left as
    // the file manager set it); null: posts go nowhere.
    GDBusConnection* bus = nullptr;
    // The module's own file, whose bundle is the extension's.
    std::string modulePath;
    // A mount table file instead of the system's (see makeMountTableFileSource).
    std::optional<std::string> mountTableFile;
};

// Make it, use it and destroy it on GNOME Files' main thread. Nothing it does waits on the bus or on
// a launch while a menu is built, and it starts no thread of its own.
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
    GList* items(MenuKind kind, const std::string& menuName, MenuContext context);

    linux_platform::LinuxPlatform linux_;
    GdkPasteboard pasteboard_;
    NautilusHost host_;
    std::shared_ptr<FinderSync> finderSync_;
};

}  // namespace orv::nautilus
