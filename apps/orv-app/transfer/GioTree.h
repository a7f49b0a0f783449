// The engine's view of files through GIO: owning handles, what one item is (its type, size, time and
// identity), and the children of a folder one at a time. The files themselves are copied, renamed and
// removed with the kernel's calls (LocalFiles.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::app::transfer {

using linux_platform::GCharPtr;
using linux_platform::GErrorPtr;
using linux_platform::GObjectPtr;
using FilePtr = GObjectPtr<GFile>;

FilePtr ref(GFile* file);
FilePtr fileFor(const std::string& path);
FilePtr childOf(GFile* folder, const std::string& name);
std::string pathOf(GFile* file);
std::string nameOf(GFile* file);

bool is(const GErrorPtr& error, int code);

struct Info {
    GFileType type = G_FILE_TYPE_UNKNOWN;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::string id;  // device and inode: the same file under any path
    bool isFolder() const { return type == G_FILE_TYPE_DIRECTORY; }
};

// What `file` is (a link itself unless `how` follows links); nothing, and the error, when it cannot
// be read.
std::optional<Info> query(GFile* file, GFileQueryInfoFlags how, GCancellable* cancellable, GErrorPtr& error);

// The children of a folder, one at a time; a failure to read it is in error(). A walk learns only
// each child's type and size: the identity and the time are read by their names, which GIO looks up
// under a lock that the pool's copies take all the time, and the type and size without.
class Children {
public:
    enum Detail { walk, full };
    Children(GFile* folder, GCancellable* cancellable, Detail detail = walk);
    // The next child and what it is; false at the end or on a failure.
    bool next(FilePtr& child, Info& info);
    GErrorPtr& error() { return error_; }

private:
    GCancellable* cancellable_;
    Detail detail_;
    GObjectPtr<GFileEnumerator> enumerator_;
    GErrorPtr error_;
};

struct Measure {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

}  // namespace orv::app::transfer
