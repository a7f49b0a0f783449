// Locating the user's templates folder and listing the names it offers.
#include "templates/Templates.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace orv {

std::vector<FileURL> templatesDirectoryURLs(const ApplicationSupport& applicationSupport) {
    std::vector<FileURL> folders;
    for (const auto& support : applicationSupport.applicationSupportDirectories())
        folders.push_back(support.appendingPathComponent(templatesSubfolder, true));
    return folders;
}

std::vector<FileURL> templatesDirectoryURLs(const Platform& platform) {
    return templatesDirectoryURLs(platform.applicationSupport);
}

FileURL templatesDirectoryURL(const Platform& platform) { return templatesDirectoryURLs(platform).front(); }

std::vector<std::string> templateNames(const Platform& platform) {
    std::optional<std::vector<std::string>> listing;
    for (const auto& folder : templatesDirectoryURLs(platform))
        if ((listing = platform.fileManager.contentsOfDirectory(folder.path()))) break;
    if (!listing) return {};
    return templateNamesOf(std::move(*listing), platform.collator);
}

std::vector<std::string> templateNamesOf(std::vector<std::string> listing, const Collator& collator) {
    // The host waits for the menu while this runs, and the folder may hold far more names than the
    // menu shows. Rather than sorting them all, the walk keeps the names that sort first so far, in
    // sorted order: a name that does not sort before the last of them costs one comparison; one
    // that does is placed by binary search. The comparison is a total order, so this keeps exactly
    // the names, and the order, that sorting everything and then cutting would.
    const auto before = [&](const std::string& a, const std::string& b) {
        return collator.localizedStandardCompare(a, b) < 0;
    };
    const auto named = [](const std::string* name) -> const std::string& { return *name; };
    std::vector<std::string*> first;
    first.reserve(maxTemplateItems);
    for (auto& name : listing) {
        if (name.starts_with('.')) continue;
        // A name that does not sort before the last kept one goes after it, if anywhere: one
        // comparison, and a listing that comes sorted (the module's kept one) costs one for each name.
        if (!first.empty() && !before(name, *first.back())) {
            if (first.size() < maxTemplateItems) first.push_back(&name);
            continue;
        }
        if (first.size() == maxTemplateItems) first.pop_back();
        first.insert(std::ranges::upper_bound(first, name, before, named), &name);
    }

    std::vector<std::string> names;
    names.reserve(first.size());
    for (auto* name : first) names.push_back(std::move(*name));
    return names;
}

}  // namespace orv
