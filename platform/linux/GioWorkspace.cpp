/*
 * Turns changes of the mount table into workspace notifications, and serves application and file
 * queries from the collaborators it is given. The workspace keeps a sorted snapshot of mount
 * points; when the source's handler runs, mountsChanged compares it with a fresh one and posts the
 * differences to the observers. The file manager keeps no snapshot and asks the mount source on
 * each listing.
 */
#include "platform/linux/GioWorkspace.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/posix/Posix.h"

namespace orv::linux_platform {

namespace {
// Sorted because std::set_difference in mountsChanged needs both ranges in order. Duplicates stay,
// so stacked mounts are counted.
std::vector<std::string> sortedMountPoints(const MountSource& mounts) {
    std::vector<std::string> points;
    for (auto& entry : mounts.mounts()) points.push_back(std::move(entry.mountPath));
    std::sort(points.begin(), points.end());
    return points;
}
}  // namespace

// The first snapshot is taken before the handler is set, so what is mounted at the start is the
// baseline and is not announced.
GioWorkspace::GioWorkspace(MountSource& mounts, const BusNameOwners& busNames, BundleLauncher& launcher)
    : mounts_(mounts), busNames_(busNames), launcher_(launcher), mountPoints_(sortedMountPoints(mounts)) {
    mounts_.setChangeHandler([this] { mountsChanged(); });
}

// The handler captures this, and the mount source outlives the workspace, so it must be cleared
// here.
GioWorkspace::~GioWorkspace() { mounts_.setChangeHandler(nullptr); }

void GioWorkspace::addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                               WorkspaceNotification name) {
    observers_.add(std::move(observer), std::move(selector), name);
}

void GioWorkspace::mountsChanged() {
    auto now = sortedMountPoints(mounts_);
    std::vector<std::string> gone, added;
    // Equal paths are matched one for one: from {/a, /a, /b} to {/a, /c}, gone is {/a, /b} and
    // added is {/c}, which posts two didUnmount and one didMount.
    std::set_difference(mountPoints_.begin(), mountPoints_.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), mountPoints_.begin(), mountPoints_.end(), std::back_inserter(added));
    // Replaced before anything is posted, so that a change arriving while observers run is
    // compared with this table and not announced twice.
    mountPoints_ = std::move(now);
    for (std::size_t i = 0; i < gone.size(); ++i) observers_.post(WorkspaceNotification::didUnmount);
    for (std::size_t i = 0; i < added.size(); ++i) observers_.post(WorkspaceNotification::didMount);
}

std::size_t GioWorkspace::runningApplicationCount(std::string_view bundleIdentifier) const {
    return busNames_.hasOwner(bundleIdentifier).value_or(false) ? 1 : 0;
}

void GioWorkspace::openApplication(const FileURL& url, OpenConfiguration, LaunchCompletion completion) {
    launcher_.open(url, std::move(completion));
}

std::optional<std::vector<FileURL>> LinuxFileManager::mountedVolumeURLs(VolumeEnumerationOptions options) const {
    const bool skipHidden =
        (static_cast<unsigned>(options) & static_cast<unsigned>(VolumeEnumerationOptions::skipHiddenVolumes)) != 0;
    std::vector<FileURL> urls;
    for (const auto& entry : mounts_.mounts())
        if (entry.shownToUser || !skipHidden) urls.push_back(FileURL::fileURLWithPath(entry.mountPath, true));
    return urls;
}

std::optional<std::vector<std::string>> LinuxFileManager::contentsOfDirectory(const std::string& path) const {
    auto names = posix::listDirectory(path);
    // Names that are not valid UTF-8 are dropped, so such files are invisible to callers; the
    // others keep their order. A failed listing stays none, distinct from an empty folder.
    if (names)
        std::erase_if(*names,
                      [](const std::string& name) { return !g_utf8_validate_len(name.data(), name.size(), nullptr); });
    return names;
}

std::optional<bool> LinuxFileManager::isDirectory(const FileURL& url) const { return posix::isDirectory(url.path()); }

}  // namespace orv::linux_platform
