#include "apps/orv-app/transfer/LocalFiles.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/PendingFile.h"
#include "apps/orv-app/files/SpecialFiles.h"

namespace orv::app::transfer {

namespace {

using files::Descriptor;

// The user's extended attributes (user.*) of `source` onto `target`, as `cp -a` copies them; a file
// system without them is no failure.
void keepAttributes(int source, int target) {
    std::vector<char> names(1024);
    ssize_t length = ::flistxattr(source, names.data(), names.size());
    if (length < 0 && errno == ERANGE) {
        length = ::flistxattr(source, nullptr, 0);
        if (length <= 0) return;
        names.resize(static_cast<std::size_t>(length));
        length = ::flistxattr(source, names.data(), names.size());
    }
    std::vector<char> value;
    for (ssize_t at = 0; length > 0 && at < length;) {
        const std::string_view name(names.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        if (!name.starts_with("user.")) continue;
        const ssize_t size = ::fgetxattr(source, name.data(), nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size));
        if (::fgetxattr(source, name.data(), value.data(), value.size()) == size)
            ::fsetxattr(target, name.data(), value.data(), value.size(), 0);
    }
}

// Owner (where the person may give it: as `cp -a`, a failure to is none), then the mode, which a
// change of owner may have cleared of its set-id bits, then the times.
StepResult keepMetadata(int target, const struct stat& source, const std::string& name) {
    struct stat now {};
    if (::fstat(target, &now) != 0) return StepFailure{errno, "fstat(" + name + ")"};
    if ((now.st_uid != source.st_uid || now.st_gid != source.st_gid) && ::fchown(target, source.st_uid, source.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(target, static_cast<uid_t>(-1), source.st_gid);
    }
    if ((now.st_mode & 07777) != (source.st_mode & 07777) && ::fchmod(target, source.st_mode & 07777) != 0)
        return StepFailure{errno, "fchmod(" + name + ")"};
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(target, times) != 0) return StepFailure{errno, "futimens(" + name + ")"};
    return std::nullopt;
}

// The one way every copy, file or folder, is given the metadata of its source: both open.
StepResult keepMetadataOf(int source, int target, const struct stat& status, const std::string& name) {
    keepAttributes(source, target);
    return keepMetadata(target, status, name);
}

StepResult copyBytesAndMetadata(const files::OpenFile& source, int target, const std::string& name,
                                const files::CopyControl& control) {
    const auto copied = files::copyFileBytes(source.fd.get(), target, control);
    if (const auto* failure = std::get_if<StepFailure>(&copied)) return *failure;
    return keepMetadataOf(source.fd.get(), target, source.status, name);
}

// What the walk saw as a regular file, opened if it still is that file.
std::variant<files::OpenFile, StepFailure> openSource(const Entry& source) {
    auto opened = files::openFileAt(source.folder.get(), source.name);
    if (auto* failure = std::get_if<StepFailure>(&opened)) {
        // A link or anything else but a file where the walk saw a file.
        if (failure->error == ELOOP || failure->error == EINVAL) failure->found = files::Cause::changedMeanwhile;
        return *failure;
    }
    const auto& file = std::get<files::OpenFile>(opened);
    if (files::seenIn(file.status) != files::seenIn(source.seen)) return files::changedMeanwhile(0, "fstat(" + source.name + ")");
    return opened;
}

// The entry, as copyEntry copies it but for its hard links.
std::variant<struct stat, StepFailure> copyOne(const Entry& source, int folderFd, const std::string& name,
                                               const files::CopyControl& control) {
    const struct stat& status = source.seen;
    if (!S_ISREG(status.st_mode)) {
        if (auto changed = files::stillHolds(source.folder.get(), source.name, files::seenIn(status))) return *changed;
    }
    if (S_ISLNK(status.st_mode)) {
        if (auto failure = files::copySymbolicLink(source.folder.get(), source.name, status, folderFd, name)) return *failure;
        return status;
    }
    if (!S_ISREG(status.st_mode)) {
        if (auto failure = files::makeSpecialFile(folderFd, name, status)) return *failure;
        // A FIFO or a device is never opened to give it its metadata: they go by its name.
        [[maybe_unused]] const int owned = ::fchownat(folderFd, name.c_str(), status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW);
        StepResult failure;
        if (::fchmodat(folderFd, name.c_str(), status.st_mode & 07777, 0) != 0)
            failure = StepFailure{errno, "fchmodat(" + name + ")"};
        if (!failure) failure = files::keepTimes(folderFd, name, status);
        if (!failure) return status;
        ::unlinkat(folderFd, name.c_str(), 0);  // made just now, by this copy
        return *failure;
    }
    auto opened = openSource(source);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return *failure;
    const auto& file = std::get<files::OpenFile>(opened);
    const Descriptor target(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target) return StepFailure{errno, "openat(" + name + ")"};
    if (auto failure = copyBytesAndMetadata(file, target.get(), name, control)) {
        ::unlinkat(folderFd, name.c_str(), 0);  // made with O_EXCL just now: this copy's own
        return *failure;
    }
    return file.status;
}

}  // namespace

Folder folderOf(files::Descriptor fd, std::string path) {
    return {std::make_shared<const files::Descriptor>(std::move(fd)), std::move(path), nullptr, {}};
}

Folder childOf(const Folder& parent, files::Descriptor fd, const std::string& name) {
    return {std::make_shared<const files::Descriptor>(std::move(fd)), parent.pathOf(name),
            std::make_shared<const Folder>(parent), name};
}

StepResult stillInPlace(const Folder& folder) {
    for (const Folder* at = &folder; at->parent; at = at->parent.get()) {
        if (auto moved = files::stillAt(at->parent->get(), at->name, at->get())) {
            moved->found = files::Cause::changedMeanwhile;
            moved->path = at->path;
            return moved;
        }
    }
    return std::nullopt;
}

LinkedCopies::Copied LinkedCopies::copyOnce(const struct stat& source, const files::Copy& target, const Link& link,
                                            const std::function<Copied()>& copy) {
    if (source.st_nlink < 2 || S_ISDIR(source.st_mode)) return copy();
    const std::lock_guard lock(mutex_);
    if (const auto made = links_.copyOf(source); made && !link(*made)) return source;
    Copied copied = copy();
    if (const auto* status = std::get_if<struct stat>(&copied)) links_.copied(*status, target);
    return copied;
}

std::variant<struct stat, StepFailure> copyEntry(const Entry& source, const Folder& folder, const std::string& name,
                                                 const files::CopyControl& control, LinkedCopies& links) {
    return links.copyOnce(
        source.seen, {folder.fd, name},
        [&](const files::Copy& existing) { return files::HardLinks::linkTo(existing, folder.get(), name); },
        [&] { return copyOne(source, folder.get(), name, control); });
}

std::variant<struct stat, StepFailure> placeFile(const Entry& source, const Folder& folder, const std::string& name,
                                                 bool replace, const files::CopyControl& control, LinkedCopies& links,
                                                 const std::function<void(const std::string&)>& made) {
    auto opened = openSource(source);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return *failure;
    const auto& file = std::get<files::OpenFile>(opened);
    const auto put = [&](files::PendingFile& pending) { return replace ? pending.replace(name) : pending.place(name); };
    // One more name of the copy made already, put in the old file's place in one step where it replaces.
    const auto link = [&](const files::Copy& existing) -> StepResult {
        auto linked = files::PendingFile::linkTo(folder.get(), existing);
        if (auto* failure = std::get_if<StepFailure>(&linked)) return *failure;
        auto& pending = std::get<files::PendingFile>(linked);
        made(pending.temporaryName());
        return put(pending);
    };
    const auto copy = [&]() -> LinkedCopies::Copied {
        auto created = files::PendingFile::create(folder.get(), 0600);
        if (auto* failure = std::get_if<StepFailure>(&created)) return *failure;
        auto& pending = std::get<files::PendingFile>(created);
        made(pending.temporaryName());
        if (auto failure = copyBytesAndMetadata(file, pending.fd(), pending.temporaryName(), control)) return *failure;
        if (auto failure = put(pending)) return *failure;
        return file.status;
    };
    return links.copyOnce(file.status, {folder.fd, name}, link, copy);
}

std::variant<files::Descriptor, StepFailure> openSourceFolder(const Entry& source) {
    auto opened = files::openFolder(source.folder.get(), source.name, files::FolderUse::list);
    if (auto* failure = std::get_if<StepFailure>(&opened)) {
        // A link, or no longer a folder, where the walk saw a folder.
        if (failure->error == ELOOP || failure->error == ENOTDIR) failure->found = files::Cause::changedMeanwhile;
        return *failure;
    }
    struct stat status {};
    if (::fstat(std::get<Descriptor>(opened).get(), &status) != 0) return StepFailure{errno, "fstat(" + source.name + ")"};
    if (files::seenIn(status) != files::seenIn(source.seen)) return files::changedMeanwhile(0, "fstat(" + source.name + ")");
    return opened;
}

StepResult keepFolderMetadata(int source, int target) {
    struct stat status {};
    if (::fstat(source, &status) != 0) return StepFailure{errno, "fstat"};
    return keepMetadataOf(source, target, status, "");
}

StepResult makeFolder(int folderFd, const std::string& name) {
    if (::mkdirat(folderFd, name.c_str(), 0700) != 0) return StepFailure{errno, "mkdirat(" + name + ")"};
    return std::nullopt;
}

}  // namespace orv::app::transfer
