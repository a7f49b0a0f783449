// What the file primitives' tests share: files with holes, a file's bytes and blocks, a child process in
// a mount namespace of its own (for a small tmpfs or a loop image), and a copy through the primitives
// the way the engines make one.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apps/orv-app/files/FileBytes.h"

namespace orv::app::files::test {

// A file of `length` bytes whose data are the given (offset, length) runs of bytes that differ from
// one block to the next; the rest is holes.
void writeSparse(const std::string& path, std::uint64_t length,
                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& data);
void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
// The status of the entry at `path` itself, a link not followed; a test failure when there is none.
struct stat statusOf(const std::string& path);
// The names in `folder`, hidden ones included.
std::vector<std::string> entries(const std::string& folder);

// The child's exit status that says the test cannot run here; `why` becomes the skip's line.
inline constexpr int skipStatus = 77;

// Runs `body` in a forked child, in a mount namespace of its own when `privateMounts`, so that nothing
// it mounts is seen outside or stays mounted. The child's failures are reported by the parent; its exit
// with skipStatus skips the test with `skipWhy`.
void inChild(bool privateMounts, const std::string& skipWhy, const std::function<void()>& body);
// Mounts a tmpfs of `size` ("4m") on `folder`, in the child's namespace; false where that is refused.
bool mountTmpfs(const std::string& folder, const std::string& size);

// Makes each of the system calls (by number) fail with its errno in this process from now on, as a
// file system or kernel that refuses them would: for a forked child only, since it cannot be undone.
void refuseSystemCalls(const std::vector<std::pair<long, int>>& calls);

// The bytes of `source` copied to `name` in `folder` through a PendingFile, placed when `place`
// (else the copy is dropped once made): what copyFileBytes returned.
std::variant<CopiedBytes, StepFailure> copyInto(const std::string& source, const std::string& folder,
                                                const std::string& name, const CopyControl& control = {},
                                                bool place = true);

}  // namespace orv::app::files::test
