// The Mac's side of the metadata's seam: its extended ACLs (access control entries, inheritance
// among them) through acl_get_fd/acl_set_fd, and every extended attribute but the system's own, with
// the Mac's signatures (a position and options).
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <memory>
#include <type_traits>

#include "apps/orv-app/files/MetadataCalls.h"

namespace orv::app::files {

namespace {

struct FreeAcl {
    void operator()(acl_t acl) const { ::acl_free(acl); }
};
using AclPtr = std::unique_ptr<std::remove_pointer_t<acl_t>, FreeAcl>;

}  // namespace

// A folder's entries that its new children inherit are entries of its own ACL here, copied with it.
void keepAcls(Keeping& keeping, int source, int target, bool) {
    const AclPtr access(::acl_get_fd(source));
    if (access) {
        keeping.set(::acl_set_fd(target, access.get()), MetadataPiece::acl, "acl_set_fd");
        return;
    }
    // ENOENT: the source has no ACL; else its file system has none to keep.
    if (errno != ENOENT) {
        if (!cannotKeep(errno)) keeping.fail("acl_get_fd");
        return;
    }
    // What the target inherited from its folder goes: the copy has the source's entries, none.
    const AclPtr inherited(::acl_get_fd(target));
    if (!inherited) return;
    const AclPtr none(::acl_init(0));
    if (!none) {
        keeping.fail("acl_init");
        return;
    }
    if (::acl_set_fd(target, none.get()) != 0 && !cannotKeep(errno)) keeping.fail("acl_set_fd");
}

ssize_t listAttributes(int fd, char* names, std::size_t size) { return ::flistxattr(fd, names, size, 0); }
ssize_t readAttribute(int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size, 0, 0);
}
int writeAttribute(int fd, const char* name, const void* value, std::size_t size) {
    return ::fsetxattr(fd, name, value, size, 0, 0);
}
// The system's attributes (com.apple.system.*, System Integrity Protection's com.apple.rootless) are
// set by the system alone.
bool keptAttribute(std::string_view name) {
    return !name.starts_with("com.apple.system.") && name != "com.apple.rootless";
}
const int attributeGone = ENOATTR;

}  // namespace orv::app::files
