#include "hosts/nautilus/NautilusExtension.h"

#include <utility>

#include "hosts/nautilus/FileInfo.h"
#include "hosts/nautilus/NautilusMenus.h"

namespace orv::nautilus {

namespace {
linux_platform::LinuxPlatformOptions linuxOptions(const NautilusExtensionOptions& options) {
    linux_platform::LinuxPlatformOptions platform;
    platform.bus = options.bus;
    platform.executablePath = options.modulePath;
    platform.mountTableFile = options.mountTableFile;
    return platform;
}
}  // namespace

std::shared_ptr<NautilusExtension> NautilusExtension::make(const NautilusExtensionOptions& options) {
    return std::shared_ptr<NautilusExtension>(new NautilusExtension(options));
}

NautilusExtension::NautilusExtension(const NautilusExtensionOptions& options) : linux_(linuxOptions(options)) {
    // The Linux platform's components, but the clipboard of the file manager's own display.
    const Platform components = linux_.platform(host_);
    finderSync_ = FinderSync::init(Platform{host_, components.workspace, components.notifications, pasteboard_,
                                            components.fileManager, components.users, components.bundle,
                                            components.mainQueue, components.collator, components.symbols});
}

GList* NautilusExtension::backgroundItems(NautilusFileInfo* folder) {
    auto context = backgroundContext(folder);
    if (!context) return nullptr;
    return items(menu_kind::contextualMenuForContainer, "orv-container", std::move(*context));
}

GList* NautilusExtension::fileItems(GList* files) {
    auto context = selectionContext(files);
    if (!context) return nullptr;
    return items(menu_kind::contextualMenuForItems, "orv-items", std::move(*context));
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
        context.selected.push_back(FileURL::fileURLWithPath(*path, nautilus_file_info_is_directory(info) != FALSE));
    }
    return context;
}

GList* NautilusExtension::items(MenuKind kind, const std::string& menuName, MenuContext context) {
    std::weak_ptr<NautilusExtension> weakSelf = weak_from_this();
    auto activate = [weakSelf](const MenuItem& item, const MenuContext& picked) {
        if (auto self = weakSelf.lock()) self->activate(item, picked);
    };
    return nautilusMenuItems(finderSync_->menuForMenuKind(kind), menuName,
                             std::make_shared<const MenuContext>(std::move(context)), activate);
}

void NautilusExtension::activate(const MenuItem& item, const MenuContext& context) {
    const auto scope = host_.command(context);
    finderSync_->handle(item);
}

}  // namespace orv::nautilus
