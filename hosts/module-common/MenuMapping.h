// The one mapping of the extension's menus (through the walk of MenuWalk.h) and of the file manager's
// files onto the GLib menu-provider libraries of GNOME Files (libnautilus-extension 4), Nemo
// (libnemo-extension), Caja (libcaja-extension) and Thunar (libthunarx-3); Dolphin's plugin makes
// Qt's actions through the same walk. The four libraries agree on what a module sees: a file's
// location, its folder's location, whether it is a folder and whether it can be written, and menu
// items made from a name, a label and an icon, with submenus and an "activate" signal. Each module
// names its library's calls in a small `Library` of its own:
//
//   using FileInfo, Item, Submenu;                            the library's types
//   static GFile* location(FileInfo*), parentLocation(FileInfo*);   new references
//   static bool isDirectory(FileInfo*), canWrite(FileInfo*);
//   static FileInfo* fileInfo(gpointer);                      a list element of a selection
//   static Item* newItem(const char* name, const char* label, const char* icon);
//   static Item* newSeparator(const char* name);              where the library has separators
//   static Submenu* newMenu();
//   static void append(Submenu*, Item*), setSubmenu(Item*, Submenu*);   each takes its own reference
//
// Everything here runs on the file manager's main thread and reads nothing from the disk.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gio/gio.h>

#include "hosts/module-common/FileManagerHost.h"
#include "hosts/module-common/LocalPath.h"
#include "hosts/module-common/MenuWalk.h"
#include "platform/Menu.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::module_common {

// Carries out a picked item: the core's item, and the context of its menu.
using Activate = std::function<void(const MenuItem& item, const MenuContext& context)>;

// GTK reads "_" in a menu label as the mark of the next letter's keyboard shortcut, and "__" as one
// "_": the label that shows, and is read out, as `title` is.
std::string labelShowing(const std::string& title);
// Has `item`'s "activate" signal carry out `picked` with `context`; nothing thrown leaves through the
// signal's emission.
void connectActivation(gpointer item, const MenuItem& picked, std::shared_ptr<const MenuContext> context,
                       Activate activate);

// The walk's toolkit (MenuWalk.h) for a menu-provider library: each item a new reference, which a
// submenu's items hand on to their submenu; a picked item carries out its command with `context`.
template <class Library>
struct LibraryToolkit {
    using Item = typename Library::Item*;

    Item separator(const std::string& name) {
        if constexpr (requires(const char* n) { Library::newSeparator(n); }) {
            return Library::newSeparator(name.c_str());
        } else {
            // A library without a separator item makes each row from an item's label, icon and
            // sensitivity alone, so no quieter role can be asked for: a separator is a row that cannot
            // be picked, a gap in the list. Its label is one space, not empty: GTK names a row without
            // text after its widget type, which the accessibility tree then reads out
            // ("GtkModelButton"); a blank name reads as nothing.
            auto* separator = Library::newItem(name.c_str(), " ", nullptr);
            grey(separator);
            return separator;
        }
    }
    Item item(const std::string& name, const std::string& title, const std::string& icon) {
        return Library::newItem(name.c_str(), labelShowing(title).c_str(), icon.empty() ? nullptr : icon.c_str());
    }
    void grey(Item item) { g_object_set(item, "sensitive", FALSE, nullptr); }
    void setSubmenu(Item item, std::vector<Item> children) {
        auto* submenu = Library::newMenu();
        for (Item child : children) Library::append(submenu, child);
        // Both calls take a reference of their own; ours are dropped here.
        for (Item child : children) g_object_unref(child);
        Library::setSubmenu(item, submenu);
        g_object_unref(submenu);
    }
    void carryOut(Item item, const MenuItem& picked) { connectActivation(item, picked, context, activate); }

    std::shared_ptr<const MenuContext> context;
    Activate activate;
};

// Every item of `menu`, in order, as walkMenu makes them, as a new list of new items that the caller
// owns (the file manager frees it); a pick hands the item to `activate` with `context`. Each label
// shows its item's title exactly as the core made it. The list is empty (null) for an empty menu.
template <class Library>
GList* menuItems(const Menu& menu, const std::string& menuName, const std::shared_ptr<const MenuContext>& context,
                 const Activate& activate, bool folderWritable) {
    LibraryToolkit<Library> toolkit{context, activate};
    GList* items = nullptr;
    for (auto* item : walkMenu(toolkit, menu, menuName, folderWritable)) items = g_list_prepend(items, item);
    return g_list_reverse(items);
}

// The items of one kind of menu, made once for what they show and act on, and handed out again while
// those stay the same. GNOME Files' library keeps a reference of its own to each item of a submenu it
// is given, for good: items made anew for every menu would stay alive, a set for every menu asked for,
// as a person goes from a folder's background to its files and back. An item acts on the context it
// was made for, whichever menu shows it, so it is handed out again only for an equal context.
template <class Library>
class KeptMenuItems {
public:
    KeptMenuItems() = default;
    ~KeptMenuItems() { g_list_free_full(items_, g_object_unref); }
    KeptMenuItems(const KeptMenuItems&) = delete;
    KeptMenuItems& operator=(const KeptMenuItems&) = delete;

    // What menuItems gives for these, as a new list of new references that the caller owns: the items
    // made last, where `menu`, `context` and `folderWritable` are those they were made for.
    GList* items(const Menu& menu, const std::string& menuName, MenuContext context, const Activate& activate,
                 bool folderWritable) {
        if (!context_ || menu != menu_ || context != *context_ || folderWritable != folderWritable_) {
            auto kept = std::make_shared<const MenuContext>(std::move(context));
            GList* made = menuItems<Library>(menu, menuName, kept, activate, folderWritable);
            g_list_free_full(items_, g_object_unref);
            items_ = made;
            menu_ = menu;
            context_ = std::move(kept);
            folderWritable_ = folderWritable;
        }
        return g_list_copy_deep(
            items_, [](gconstpointer item, gpointer) { return g_object_ref(const_cast<gpointer>(item)); }, nullptr);
    }

private:
    Menu menu_;
    std::shared_ptr<const MenuContext> context_;  // null until the first items are made
    bool folderWritable_ = true;
    GList* items_ = nullptr;  // references of its own
};

template <class Library>
std::optional<std::string> localPathOf(typename Library::FileInfo* file) {
    linux_platform::GObjectPtr<GFile> location(Library::location(file));
    return localPath(location.get());
}

template <class Library>
std::optional<std::string> localParentPathOf(typename Library::FileInfo* file) {
    linux_platform::GObjectPtr<GFile> parent(Library::parentLocation(file));
    return localPath(parent.get());
}

// The context of the background menu of `folder`: that folder targeted and nothing selected; none
// where the folder is not a local one that the host serves.
template <class Library>
std::optional<MenuContext> backgroundContext(const FileManagerHost& host, typename Library::FileInfo* folder) {
    if (folder == nullptr) return std::nullopt;
    auto path = localPathOf<Library>(folder);
    if (!path || !host.serves(*path)) return std::nullopt;
    return MenuContext{FileURL::fileURLWithPath(*path, true), {}};
}

// The context of the menu of the selected `files`: the folder that holds them targeted (the folder
// shown; the libraries do not say which folder a window shows), the files selected in the file
// manager's order, each a folder where the file manager says so; none unless every file is a local
// one in that one folder, which the host serves.
template <class Library>
std::optional<MenuContext> selectionContext(const FileManagerHost& host, GList* files) {
    if (files == nullptr) return std::nullopt;
    // Files from several folders (search results, starred files) have no one folder: no menu.
    auto folder = localParentPathOf<Library>(Library::fileInfo(files->data));
    if (!folder || !host.serves(*folder)) return std::nullopt;
    MenuContext context{FileURL::fileURLWithPath(*folder, true), {}};
    for (GList* file = files; file != nullptr; file = file->next) {
        auto* info = Library::fileInfo(file->data);
        auto path = localPathOf<Library>(info);
        if (!path || localParentPathOf<Library>(info) != folder) return std::nullopt;
        // The file manager's own word for the item's type: the module's file manager answers the
        // directory flag from it, and never asks the disk.
        context.selected.push_back(FileURL::fileURLWithPath(*path, Library::isDirectory(info)));
    }
    return context;
}

}  // namespace orv::module_common
