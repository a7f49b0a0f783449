// The extension object on the real Linux platform, in the test's process, on the test's private bus:
// the host's context is the test's, the user's home is a folder of the test's own, the mount table
// is a file the test writes, and every running check, launch request and post is noted (with when it
// happened) on the way to the real component.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "extension/FinderSync.h"
#include "link/gdbus/PickedContextService.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "platform/linux/LinuxPlatform.h"
#include "tests/end-to-end/AppsTestSupport.h"

namespace orv::test {

// The host's side: the context of each command, every registration of monitored directories, and the
// contexts kept for Orv's questions about cuts and pastes.
class TestHost final : public HostController {
public:
    void setDirectoryURLs(const std::unordered_set<FileURL>& urls) override;
    std::optional<FileURL> targetedURL() const override { return targeted; }
    std::optional<std::vector<FileURL>> selectedItemURLs() const override { return selected; }
    void keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targetedThen,
                           const std::vector<FileURL>& selectedThen) override {
        pickedContexts.keep(serial, targetedThen, selectedThen);
    }

    std::optional<FileURL> targeted;
    std::vector<FileURL> selected;
    std::vector<std::vector<std::string>> registrations;  // each sorted
    PickedContexts pickedContexts;
};

// Passes everything on to the real workspace, noting the running checks and the launch requests on
// the main thread, and each launch's completion, on whatever thread it comes, under a lock.
class NotingWorkspace final : public Workspace {
public:
    explicit NotingWorkspace(Workspace& workspace) : workspace_(workspace) {}

    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override;
    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override;
    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override;

    struct Launch {
        FileURL url;
        bool activates;
    };
    struct Completed {
        MonotonicClock::time_point at;
        std::error_code error;
    };
    std::vector<Completed> completions() const;

    // Runs after each running check, before its answer goes back.
    std::function<void()> afterRunningCheck;
    mutable std::size_t runningChecks = 0;
    std::vector<Launch> launches;

private:
    Workspace& workspace_;
    mutable std::mutex mutex_;
    std::vector<Completed> completions_;
};

// Passes every post on to the real centre, noting it. Posts come on the main thread.
class NotingNotifications final : public DistributedNotificationCenter {
public:
    explicit NotingNotifications(DistributedNotificationCenter& center) : center_(center) {}
    std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) override;

    struct Post {
        MonotonicClock::time_point at;
        std::string name;
        std::string object;
    };
    std::vector<Post> posts;

private:
    DistributedNotificationCenter& center_;
};

// The first page of a file mapped into this process, as a file manager has its module mapped.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    void* address_ = nullptr;
};

class ExtensionOnLinuxTest : public PrivateBusTest {
protected:
    ExtensionOnLinuxTest();
    void TearDown() override { stopExtension(); }

    // Makes the platform and the extension object, as if the extension's executable were `executable`
    // (by default the one inside the built Orv.app).
    void startExtension(linux_platform::LinuxPlatformOptions options = {});
    void startExtension(const std::string& executable);
    // Waits for every delayed post to be made, failing the test when one is not, then destroys the
    // extension object and the platform, so that a table can start again.
    void stopExtension();

    // The template items of the container menu's "Yeni dosya" submenu.
    std::vector<MenuItem> templateItems() const;
    void pick(const MenuItem& item) const { finderSync->handle(item); }
    void pick(CommandTag tag) const { pick(MenuItem{.action = MenuItem::Action::handle, .tag = tag}); }
    // Runs the main context until no delayed post is pending; whether that came.
    [[nodiscard]] bool waitForPendingWork() const;
    // Runs the main context until the observer has heard `count` notifications in all.
    [[nodiscard]] bool waitUntilHeard(std::size_t count) const;

    std::filesystem::path home = folder.path() / "home";
    std::filesystem::path templatesFolder = home / ".local/share/Orv/Templates";
    std::string defaultExecutable = extensionBundle + "/Contents/MacOS/orv-host";
    // The test's process is the host whose posts Orv receives: as a file manager with its module
    // loaded, it has a file of the extension's bundle mapped, which Orv looks for before it believes
    // a host.
    MappedFile extensionFile{hostExecutable};

    linux_platform::GObjectPtr<GDBusConnection> platformBus = bus.connect();
    linux_platform::GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter observerCenter{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    // The object of every action notification that the bus carried to an observer on a connection
    // of its own, in the order the main context delivered them.
    std::vector<std::string> heard;

    MountTableFile mountTable{folder.path() / "mounts"};
    TestHost host;
    linux_platform::XdgApplicationSupport applicationSupport{home.string(), std::nullopt};
    // Declared before the platform, so destroyed after it: nothing the platform does as it goes can
    // reach a decorator that is already gone.
    std::optional<NotingWorkspace> workspace;
    std::optional<NotingNotifications> notifications;
    std::unique_ptr<linux_platform::LinuxPlatform> linuxPlatform;
    std::optional<Platform> platform;
    std::shared_ptr<FinderSync> finderSync;
    // Orv's questions about cuts and pastes, answered on the connection the posts leave from.
    std::optional<link_gdbus::PickedContextService> pickedContextService;
};

}  // namespace orv::test
