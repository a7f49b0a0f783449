// The Linux side of the metadata's seam: POSIX ACLs through libacl (a folder's default ACL reached
// by its descriptor's name under /proc), and the user.* extended attributes.
#include <acl/libacl.h>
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

// The access ACL, and a folder's default ACL; an ACL that says no more than the mode is none of the
// source's own.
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

ssize_t listAttributes(int fd, char* names, std::size_t size) { return ::flistxattr(fd, names, size); }
ssize_t readAttribute(int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
}
int writeAttribute(int fd, const char* name, const void* value, std::size_t size) {
    return ::fsetxattr(fd, name, value, size, 0);
}
bool keptAttribute(std::string_view name) { return name.starts_with("user."); }
const int attributeGone = ENODATA;

}  // namespace orv::app::files
