// The pieces of a copy's metadata that each kernel keeps in its own way, for Metadata.cpp: ACLs
// (Linux's POSIX ACLs through libacl, with a folder's default ACL; the Mac's extended ACLs) and the
// calls on extended attributes, whose signatures and names differ (Linux keeps the user.* ones, the
// Mac all but the system's own). One side per system: linux/MetadataCalls.cpp, darwin/MetadataCalls.cpp.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "apps/orv-app/files/Metadata.h"

namespace orv::app::files {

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

// The ACLs of `source` onto `target`, both open (a folder's for reading). A new file takes entries
// from its folder's inherited ones, so the target's are replaced even where the source has none; but
// only an ACL of the source's own that is lost counts as not kept.
void keepAcls(Keeping& keeping, int source, int target, bool folder);

// The extended attributes' calls on open files, as listxattr(2), getxattr(2) and setxattr(2) mean them.
ssize_t listAttributes(int fd, char* names, std::size_t size);
ssize_t readAttribute(int fd, const char* name, void* value, std::size_t size);
int writeAttribute(int fd, const char* name, const void* value, std::size_t size);
// Whether the attribute `name` is one a copy keeps: the user's, not the system's (ACLs among them,
// kept above) nor one that needs privileges a copy does not assume.
bool keptAttribute(std::string_view name);
// The errno of a read of an attribute that is gone (ENODATA on Linux, ENOATTR on the Mac).
extern const int attributeGone;

}  // namespace orv::app::files
