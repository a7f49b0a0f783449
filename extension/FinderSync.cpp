// The extension object's life with the host: the monitored directories and the toolbar item.
#include "extension/FinderSync.h"

namespace orv {

namespace {
constexpr const char* rootFolderPath = "/";
constexpr const char* toolbarName = "Orv";
constexpr const char* toolbarToolTip = "Yeni dosya, terminal ve yol kopyalama";
constexpr const char* toolbarSymbol = "plus.rectangle.on.folder";
}  // namespace

std::shared_ptr<FinderSync> FinderSync::init(const Platform& platform) {
    std::shared_ptr<FinderSync> self(new FinderSync(platform));
    platform.host.setDirectoryURLs(self->monitoredDirectoryURLs());

    // A weak observer: the centre drops it with the object, so the object never unsubscribes.
    std::weak_ptr<const FinderSync> weakSelf = self;
    auto refresh = [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->updateDirectories();
    };
    platform.workspace.addObserver(weakSelf, refresh, WorkspaceNotification::didMount);
    platform.workspace.addObserver(weakSelf, refresh, WorkspaceNotification::didUnmount);
    return self;
}

void FinderSync::updateDirectories() const { platform_.host.setDirectoryURLs(monitoredDirectoryURLs()); }

std::unordered_set<FileURL> FinderSync::monitoredDirectoryURLs() const {
    std::unordered_set<FileURL> urls{FileURL::fileURLWithPath(rootFolderPath)};
    // The boot volume comes back as "/" too; the set keeps it once.
    if (auto volumes = platform_.fileManager.mountedVolumeURLs(VolumeEnumerationOptions::skipHiddenVolumes))
        urls.insert(volumes->begin(), volumes->end());
    return urls;
}

std::string FinderSync::toolbarItemName() const { return toolbarName; }
std::string FinderSync::toolbarItemToolTip() const { return toolbarToolTip; }

Image FinderSync::toolbarItemImage() const {
    if (!platform_.symbols.hasSystemSymbol(toolbarSymbol)) return Image{};
    return Image{toolbarSymbol, toolbarName};
}

}  // namespace orv
