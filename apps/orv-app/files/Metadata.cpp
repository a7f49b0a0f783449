// Plain POSIX: what each kernel keeps its own way is behind MetadataCalls.h.
#include "apps/orv-app/files/Metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/MetadataCalls.h"

namespace orv::app::files {

namespace {

bool sameOwner(const struct stat& one, const struct stat& other) {
    return one.st_uid == other.st_uid && one.st_gid == other.st_gid;
}

// The owner, through `chown` (fchown or fchownat): where the person may not give it (EPERM) or the
// target holds no such id (EINVAL), the group alone where they may give that, and no piece lost, as
// `cp -a` copies a file of another user's: the copy is the person's own.
template <typename Chown>
void keepOwner(Keeping& keeping, const struct stat& status, const char* call, Chown chown) {
    if (chown(status.st_uid, status.st_gid) == 0) return;
    if (errno == EPERM || errno == EINVAL) {
        if (chown(static_cast<uid_t>(-1), status.st_gid) != 0 && errno != EPERM && errno != EINVAL)
            keeping.set(-1, MetadataPiece::owner, call);
        return;
    }
    keeping.set(-1, MetadataPiece::owner, call);
}

// The extended attributes that a copy keeps (keptAttribute).
void keepAttributes(Keeping& keeping, int source, int target) {
    std::vector<char> names(1024);
    ssize_t length = listAttributes(source, names.data(), names.size());
    while (length < 0 && errno == ERANGE) {
        length = listAttributes(source, nullptr, 0);
        if (length < 0) break;
        names.resize(static_cast<std::size_t>(length) + 1);
        length = listAttributes(source, names.data(), names.size());
    }
    if (length < 0) {
        if (!cannotKeep(errno)) keeping.fail("flistxattr");
        return;
    }
    std::vector<char> value;
    for (ssize_t at = 0; at < length && !keeping.failed();) {
        const std::string_view name(names.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        if (!keptAttribute(name)) continue;
        ssize_t size = readAttribute(source, name.data(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = readAttribute(source, name.data(), value.data(), value.size());
        }
        // Removed, or grown, since it was listed: the source is being changed, and what it has now is
        // read no further.
        if (size < 0 && (errno == attributeGone || errno == ERANGE)) continue;
        if (size < 0) {
            keeping.fail("fgetxattr");
            return;
        }
        keeping.set(writeAttribute(target, name.data(), value.data(), static_cast<std::size_t>(size)),
                    MetadataPiece::attributes, "fsetxattr");
    }
}

}  // namespace

bool cannotKeep(int error) {
    // ENOTSUP is EOPNOTSUPP on Linux, not on the Mac.
    constexpr int refusals[] = {ENOSYS, EOPNOTSUPP, ENOTSUP, EPERM};
    return std::ranges::find(refusals, error) != std::end(refusals);
}

std::variant<MetadataPieces, StepFailure> keepMetadata(int source, const struct stat& status, int target,
                                                       const std::string& name) {
    Keeping keeping(name);
    struct stat now = {};
    if (::fstat(target, &now) != 0) return StepFailure{errno, "fstat(" + name + ")"};
    // The owner first: a change of owner clears the set-id bits that the mode then sets again.
    if (!sameOwner(now, status))
        keepOwner(keeping, status, "fchown", [&](uid_t uid, gid_t gid) { return ::fchown(target, uid, gid); });
    const mode_t mode = status.st_mode & 07777;
    if (!keeping.failed() && (now.st_mode & 07777) != mode) {
        if (::fchmod(target, mode) != 0) {
            keeping.set(-1, MetadataPiece::permissions, "fchmod");
        } else if (struct stat after = {}; ::fstat(target, &after) != 0) {
            keeping.fail("fstat");
        } else if ((after.st_mode & 07777) != mode) {
            keeping.notKept(MetadataPiece::permissions);
        }
    }
    if (!keeping.failed()) keepAcls(keeping, source, target, S_ISDIR(status.st_mode));
    if (!keeping.failed()) keepAttributes(keeping, source, target);
    const timespec times[2] = {accessedAt(status), modifiedAt(status)};
    if (!keeping.failed()) keeping.set(::futimens(target, times), MetadataPiece::times, "futimens");
    return keeping.result();
}

std::variant<MetadataPieces, StepFailure> keepMetadataAt(int folderFd, const std::string& name,
                                                         const struct stat& status) {
    Keeping keeping(name);
    keepOwner(keeping, status, "fchownat",
              [&](uid_t uid, gid_t gid) { return ::fchownat(folderFd, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW); });
    if (!keeping.failed())
        keeping.set(::fchmodat(folderFd, name.c_str(), status.st_mode & 07777, 0), MetadataPiece::permissions,
                    "fchmodat");
    const timespec times[2] = {accessedAt(status), modifiedAt(status)};
    if (!keeping.failed())
        keeping.set(::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW), MetadataPiece::times, "utimensat");
    return keeping.result();
}

}  // namespace orv::app::files
