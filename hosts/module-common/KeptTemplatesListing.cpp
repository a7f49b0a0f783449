#include "hosts/module-common/KeptTemplatesListing.h"

#include <utility>

#include "templates/Templates.h"

namespace orv::module_common {

std::optional<std::vector<std::string>> KeptTemplatesListing::contentsOfDirectory(const std::string& path) const {
    if (path != templatesFolder_) return files_.contentsOfDirectory(path);
    if (!kept_) {
        auto listing = files_.contentsOfDirectory(path);
        kept_.emplace(listing ? std::optional(templateNamesOf(std::move(*listing), collator_)) : std::nullopt);
    }
    return *kept_;
}

}  // namespace orv::module_common
