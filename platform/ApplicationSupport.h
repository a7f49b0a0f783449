// Where applications keep what they hold for the user, such as Orv's templates: the folder the Mac
// names "Library/Application Support", and each platform's answer for it.
#pragma once

#include <vector>

#include "platform/FileURL.h"
#include "platform/UserDatabase.h"

namespace orv {

class ApplicationSupport {
public:
    virtual ~ApplicationSupport() = default;

    // Directory URLs, the platform's folder first (there is always one). Any after it are folders this
    // system used for the same on the platform before, where a person's files may still lie: a caller
    // reads its own folder in the first of them where that folder is there. Any thread.
    virtual std::vector<FileURL> applicationSupportDirectories() const = 0;
};

// The Mac's: "Library/Application Support" below the user's real home folder, asked anew on every
// call. The user database names the real home even inside a sandbox, where the process's own home is
// its container; that home is only the fallback. `users` must outlive it.
class HomeLibraryApplicationSupport final : public ApplicationSupport {
public:
    explicit HomeLibraryApplicationSupport(const UserDatabase& users) : users_(users) {}

    std::vector<FileURL> applicationSupportDirectories() const override;

private:
    const UserDatabase& users_;
};

}  // namespace orv
