// The running program's bundle, found from its executable's path as on the Mac: an executable at
// X/Contents/MacOS/name belongs to the bundle X.
#pragma once

#include <string>

#include "platform/Bundle.h"

namespace orv::linux_platform {

class LinuxBundle final : public Bundle {
public:
    // The bundle of this process's executable (/proc/self/exe).
    LinuxBundle();
    explicit LinuxBundle(std::string executablePath);

    // X for X/Contents/MacOS/name; for an executable outside a bundle, its own folder.
    FileURL mainBundleURL() const override;

private:
    std::string executablePath_;
};

}  // namespace orv::linux_platform
