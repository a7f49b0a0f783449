// The platform operations that every POSIX system has, written once for each platform that runs on
// one (the Linux platform and the in-memory fake alike).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/UserDatabase.h"

namespace orv::posix {

// The names of the direct entries of the folder at `path`, without "." and "..", in the order the
// kernel gives them; none when the folder cannot be opened or read to the end.
std::optional<std::vector<std::string>> listDirectory(const std::string& path);

// Whether `path` is a folder, following symbolic links; none when it cannot be read.
std::optional<bool> isDirectory(const std::string& path);

// getuid and getpwuid_r; the process's home is $HOME (or "/" when unset or empty), as
// NSHomeDirectory falls back to for a process outside a sandbox. Safe to call from any thread as
// long as nothing changes the environment meanwhile.
class PosixUserDatabase final : public UserDatabase {
public:
    uid_t realUserID() const override;
    std::optional<UserEntry> userEntry(uid_t userID) const override;
    std::string processHomeDirectory() const override;
};

}  // namespace orv::posix
