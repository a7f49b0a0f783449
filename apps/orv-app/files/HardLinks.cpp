#include "apps/orv-app/files/HardLinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orv::app::files {

namespace {

bool mayHaveCopy(const struct stat& source) { return source.st_nlink > 1 && !S_ISDIR(source.st_mode); }

}  // namespace

std::optional<Copy> HardLinks::copyOf(const struct stat& source) const {
    if (!mayHaveCopy(source)) return std::nullopt;
    const auto found = copies_.find({source.st_dev, source.st_ino});
    if (found == copies_.end()) return std::nullopt;
    return found->second;
}

void HardLinks::copied(const struct stat& source, Copy target) {
    if (mayHaveCopy(source)) copies_.insert_or_assign({source.st_dev, source.st_ino}, std::move(target));
}

StepResult HardLinks::linkTo(const Copy& existing, int folderFd, const std::string& name) {
    // Not following `existing` if it is a symbolic link: the copy of a link is linked as a link, as
    // the source's names were.
    if (::linkat(existing.folder->get(), existing.name.c_str(), folderFd, name.c_str(), 0) != 0)
        return StepFailure{errno, "linkat(" + existing.name + ", " + name + ")"};
    return std::nullopt;
}

}  // namespace orv::app::files
