#include "apps/orv-app/files/PendingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <random>
#include <utility>

#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/FreeName.h"
#include "apps/orv-app/files/Handles.h"

namespace orv::app::files {

namespace {

constexpr int temporaryLetters = 12;
// Against a folder that already holds temporary names by chance: each try is a fresh random name.
constexpr int temporaryNameTries = 100;
// A folder holding every numbered name up to this one is not searched further.
constexpr unsigned maxNameNumber = 100000;

std::string randomTemporaryName() {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name(pendingFilePrefix);
    for (int at = 0; at < temporaryLetters; ++at) name += letters[random() % letters.size()];
    return name;
}

// Makes a new entry under a fresh temporary `name` with `make` (true when made, else the reason in
// errno), trying other names while the name is taken: 0 when made, else the last try's errno.
int underFreshName(const std::function<bool(const std::string&)>& make, std::string& name) {
    for (int tries = 0; tries < temporaryNameTries; ++tries) {
        name = randomTemporaryName();
        if (make(name)) return 0;
        if (errno != EEXIST) break;
    }
    return errno;
}

// ENOTSUP is EOPNOTSUPP on Linux, not on the Mac.
bool refusesFlag(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }
bool hasNoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

}  // namespace

std::variant<PendingFile, StepFailure> PendingFile::create(int folderFd, mode_t mode) {
    std::string name;
    int fd = -1;
    const int error = underFreshName(
        [&](const std::string& candidate) {
            fd = ::openat(folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd >= 0;
        },
        name);
    if (error != 0) return StepFailure{error, "openat(" + name + ")"};
    return PendingFile(folderFd, std::move(name), fd);
}

std::variant<PendingFile, StepFailure> PendingFile::cloneOf(int folderFd, int source) {
    std::string name;
    Descriptor clone;
    StepFailure failure{0, "fclonefileat"};
    const int error = underFreshName(
        [&](const std::string& candidate) {
            auto made = cloneFileAt(source, folderFd, candidate);
            if (auto* fd = std::get_if<Descriptor>(&made)) {
                clone = std::move(*fd);
                return true;
            }
            failure = std::get<StepFailure>(made);
            errno = failure.error;
            return false;
        },
        name);
    if (error != 0) return failure;
    return PendingFile(folderFd, std::move(name), clone.release());
}

std::variant<PendingFile, StepFailure> PendingFile::linkTo(int folderFd, const Copy& existing) {
    std::string name;
    const int linked = underFreshName(
        [&](const std::string& candidate) {
            return ::linkat(existing.folder->get(), existing.name.c_str(), folderFd, candidate.c_str(), 0) == 0;
        },
        name);
    if (linked != 0) return StepFailure{linked, "linkat(" + existing.name + ", " + name + ")"};
    // Opened to be flushed as a copy is: the file may be one written but not yet flushed, in a folder
    // that is written out only once it is whole.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return PendingFile(folderFd, std::move(name), fd);
    const int error = errno;
    ::unlinkat(folderFd, name.c_str(), 0);  // the name made just now
    return StepFailure{error, "openat(" + name + ")"};
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : folderFd_(other.folderFd_),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      placed_(std::exchange(other.placed_, true)),
      noReplace_(other.noReplace_) {}

PendingFile::~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlinkat(folderFd_, temporary_.c_str(), 0);
}

StepResult PendingFile::flush() {
    if (fd_ < 0) return std::nullopt;
    // On disk before it has its name, so that a crash leaves no named file that is empty or short.
    if (auto failure = writeOutFile(fd_, temporary_)) return failure;
    // close(2) is where some file systems (NFS among them) report a failed write.
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0 && errno != EINTR) return StepFailure{errno, "close(" + temporary_ + ")"};
    return std::nullopt;
}

StepResult PendingFile::place(const std::string& name) {
    if (placed_) return StepFailure{EALREADY, "place(" + name + ")"};
    if (auto failure = flush()) return failure;
    return renameRefusingToReplace(name);
}

StepResult PendingFile::renameRefusingToReplace(const std::string& name) {
    const char* from = temporary_.c_str();
    const char* to = name.c_str();
    if (noReplace_ == NoReplace::rename) {
        const auto refused = renameIfFree(folderFd_, temporary_, folderFd_, name);
        if (!refused) {
            placed_ = true;
            return std::nullopt;
        }
        if (!refusesFlag(refused->error)) return refused;
        noReplace_ = NoReplace::link;
    }
    if (noReplace_ == NoReplace::link) {
        if (::linkat(folderFd_, from, folderFd_, to, 0) == 0) {
            placed_ = true;
            // Two names of one file: the temporary one goes, and if it cannot, the file is whole all the same.
            ::unlinkat(folderFd_, from, 0);
            return std::nullopt;
        }
        if (!hasNoHardLinks(errno)) return StepFailure{errno, "linkat(" + temporary_ + ", " + name + ")"};
        noReplace_ = NoReplace::reserve;
    }
    if (noReplace_ == NoReplace::reserve) {
        const int reserved = ::openat(folderFd_, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (reserved < 0) return StepFailure{errno, "openat(" + name + ")"};
        ::close(reserved);
        if (::renameat(folderFd_, from, folderFd_, to) == 0) {
            placed_ = true;
            return std::nullopt;
        }
        const int error = errno;
        ::unlinkat(folderFd_, to, 0);  // the empty file made just now, Orv's own
        if (error != EEXIST) return StepFailure{error, "renameat(" + temporary_ + ", " + name + ")"};
        // Not even over Orv's own empty file: this file system never replaces by a rename (Debian 13's
        // fusefat), so there the plain rename is the one that refuses a taken name.
        noReplace_ = NoReplace::plainRename;
    }
    if (::renameat(folderFd_, from, folderFd_, to) != 0)
        return StepFailure{errno, "renameat(" + temporary_ + ", " + name + ")"};
    placed_ = true;
    return std::nullopt;
}

StepResult PendingFile::replace(const std::string& name) {
    if (placed_) return StepFailure{EALREADY, "replace(" + name + ")"};
    if (auto failure = flush()) return failure;
    if (::renameat(folderFd_, temporary_.c_str(), folderFd_, name.c_str()) != 0)
        return StepFailure{errno, "renameat(" + temporary_ + ", " + name + ")"};
    placed_ = true;
    return std::nullopt;
}

std::variant<std::string, StepFailure> PendingFile::placeUnderFreeName(const std::string& name) {
    const NumberedName numbered = numberedName(name);
    for (unsigned number = numbered.number; number <= maxNameNumber; ++number) {
        std::string candidate = numbered.withNumber(number);
        auto failure = place(candidate);
        if (!failure) return candidate;
        if (failure->error != EEXIST) return *failure;
    }
    return StepFailure{EEXIST, "a free name up to " + numbered.withNumber(maxNameNumber)};
}

}  // namespace orv::app::files
