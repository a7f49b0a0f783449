#include "hosts/nautilus/NautilusExtension.h"

#include <algorithm>
#include <utility>

#include "hosts/nautilus/FileInfo.h"
#include "hosts/nautilus/NautilusMenus.h"
#include "link/ActionDelivery.h"
#include "templates/Templates.h"

namespace orv::nautilus {

namespace {

// GNOME Files' own menus already hold these commands beside the extension's: "Cut", "Move to…" and
// "Copy to…" on a selection, "Paste" on a folder's background, with GNOME Files' own progress,
// conflicts and undo. The Finder has no such commands for files, which is why the core offers them;
// in GNOME Files each would be there twice. The core's menus stay as they are (the Finder and
// orv-host show them whole): only the module leaves these out, keeping the order of the rest.
bool hostOffersItsOwn(const MenuItem& item) {
    switch (item.tag) {
    case command_tag::cut:
    case command_tag::paste:
    case command_tag::moveTo:
    case command_tag::copyTo:
        return item.action == MenuItem::Action::handle;
    default:
        return false;
    }
}

Menu withoutHostsOwnCommands(Menu menu) {
    std::erase_if(menu.items, hostOffersItsOwn);
    return menu;
}

}  // namespace

std::shared_ptr<NautilusExtension> NautilusExtension::make(const NautilusExtensionOptions& options) {
    return std::shared_ptr<NautilusExtension>(new NautilusExtension(options));
}

NautilusExtension::NautilusExtension(const NautilusExtensionOptions& options)
    : busNames_(options.bus),
      launcher_(busNames_, g_main_context_default()),
      workspace_(mounts_, busNames_, launcher_),
      // GNOME Files outlives every post: GDBus's own thread writes each out, and a bus daemon that does
      // not read stalls nothing of GNOME Files.
      notifications_(options.bus, linux_platform::PostWriteOut::byTheBusThread),
      fileManager_(mounts_),
      bundle_(options.modulePath) {
    const Platform platform{host_, workspace_, notifications_, pasteboard_, fileManager_, users_, bundle_,
                            mainQueue_, collator_, symbols_};
    // Asked now, without waiting, so that the answer is there when the first command is picked.
    busNames_.watch(mainAppBundleIdentifier);
    finderSync_ = FinderSync::init(platform);
    templatesWatch_.emplace(templatesDirectoryURL(platform).path(), options.itemsChanged);
}

GList* NautilusExtension::backgroundItems(NautilusFileInfo* folder) {
    auto context = backgroundContext(folder);
    if (!context) return nullptr;
    return items(menu_kind::contextualMenuForContainer, "orv-container", std::move(*context),
                 nautilus_file_info_can_write(folder) != FALSE);
}

GList* NautilusExtension::fileItems(GList* files) {
    auto context = selectionContext(files);
    if (!context) return nullptr;
    // The items menu creates nothing in the folder: whether it is writable changes nothing there.
    return items(menu_kind::contextualMenuForItems, "orv-items", std::move(*context), true);
}

std::optional<MenuContext> NautilusExtension::backgroundContext(NautilusFileInfo* folder) const {
    if (folder == nullptr) return std::nullopt;
    auto path = localPath(folder);
    if (!path || !host_.serves(*path)) return std::nullopt;
    return MenuContext{FileURL::fileURLWithPath(*path, true), {}};
}

std::optional<MenuContext> NautilusExtension::selectionContext(GList* files) const {
    if (files == nullptr) return std::nullopt;
    // The folder shown is the one that holds the selection. Files from several folders (search
    // results, starred files) have no one folder: no menu.
    auto folder = localParentPath(NAUTILUS_FILE_INFO(files->data));
    if (!folder || !host_.serves(*folder)) return std::nullopt;
    MenuContext context{FileURL::fileURLWithPath(*folder, true), {}};
    for (GList* file = files; file != nullptr; file = file->next) {
        auto* info = NAUTILUS_FILE_INFO(file->data);
        auto path = localPath(info);
        if (!path || localParentPath(info) != folder) return std::nullopt;
        // GNOME Files' own word for the item's type: the module's file manager answers the directory
        // flag from it, and never asks the disk.
        context.selected.push_back(FileURL::fileURLWithPath(*path, nautilus_file_info_is_directory(info) != FALSE));
    }
    return context;
}

GList* NautilusExtension::items(MenuKind kind, const std::string& menuName, MenuContext context, bool folderWritable) {
    std::weak_ptr<NautilusExtension> weakSelf = weak_from_this();
    auto activate = [weakSelf](const MenuItem& item, const MenuContext& picked) {
        if (auto self = weakSelf.lock()) self->activate(item, picked);
    };
    return nautilusMenuItems(withoutHostsOwnCommands(finderSync_->menuForMenuKind(kind)), menuName,
                             std::make_shared<const MenuContext>(std::move(context)), activate, folderWritable);
}

void NautilusExtension::activate(const MenuItem& item, const MenuContext& context) {
    const auto scope = host_.command(context);
    finderSync_->handle(item);
}

}  // namespace orv::nautilus
