// A module's extension: the hosted extension, with the module's own pasteboard, answering the file
// manager's two menu requests through its library's menu items. `Library` is the module's description
// of its menu-provider library (MenuMapping.h), and also names:
//
//   using Pasteboard;                                  the display's clipboard through the module's GTK
//   std::vector<CommandTag> hostsOwnCommands(MenuKind) const;   what the file manager's own menu holds
//   static void emitItemsUpdated(gpointer provider);  the library's "items-updated" for a provider
//
// The file manager asks for two menus: the background menu of the folder a window shows (the
// extension's container menu, with that folder targeted and nothing selected) and the menu of the
// selected files (the items menu, with the selection in the file manager's order and the folder that
// holds it targeted). Both are offered only for local files whose paths are text; any other location
// gets nothing. Each leaves out the extension's items whose command the file manager's own menu offers
// beside them.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "hosts/module-common/HostedExtension.h"
#include "hosts/module-common/MenuMapping.h"

namespace orv::module_common {

// Make it, use it and destroy it on the file manager's main thread; nothing it does waits.
template <class Library>
class ModuleExtension : public std::enable_shared_from_this<ModuleExtension<Library>> {
public:
    using FileInfo = typename Library::FileInfo;

    static std::shared_ptr<ModuleExtension> make(const ModuleOptions& options) {
        return std::shared_ptr<ModuleExtension>(new ModuleExtension(options));
    }
    ModuleExtension(const ModuleExtension&) = delete;
    ModuleExtension& operator=(const ModuleExtension&) = delete;

    // Items for the background of `folder` (a new list of new references), or none (null).
    GList* backgroundItems(FileInfo* folder) {
        auto context = backgroundContext<Library>(extension_.host(), folder);
        if (!context) return nullptr;
        return items(menu_kind::contextualMenuForContainer, "orv-container", std::move(*context), folder);
    }
    // Items for the selected `files` (a list of the library's file infos; a new list of new
    // references), or none (null).
    GList* fileItems(GList* files) {
        auto context = selectionContext<Library>(extension_.host(), files);
        if (!context) return nullptr;
        // The library gives no file info of the folder that holds the selection.
        return items(menu_kind::contextualMenuForItems, "orv-items", std::move(*context), nullptr);
    }

    // Carries out `item` with `context` as the host's targeted folder and selection.
    void activate(const MenuItem& item, const MenuContext& context) { extension_.activate(item, context); }

    const FileManagerHost& host() const { return extension_.host(); }

private:
    explicit ModuleExtension(const ModuleOptions& options) : extension_(options, pasteboard_) {}

    // `folder` is the library's file info of the targeted folder, or null where it gives none.
    GList* items(MenuKind kind, const std::string& menuName, MenuContext context, FileInfo* folder) {
        std::weak_ptr<ModuleExtension> weakSelf = this->weak_from_this();
        const Activate activate = [weakSelf](const MenuItem& item, const MenuContext& picked) {
            if (auto self = weakSelf.lock()) self->activate(item, picked);
        };
        KeptMenuItems<Library>& kept = kind == menu_kind::contextualMenuForContainer ? backgroundItems_ : fileItems_;
        return kept.items(extension_.menu(kind, library_.hostsOwnCommands(kind)), menuName, std::move(context),
                          activate, folderCountsWritable(kind, [folder] { return Library::canWrite(folder); }));
    }

    Library library_;
    // Before the extension, so destroyed after it.
    typename Library::Pasteboard pasteboard_;
    HostedExtension extension_;
    // The last items of each menu, handed out again for the same folder and selection: a person going
    // from a folder's background to its files and back costs the file manager nothing that stays.
    KeptMenuItems<Library> backgroundItems_;
    KeptMenuItems<Library> fileItems_;
};

}  // namespace orv::module_common
