#include "apps/orv-app/files/HardLinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orv::app::files {

namespace {

bool mayHaveCopy(const struct stat& source) { return source.st_nlink > 1 && !S_ISDIR(source.st_mode); }

}  // namespace

std::optional<std::string> HardLinks::copyOf(const struct stat& source) const {
    if (!mayHaveCopy(source)) return std::nullopt;
    const auto found = copies_.find({source.st_dev, source.st_ino});
    if (found == copies_.end()) return std::nullopt;
    return found->second;
}

void HardLinks::copied(const struct stat& source, const std::string& target) {
    if (mayHaveCopy(source)) copies_.insert_or_assign({source.st_dev, source.st_ino}, target);
}

void HardLinks::folderRenamed(const std::string& from, const std::string& to) {
    const std::string prefix = from.ends_with('/') ? from : from + "/";
    for (auto& [identity, target] : copies_) {
        if (target.starts_with(prefix)) target = (to.ends_with('/') ? to : to + "/") + target.substr(prefix.size());
    }
}

StepResult HardLinks::linkTo(const std::string& existing, const std::string& target) {
    // Not following `existing` if it is a symbolic link: the copy of a link is linked as a link, as
    // the source's names were.
    if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, target.c_str(), 0) != 0)
        return StepFailure{errno, "linkat(" + existing + ", " + target + ")"};
    return std::nullopt;
}

}  // namespace orv::app::files
