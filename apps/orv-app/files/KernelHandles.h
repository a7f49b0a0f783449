// What each kernel's side of the handles seam (linux/Handles.cpp, darwin/Handles.cpp) and the calls
// every POSIX kernel makes alike (PosixHandles.cpp) share.
#pragma once

#include <string>

#include "apps/orv-app/files/Handles.h"

namespace orv::app::files {

// The flags a folder is opened with for `use`, O_NOFOLLOW among them; each kernel's own.
int folderFlags(FolderUse use);

// Whether a failure of renameIfFree says that this file system has no rename that refuses to replace,
// rather than that the name is taken; each kernel tells it by its own errors.
bool renameIfFreeUnsupported(int error);

// The step a failure names: "openat(a.txt)".
inline std::string stepOf(const char* what, const std::string& name) { return std::string(what) + "(" + name + ")"; }

// A name of one component, which cannot reach beyond its folder ("", ".", ".." and paths can).
inline bool oneComponent(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace orv::app::files
