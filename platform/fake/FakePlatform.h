// An in-memory platform for tests and tools: a test sets up the host's context, the volumes, the
// main application's state and the user database, then reads back every effect in the order it
// happened. Directory listings, directory flags of real paths and the collation are the real ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/Platform.h"
#include "platform/WorkspaceObservers.h"
#include "platform/fake/ManualMainQueue.h"
#include "platform/icu/IcuCollator.h"

namespace orv::fake {

struct DirectoriesRegistered {
    std::unordered_set<FileURL> urls;
    friend bool operator==(const DirectoriesRegistered&, const DirectoriesRegistered&) = default;
};
struct NotificationPosted {
    std::string name;
    std::string object;
    MonotonicClock::time_point at;
    std::uint32_t serial;  // the posts are numbered from 1
    friend bool operator==(const NotificationPosted&, const NotificationPosted&) = default;
};
struct LaunchRequested {
    FileURL url;
    bool activates;
    friend bool operator==(const LaunchRequested&, const LaunchRequested&) = default;
};
struct PasteboardCleared {
    friend bool operator==(const PasteboardCleared&, const PasteboardCleared&) = default;
};
struct PasteboardStringSet {
    std::string text;
    friend bool operator==(const PasteboardStringSet&, const PasteboardStringSet&) = default;
};
using Effect =
    std::variant<DirectoriesRegistered, NotificationPosted, LaunchRequested, PasteboardCleared, PasteboardStringSet>;

struct FakeVolume {
    FileURL url;
    bool hidden = false;
};

class FakePlatform final : HostController,
                           Workspace,
                           DistributedNotificationCenter,
                           Pasteboard,
                           FileManager,
                           UserDatabase,
                           Bundle,
                           SystemSymbols {
public:
    static constexpr const char* defaultHome = "/Users/user";
    static constexpr const char* defaultBundle = "/Applications/Orv.app/Contents/PlugIns/OrvFinderExtension.appex";

    FakePlatform();

    Platform platform();
    ManualMainQueue& mainQueue() { return mainQueue_; }

    // The host's context.
    void targetFolder(std::optional<std::string> path);
    void selectItems(std::vector<std::string> paths);
    void selectNothing();  // the host gives no selection at all
    // Directory flags the platform reports; a path not marked here is read from the real file system.
    void markFolder(const std::string& path);
    void markFile(const std::string& path);
    void markUnreadable(const std::string& path);
    void removeSymbol(std::string name);

    // Volumes. Mounting and unmounting change the list, then notify the workspace's observers.
    void setVolumes(std::optional<std::vector<FakeVolume>> volumes);
    void mount(FakeVolume volume);
    void unmount(const std::string& path);
    void postWorkspaceNotification(WorkspaceNotification name);

    // The main application and its launches.
    void setMainAppRunning(bool running);
    std::size_t runningChecks() const;
    void completeLaunch(std::size_t index, std::error_code error = {});
    void completeLaunchOnAnotherThread(std::size_t index, std::error_code error = {});

    // The user database and the process's home.
    void setUserEntry(std::optional<UserEntry> entry);
    void setProcessHome(std::string path);
    void setMainBundle(std::string path);
    // ICU's root locale until a test names another ("tr").
    void setCollationLocale(const std::string& locale);

    // What happened, in order.
    std::vector<Effect> effects() const;
    std::vector<DirectoriesRegistered> registrations() const;
    std::vector<NotificationPosted> posted() const;
    std::vector<LaunchRequested> launches() const;
    std::optional<std::string> pasteboardText() const;
    void clearEffects();

    // The contexts the extension had the host keep for its posts, in the order it did.
    struct KeptContext {
        std::uint32_t serial;
        std::optional<std::string> targeted;
        std::vector<std::string> selected;
        friend bool operator==(const KeptContext&, const KeptContext&) = default;
    };
    const std::vector<KeptContext>& keptContexts() const { return kept_; }

private:
    // HostController
    void setDirectoryURLs(const std::unordered_set<FileURL>& urls) override;
    std::optional<FileURL> targetedURL() const override;
    std::optional<std::vector<FileURL>> selectedItemURLs() const override;
    void keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targeted,
                           const std::vector<FileURL>& selected) override;
    // Workspace
    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override;
    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override;
    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override;
    // DistributedNotificationCenter
    std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) override;
    // Pasteboard
    void clearContents() override;
    void setString(const std::string& text) override;
    // FileManager
    std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions options) const override;
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override;
    std::optional<bool> isDirectory(const FileURL& url) const override;
    // UserDatabase
    uid_t realUserID() const override;
    std::optional<UserEntry> userEntry(uid_t userID) const override;
    std::string processHomeDirectory() const override;
    // Bundle
    FileURL mainBundleURL() const override;
    // SystemSymbols
    bool hasSystemSymbol(std::string_view name) const override;

    void record(Effect effect);

    ManualMainQueue mainQueue_;
    icu::IcuCollator collator_{""};
    HomeLibraryApplicationSupport applicationSupport_{*this};  // the Mac's, on this user database

    std::optional<FileURL> targeted_;
    std::optional<std::vector<FileURL>> selected_ = std::vector<FileURL>{};
    std::map<std::string, std::optional<bool>> directoryFlags_;
    std::set<std::string, std::less<>> missingSymbols_;
    std::optional<std::vector<FakeVolume>> volumes_ = std::vector<FakeVolume>{{FileURL::fileURLWithPath("/", true)}};
    WorkspaceObservers observers_;
    bool mainAppRunning_ = false;
    std::optional<UserEntry> userEntry_ = UserEntry{defaultHome};
    std::string processHome_ = "/Users/user/Library/Containers/app.orv.mac.finder/Data";
    std::string mainBundle_ = defaultBundle;
    std::vector<LaunchCompletion> completions_;
    std::optional<std::string> pasteboard_;
    std::vector<KeptContext> kept_;

    mutable std::mutex mutex_;  // guards what a launch completion on another thread may reach
    mutable std::size_t runningChecks_ = 0;
    std::vector<Effect> effects_;
    std::uint32_t lastSerial_ = 0;
};

}  // namespace orv::fake
