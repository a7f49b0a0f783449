/*
 * Keeps the monitored folders and the running command's menu context, and answers the extension's
 * questions from them.
 */
#include "hosts/module-common/FileManagerHost.h"

#include <algorithm>

namespace orv::module_common {

void FileManagerHost::setDirectoryURLs(const std::unordered_set<FileURL>& urls) {
    directories_.clear();
    for (const auto& url : urls) directories_.push_back(url.path());
    std::sort(directories_.begin(), directories_.end());
}

std::optional<FileURL> FileManagerHost::targetedURL() const { return context_.targeted; }

std::optional<std::vector<FileURL>> FileManagerHost::selectedItemURLs() const { return context_.selected; }

void FileManagerHost::keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targeted,
                                        const std::vector<FileURL>& selected) {
    pickedContexts_.keep(serial, targeted, selected);
}

bool FileManagerHost::serves(const std::string& path) const {
    return std::any_of(directories_.begin(), directories_.end(), [&](const std::string& folder) {
        // The root already ends in the slash looked for below: with "/a", index 1 holds 'a', not
        // '/'.
        if (folder == "/") return path.starts_with('/');
        // "/media/disk" serves "/media/disk/a" but not "/media/diskette".
        return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
    });
}

// Scopes do not nest: the end of an inner one empties the context for the outer too.
FileManagerHost::CommandScope FileManagerHost::command(const MenuContext& context) {
    context_ = context;
    return CommandScope(*this);
}

}  // namespace orv::module_common
