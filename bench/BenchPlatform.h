// The Linux platform as orv-host builds it, for the benchmarks: the real listing, collation, user
// database lookup and session bus, with the user's home folder answered as a benchmark folder so that
// the real one is never read.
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

// Looks the user up in the real database, so every call pays what the extension pays, then answers
// `home` as the home folder.
class BenchUserDatabase final : public UserDatabase {
public:
    BenchUserDatabase(const UserDatabase& users, std::string home) : users_(users), home_(std::move(home)) {}

    uid_t realUserID() const override { return users_.realUserID(); }
    std::optional<UserEntry> userEntry(uid_t userID) const override {
        auto entry = users_.userEntry(userID);
        if (entry) entry->homeDirectory = home_;
        return entry;
    }
    std::string processHomeDirectory() const override { return home_; }

private:
    const UserDatabase& users_;
    std::string home_;
};

// Make it on the main thread (the Linux platform's rule).
class BenchPlatform {
public:
    explicit BenchPlatform(const std::filesystem::path& home)
        : users_(linux_.users(), home.string()),
          platform_{host_,
                    linux_.workspace(),
                    linux_.notifications(),
                    linux_.pasteboard(),
                    linux_.fileManager(),
                    users_,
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
    BenchUserDatabase users_;
    Platform platform_;
};

}  // namespace orv::bench
