// Locating the user's templates folder and listing the names it offers.
#include "templates/Templates.h"

#include <algorithm>
#include <optional>

namespace orv {

FileURL templatesDirectoryURL(const Platform& platform) {
    // The user database names the real home even inside a sandbox, where the process's own home is
    // its container; that home is only the fallback.
    const auto entry = platform.users.userEntry(platform.users.realUserID());
    const std::string home =
        entry && entry->homeDirectory ? *entry->homeDirectory : platform.users.processHomeDirectory();
    return FileURL::fileURLWithPath(home, true).appendingPathComponent(templatesRelativePath, true);
}

std::vector<std::string> templateNames(const Platform& platform) {
    auto listing = platform.fileManager.contentsOfDirectory(templatesDirectoryURL(platform).path());
    if (!listing) return {};

    std::vector<std::string> names;
    for (auto& name : *listing)
        if (!name.starts_with('.')) names.push_back(std::move(name));

    // Sorted before the cap, so the names kept are the ones that sort first, whatever order the
    // listing came in.
    std::ranges::sort(names, [&](const std::string& a, const std::string& b) {
        return platform.collator.localizedStandardCompare(a, b) < 0;
    });
    if (names.size() > maxTemplateItems) names.resize(maxTemplateItems);
    return names;
}

}  // namespace orv
