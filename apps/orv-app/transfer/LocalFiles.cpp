/*
 * Copies single entries between folders that are held open as descriptors, and opens, makes and
 * checks those folders for a walk. A regular file is opened, compared with what the walk recorded,
 * cloned if the file system can do it and otherwise copied byte by byte, then given its metadata.
 * copyEntry writes straight under the final name, while placeFile fills a temporary and gives it
 * the name last. Both go through LinkedCopies, which decides between linking to an earlier copy
 * and making a new one. Failures come back as StepFailure values in the returned variants.
 */
#include "apps/orv-app/transfer/LocalFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/Metadata.h"
#include "apps/orv-app/files/PendingFile.h"
#include "apps/orv-app/files/SpecialFiles.h"

namespace orv::app::transfer {

namespace {

using files::Descriptor;

// The bytes of `source` into `target`, or none where `target` is its clone already (told as one step),
// then its metadata.
Copied copyBytesAndMetadata(const files::OpenFile& source, int target, const std::string& name,
                            const files::CopyControl& control, bool cloned) {
    if (!cloned) {
        const auto copied = files::copyFileBytes(source.fd.get(), target, control);
        if (const auto* failure = std::get_if<StepFailure>(&copied)) return *failure;
    } else if (control.cancelled && control.cancelled()) {
        // A clone has no copy loop that could notice a cancellation, so it is asked for once here.
        // The failure makes copyOne unlink the clone like any other unfinished target.
        return StepFailure{ECANCELED, "cancelled"};
    } else if (control.progress) {
        control.progress(static_cast<std::uint64_t>(source.status.st_size));
    }
    // Metadata comes after the bytes, since writing would move the modification time again. It is
    // read through the open source descriptor, so it belongs to the same file as the bytes.
    auto kept = files::keepMetadata(source.fd.get(), source.status, target, name);
    if (auto* failure = std::get_if<StepFailure>(&kept)) return *failure;
    return CopiedEntry{source.status, std::get<files::MetadataPieces>(kept)};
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
    // The check is made on the opened descriptor, not on the name: the file compared here is the
    // very one that is read afterwards, even if the name is given to another file in between.
    if (files::seenIn(file.status) != files::seenIn(source.seen))
        return files::changedMeanwhile(0, "fstat(" + source.name + ")");
    return opened;
}

// The entry, as copyEntry copies it but for its hard links.
Copied copyOne(const Entry& source, int folderFd, const std::string& name, const files::CopyControl& control) {
    const struct stat& status = source.seen;
    if (!S_ISREG(status.st_mode)) {
        // Regular files skip this check because openSource makes it on their descriptor. The other
        // kinds are not opened here, so their name is compared with the walk's status just before
        // use.
        if (auto changed = files::stillHolds(source.folder.get(), source.name, files::seenIn(status))) return *changed;
    }
    if (S_ISLNK(status.st_mode)) {
        if (auto failure = files::copySymbolicLink(source.folder.get(), source.name, status, folderFd, name))
            return *failure;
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
    auto opened = openSource(source);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return *failure;
    const auto& file = std::get<files::OpenFile>(opened);
    auto cloned = files::cloneFileAt(file.fd.get(), folderFd, name);
    // Only an error that cloneRefused accepts leads on to the ordinary copy below; any other ends
    // the entry here, before a target is opened.
    if (const auto* failure = std::get_if<StepFailure>(&cloned); failure && !files::cloneRefused(failure->error))
        return *failure;
    const bool isClone = std::holds_alternative<Descriptor>(cloned);
    // O_EXCL makes a taken name fail with EEXIST instead of being overwritten, and that is what
    // allows the unlink further down. Mode 0600 keeps the content private until the metadata sets
    // the real mode.
    const Descriptor target =
        isClone
            ? std::get<Descriptor>(std::move(cloned))
            : Descriptor(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target) return StepFailure{errno, "openat(" + name + ")"};
    auto copied = copyBytesAndMetadata(file, target.get(), name, control, isClone);
    // Made with O_EXCL just now: this copy's own.
    if (std::holds_alternative<StepFailure>(copied)) ::unlinkat(folderFd, name.c_str(), 0);
    return copied;
}

}  // namespace

// The null parent marks the top of a walk, which is where stillInPlace stops climbing.
Folder folderOf(files::Descriptor fd, std::string path) {
    return {std::make_shared<const files::Descriptor>(std::move(fd)), std::move(path), nullptr, {}};
}

// The parent is copied to the heap, but its descriptor is shared, so every ancestor stays open for
// as long as a folder below it is in use.
Folder childOf(const Folder& parent, files::Descriptor fd, const std::string& name) {
    return {std::make_shared<const files::Descriptor>(std::move(fd)), parent.pathOf(name),
            std::make_shared<const Folder>(parent), name};
}

StepResult stillInPlace(const Folder& folder) {
    // Climbs from the deepest folder upwards. For /a/b/c in a walk that began at /a, it checks c
    // in b, then b in a; /a itself has no parent and is not checked.
    for (const Folder* at = &folder; at->parent; at = at->parent.get()) {
        if (auto moved = files::stillAt(at->parent->get(), at->name, at->get())) {
            moved->found = files::Cause::changedMeanwhile;
            moved->path = at->path;
            return moved;
        }
    }
    return std::nullopt;
}

Copied LinkedCopies::copyOnce(const struct stat& source, const files::Copy& target, const Link& link,
                              const std::function<Copied()>& copy) {
    // A file with one name needs no lock, so such copies run in parallel. A folder's link count
    // says nothing about hard links, hence its exclusion.
    if (source.st_nlink < 2 || S_ISDIR(source.st_mode)) return copy();
    // Held through the whole copy, not just the lookup: a second thread with another name of the
    // same file waits, then finds the finished copy and links to it.
    const MutexLock lock(mutex_);
    const auto made = links_.copyOf(source);
    // A failed link is not reported; control falls through to a full copy, whose own result is
    // returned. Of names a and b of one file, a is copied and noted, then b becomes a link, or a
    // separate copy marked with hardLinks if linking fails.
    if (made && !link(*made)) return CopiedEntry{source, {}};
    Copied copied = copy();
    if (auto* entry = std::get_if<CopiedEntry>(&copied)) {
        links_.copied(entry->source, target);
        // A name that could not be linked to the copy of another is a file of its own now.
        if (made) entry->unkept.add(files::MetadataPiece::hardLinks);
    }
    return copied;
}

Copied copyEntry(const Entry& source, const Folder& folder, const std::string& name, const files::CopyControl& control,
                 LinkedCopies& links) {
    return links.copyOnce(
        source.seen, {folder.fd, name},
        [&](const files::Copy& existing) { return files::HardLinks::linkTo(existing, folder.get(), name); },
        [&] { return copyOne(source, folder.get(), name, control); });
}

Copied placeFile(const Entry& source, const Folder& folder, const std::string& name, bool replace,
                 const files::CopyControl& control, LinkedCopies& links,
                 const std::function<void(const std::string&)>& made) {
    // Opened before the choice between link and copy, so a source that has changed fails in both
    // cases.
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
    const auto copy = [&]() -> Copied {
        bool isClone = false;
        // Run on the spot to yield one variant: the clone, a new empty file where cloning was
        // refused, or the failure of another kind. isClone is set only for a real clone, which
        // tells the next step to skip the bytes.
        auto created = [&] {
            auto clone = files::PendingFile::cloneOf(folder.get(), file.fd.get());
            if (const auto* refused = std::get_if<StepFailure>(&clone); refused && files::cloneRefused(refused->error))
                return files::PendingFile::create(folder.get(), 0600);
            isClone = std::holds_alternative<files::PendingFile>(clone);
            return clone;
        }();
        if (auto* failure = std::get_if<StepFailure>(&created)) return *failure;
        auto& pending = std::get<files::PendingFile>(created);
        made(pending.temporaryName());
        auto copied = copyBytesAndMetadata(file, pending.fd(), pending.temporaryName(), control, isClone);
        if (std::holds_alternative<StepFailure>(copied)) return copied;
        // The name is given last, when bytes and metadata are complete, so a failure before this
        // point leaves whatever holds the name untouched.
        if (auto failure = put(pending)) return *failure;
        return copied;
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
    struct stat status = {};
    if (::fstat(std::get<Descriptor>(opened).get(), &status) != 0)
        return StepFailure{errno, "fstat(" + source.name + ")"};
    // Compared after opening, so the listing that follows reads the same folder that passed the
    // check.
    if (files::seenIn(status) != files::seenIn(source.seen))
        return files::changedMeanwhile(0, "fstat(" + source.name + ")");
    return opened;
}

// Meant for after the folder is filled: adding entries changes its modification time, and a
// read-only mode given earlier could block them. The status is read afresh from the source
// descriptor.
std::variant<files::MetadataPieces, StepFailure> keepFolderMetadata(int source, int target) {
    struct stat status = {};
    if (::fstat(source, &status) != 0) return StepFailure{errno, "fstat"};
    return files::keepMetadata(source, status, target, "");
}

// Counts direct entries only, without descending. An empty folder gives 0, so callers must keep
// that apart from -1.
long entriesIn(int folderFd, const std::string& name) {
    auto folder = files::openFolder(folderFd, name, files::FolderUse::list);
    if (!std::holds_alternative<files::Descriptor>(folder)) return -1;
    const auto names = files::namesIn(std::get<files::Descriptor>(folder).get());
    if (!std::holds_alternative<std::vector<std::string>>(names)) return -1;
    return static_cast<long>(std::get<std::vector<std::string>>(names).size());
}

// An existing name fails with EEXIST, so a folder that was already there is never taken for a new
// one. The owner's full rights let the copy fill it even when the source is read-only.
StepResult makeFolder(int folderFd, const std::string& name) {
    if (::mkdirat(folderFd, name.c_str(), 0700) != 0) return StepFailure{errno, "mkdirat(" + name + ")"};
    return std::nullopt;
}

}  // namespace orv::app::transfer
