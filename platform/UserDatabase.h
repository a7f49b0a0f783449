// The POSIX user database, and the process's own idea of its home folder.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace orv {

struct UserEntry {
    std::optional<std::string> homeDirectory;  // pw_dir, which may be null
};

class UserDatabase {
public:
    virtual ~UserDatabase() = default;

    virtual uid_t realUserID() const = 0;                                // getuid
    virtual std::optional<UserEntry> userEntry(uid_t userID) const = 0;  // getpwuid
    // NSHomeDirectory: for a sandboxed process, its container. Only a fallback.
    virtual std::string processHomeDirectory() const = 0;
};

}  // namespace orv
