// Linux's answer for the folder the Mac names "Library/Application Support": the user's data folder of
// the XDG Base Directory rules, then "Library/Application Support" below the home folder, where Orv
// kept the templates on Linux before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ApplicationSupport.h"

namespace orv::linux_platform {

// Immutable: any thread.
class XdgApplicationSupport final : public ApplicationSupport {
public:
    // `dataHome` is $XDG_DATA_HOME as the environment holds it, none where it is unset. Empty or not an
    // absolute path, it counts as unset, as the rules say, and ".local/share" below `home` stands for it.
    XdgApplicationSupport(const std::string& home, const std::optional<std::string>& dataHome);

    // This process's: its home folder as GLib resolves it ($HOME, else the user database's), which is
    // the one the file managers show as Home, and $XDG_DATA_HOME, both read now.
    static XdgApplicationSupport ofThisProcess();

    std::vector<FileURL> applicationSupportDirectories() const override { return folders_; }

private:
    std::vector<FileURL> folders_;
};

}  // namespace orv::linux_platform
