// The Linux platform as orv-host builds it, for the benchmarks: the real listing, collation and
// session bus, with the user's home folder answered as a benchmark folder so that the real one is
// never read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "link/ActionDelivery.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"

namespace orv::bench {

// No targeted folder, no selection; registrations are dropped.
class IdleHost final : public HostController {
public:
    void setDirectoryURLs(const std::unordered_set<FileURL>&) override {}
    std::optional<FileURL> targetedURL() const override { return std::nullopt; }
    std::optional<std::vector<FileURL>> selectedItemURLs() const override { return std::nullopt; }
};

// Make it on the main thread (the Linux platform's rule).
class BenchPlatform {
public:
    explicit BenchPlatform(const std::filesystem::path& home)
        : applicationSupport_(home.string(), std::nullopt),
          platform_{host_,
                    linux_.workspace(),
                    linux_.notifications(),
                    linux_.pasteboard(),
                    linux_.fileManager(),
                    applicationSupport_,
                    linux_.bundle(),
                    linux_.mainQueue(),
                    linux_.collator(),
                    linux_.symbols()} {
        // As a host does when it starts, so that the first send knows whether Orv runs.
        linux_.busNames().watch(mainAppBundleIdentifier);
    }

    const Platform& platform() const { return platform_; }
    linux_platform::LinuxPlatform& linuxPlatform() { return linux_; }

private:
    linux_platform::LinuxPlatform linux_;
    IdleHost host_;
    linux_platform::XdgApplicationSupport applicationSupport_;
    Platform platform_;
};

}  // namespace orv::bench
