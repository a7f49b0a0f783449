#include "apps/orv-app/files/Metadata.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orv::app::files {

namespace {

struct FreeAcl {
    void operator()(acl_t acl) const { ::acl_free(acl); }
};
using AclPtr = std::unique_ptr<std::remove_pointer_t<acl_t>, FreeAcl>;

// The pieces given one after another: a piece the file system refuses is noted and the next one tried;
// after a failure nothing more is tried.
class Keeping {
public:
    explicit Keeping(const std::string& name) : name_(name) {}

    bool failed() const { return failure_.has_value(); }
    // The call `call` that set `piece` returned `result`; on -1, errno says whether the piece is not kept
    // or the whole step failed.
    void set(int result, MetadataPiece piece, const char* call) {
        if (result == 0 || failed()) return;
        if (cannotKeep(errno)) unkept_.add(piece);
        else fail(call);
    }
    void fail(const char* call) { failure_ = StepFailure{errno, std::string(call) + "(" + name_ + ")"}; }
    void notKept(MetadataPiece piece) { unkept_.add(piece); }
    std::variant<MetadataPieces, StepFailure> result() const {
        if (failure_) return *failure_;
        return unkept_;
    }

private:
    const std::string& name_;
    MetadataPieces unkept_;
    std::optional<StepFailure> failure_;
};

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

// The access ACL, and a folder's default ACL, of `source` onto `target`. A new file takes entries from
// its folder's default ACL, so the target's are replaced even where the source has none beyond its
// mode; but only an ACL of the source's own that is lost counts as not kept.
void keepAcls(Keeping& keeping, int source, int target, bool folder) {
    const AclPtr access(::acl_get_fd(source));
    if (!access) {
        if (!cannotKeep(errno)) keeping.fail("acl_get_fd");
        return;  // a source file system without ACLs has none to keep
    }
    const bool extended = ::acl_equiv_mode(access.get(), nullptr) == 1;
    if (extended || ::acl_extended_fd(target) == 1) {
        if (::acl_set_fd(target, access.get()) != 0 && (extended || !cannotKeep(errno)))
            keeping.set(-1, MetadataPiece::acl, "acl_set_fd");
    }
    if (!folder || keeping.failed()) return;
    // A default ACL is reached by name only: the descriptor's own, which names the folder it is open on.
    const std::string from = "/proc/self/fd/" + std::to_string(source), to = "/proc/self/fd/" + std::to_string(target);
    const AclPtr defaults(::acl_get_file(from.c_str(), ACL_TYPE_DEFAULT));
    if (!defaults) {
        if (!cannotKeep(errno)) keeping.fail("acl_get_file");
        return;
    }
    if (::acl_entries(defaults.get()) > 0) {
        keeping.set(::acl_set_file(to.c_str(), ACL_TYPE_DEFAULT, defaults.get()), MetadataPiece::acl, "acl_set_file");
        return;
    }
    const AclPtr inherited(::acl_get_file(to.c_str(), ACL_TYPE_DEFAULT));
    if (inherited && ::acl_entries(inherited.get()) > 0 && ::acl_delete_def_file(to.c_str()) != 0 && !cannotKeep(errno))
        keeping.fail("acl_delete_def_file");
}

// The user's extended attributes (user.*): the others are the system's (ACLs among them, kept above)
// or need privileges a copy does not assume.
void keepAttributes(Keeping& keeping, int source, int target) {
    std::vector<char> names(1024);
    ssize_t length = ::flistxattr(source, names.data(), names.size());
    while (length < 0 && errno == ERANGE) {
        length = ::flistxattr(source, nullptr, 0);
        if (length < 0) break;
        names.resize(static_cast<std::size_t>(length) + 1);
        length = ::flistxattr(source, names.data(), names.size());
    }
    if (length < 0) {
        if (!cannotKeep(errno)) keeping.fail("flistxattr");
        return;
    }
    std::vector<char> value;
    for (ssize_t at = 0; at < length && !keeping.failed();) {
        const std::string_view name(names.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        if (!name.starts_with("user.")) continue;
        ssize_t size = ::fgetxattr(source, name.data(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(source, name.data(), value.data(), value.size());
        }
        // Removed, or grown, since it was listed: the source is being changed, and what it has now is
        // read no further.
        if (size < 0 && (errno == ENODATA || errno == ERANGE)) continue;
        if (size < 0) {
            keeping.fail("fgetxattr");
            return;
        }
        keeping.set(::fsetxattr(target, name.data(), value.data(), static_cast<std::size_t>(size), 0),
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
    if (!sameOwner(now, status)) keepOwner(keeping, status, "fchown", [&](uid_t uid, gid_t gid) { return ::fchown(target, uid, gid); });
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
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (!keeping.failed()) keeping.set(::futimens(target, times), MetadataPiece::times, "futimens");
    return keeping.result();
}

std::variant<MetadataPieces, StepFailure> keepMetadataAt(int folderFd, const std::string& name,
                                                         const struct stat& status) {
    Keeping keeping(name);
    keepOwner(keeping, status, "fchownat", [&](uid_t uid, gid_t gid) {
        return ::fchownat(folderFd, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW);
    });
    if (!keeping.failed())
        keeping.set(::fchmodat(folderFd, name.c_str(), status.st_mode & 07777, 0), MetadataPiece::permissions, "fchmodat");
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (!keeping.failed())
        keeping.set(::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW), MetadataPiece::times, "utimensat");
    return keeping.result();
}

}  // namespace orv::app::files
