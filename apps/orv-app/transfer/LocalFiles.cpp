#include "apps/orv-app/transfer/LocalFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/Metadata.h"
#include "apps/orv-app/files/PendingFile.h"
#include "apps/orv-app/files/SpecialFiles.h"

namespace orv::app::transfer {

namespace {

using files::Descriptor;

Copied copyBytesAndMetadata(const files::SourceFile& source, int target, const std::string& name,
                            const files::CopyControl& control) {
    const auto copied = files::copyFileBytes(source.fd.get(), target, control);
    if (const auto* failure = std::get_if<StepFailure>(&copied)) return *failure;
    auto kept = files::keepMetadata(source.fd.get(), source.status, target, name);
    if (auto* failure = std::get_if<StepFailure>(&kept)) return *failure;
    return CopiedEntry{source.status, std::get<files::MetadataPieces>(kept)};
}

// The entry of status `status`, as copyEntry copies it but for its hard links.
Copied copyOne(const std::string& source, const struct stat& status, int folderFd, const std::string& name,
               const files::CopyControl& control) {
    if (S_ISLNK(status.st_mode)) {
        if (auto failure = files::copySymbolicLink(source, folderFd, name)) return *failure;
        return CopiedEntry{status, {}};
    }
    if (!S_ISREG(status.st_mode)) {
        if (auto failure = files::makeSpecialFile(folderFd, name, status)) return *failure;
        // A FIFO or a device is never opened to give it its metadata: they go by its name.
        auto kept = files::keepMetadataAt(folderFd, name, status);
        if (const auto* unkept = std::get_if<files::MetadataPieces>(&kept)) return CopiedEntry{status, *unkept};
        ::unlinkat(folderFd, name.c_str(), 0);  // made just now, by this copy
        return std::get<StepFailure>(kept);
    }
    auto opened = files::openRegularFile(source);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return *failure;
    const auto& file = std::get<files::SourceFile>(opened);
    const Descriptor target(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target) return StepFailure{errno, "openat(" + name + ")"};
    auto copied = copyBytesAndMetadata(file, target.get(), name, control);
    // Made with O_EXCL just now: this copy's own.
    if (std::holds_alternative<StepFailure>(copied)) ::unlinkat(folderFd, name.c_str(), 0);
    return copied;
}

}  // namespace

GErrorPtr errorFrom(const StepFailure& failure) {
    return GErrorPtr(g_error_new(G_IO_ERROR, g_io_error_from_errno(failure.error), "%s: %s", failure.step.c_str(),
                                 std::strerror(failure.error)));
}

Copied LinkedCopies::copyOnce(const struct stat& source, const std::string& target, const Link& link,
                              const std::function<Copied()>& copy) {
    if (source.st_nlink < 2 || S_ISDIR(source.st_mode)) return copy();
    const std::lock_guard lock(mutex_);
    const auto made = links_.copyOf(source);
    if (made && !link(*made)) return CopiedEntry{source, {}};
    Copied copied = copy();
    if (auto* entry = std::get_if<CopiedEntry>(&copied)) {
        links_.copied(entry->source, target);
        // A name that could not be linked to the copy of another is a file of its own now.
        if (made) entry->unkept.add(files::MetadataPiece::hardLinks);
    }
    return copied;
}

void LinkedCopies::folderRenamed(const std::string& from, const std::string& to) {
    const std::lock_guard lock(mutex_);
    links_.folderRenamed(from, to);
}

Copied copyEntry(const std::string& source, const TargetFolder& folder, const std::string& name,
                 const files::CopyControl& control, LinkedCopies& links) {
    const int folderFd = folder.fd;
    const std::string target = folder.path + "/" + name;
    struct stat status = {};
    if (::lstat(source.c_str(), &status) != 0) return StepFailure{errno, "lstat(" + source + ")"};
    return links.copyOnce(
        status, target, [&](const std::string& existing) { return files::HardLinks::linkTo(existing, target); },
        [&] { return copyOne(source, status, folderFd, name, control); });
}

Copied placeFile(const std::string& source, const TargetFolder& folder, const std::string& name, bool replace,
                 const files::CopyControl& control, LinkedCopies& links,
                 const std::function<void(const std::string&)>& made) {
    auto opened = files::openRegularFile(source);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return *failure;
    const auto& file = std::get<files::SourceFile>(opened);
    const auto put = [&](files::PendingFile& pending) { return replace ? pending.replace(name) : pending.place(name); };
    // One more name of the copy made already, put in the old file's place in one step where it replaces.
    const auto link = [&](const std::string& existing) -> StepResult {
        auto linked = files::PendingFile::linkTo(folder.fd, existing);
        if (auto* failure = std::get_if<StepFailure>(&linked)) return *failure;
        auto& pending = std::get<files::PendingFile>(linked);
        made(pending.temporaryName());
        return put(pending);
    };
    const auto copy = [&]() -> Copied {
        auto created = files::PendingFile::create(folder.fd, 0600);
        if (auto* failure = std::get_if<StepFailure>(&created)) return *failure;
        auto& pending = std::get<files::PendingFile>(created);
        made(pending.temporaryName());
        auto copied = copyBytesAndMetadata(file, pending.fd(), pending.temporaryName(), control);
        if (std::holds_alternative<StepFailure>(copied)) return copied;
        if (auto failure = put(pending)) return *failure;
        return copied;
    };
    return links.copyOnce(file.status, folder.path + "/" + name, link, copy);
}

std::variant<files::MetadataPieces, StepFailure> keepFolderMetadata(const std::string& source, const std::string& target) {
    const Descriptor from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from) return StepFailure{errno, "open(" + source + ")"};
    const Descriptor to(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to) return StepFailure{errno, "open(" + target + ")"};
    struct stat status = {};
    if (::fstat(from.get(), &status) != 0) return StepFailure{errno, "fstat(" + source + ")"};
    return files::keepMetadata(from.get(), status, to.get(), target);
}

long entriesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return -1;
    long count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
    ::closedir(dir);
    return count;
}

StepResult writeOut(const std::string& path) {
    const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return StepFailure{errno, "open(" + path + ")"};
    if (::syncfs(folder.get()) != 0) return StepFailure{errno, "syncfs(" + path + ")"};
    return std::nullopt;
}

StepResult makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) return StepFailure{errno, "mkdir(" + path + ")"};
    return std::nullopt;
}

StepResult renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
    if (errno != EINVAL) return StepFailure{errno, "renameat2(" + to + ")"};
    // A file system without the flag (NFS, some of FUSE's): a folder is renamed only when the name is
    // free a moment before, which is as far as such a file system lets anyone look.
    if (::access(to.c_str(), F_OK) == 0 || errno != ENOENT) return StepFailure{EEXIST, "rename(" + to + ")"};
    if (::rename(from.c_str(), to.c_str()) != 0) return StepFailure{errno, "rename(" + to + ")"};
    return std::nullopt;
}

}  // namespace orv::app::transfer
