/*
 * Looks a path up first among the templates folders, then among the kept listings, and asks
 * `files_` when either lookup misses.
 */
#include "hosts/module-common/KeptTemplatesListing.h"

#include <algorithm>
#include <utility>

#include "templates/Templates.h"

namespace orv::module_common {

std::optional<std::vector<std::string>> KeptTemplatesListing::contentsOfDirectory(const std::string& path) const {
    // Compared as exact text: the same folder spelled with a trailing slash would bypass the kept
    // listing.
    if (std::find(templatesFolders_.begin(), templatesFolders_.end(), path) == templatesFolders_.end())
        return files_.contentsOfDirectory(path);
    auto kept = kept_.find(path);
    // Tests for the entry, not its value, so a kept failure (nullopt) is not retried.
    if (kept == kept_.end()) {
        auto listing = files_.contentsOfDirectory(path);
        kept =
            kept_.emplace(path, listing ? std::optional(templateNamesOf(std::move(*listing), collator_)) : std::nullopt)
                .first;
    }
    return kept->second;
}

}  // namespace orv::module_common
