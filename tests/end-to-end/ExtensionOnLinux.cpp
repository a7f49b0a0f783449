/*
 * Runs the extension in the test's process and records what it asks of the platform. Launches and
 * posts go from finderSync through the noting decorators to the components of linuxPlatform, and
 * tests read the notes afterwards. startExtension builds this chain and stopExtension takes it
 * down. What the bus really carried arrives separately in heard, through an observer on its own
 * connection.
 */
#include "tests/end-to-end/ExtensionOnLinux.h"

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

#include "link/ActionDelivery.h"

namespace orv::test {

void TestHost::setDirectoryURLs(const std::unordered_set<FileURL>& urls) {
    std::vector<std::string> paths;
    for (const auto& url : urls) paths.push_back(url.path());
    // The set has no fixed order; sorting lets a test compare with a literal such as {"/",
    // "/media/orv-usb"}.
    std::sort(paths.begin(), paths.end());
    registrations.push_back(paths);
}

void NotingWorkspace::addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                                  WorkspaceNotification name) {
    workspace_.addObserver(std::move(observer), std::move(selector), name);
}

std::size_t NotingWorkspace::runningApplicationCount(std::string_view bundleIdentifier) const {
    ++runningChecks;
    const auto count = workspace_.runningApplicationCount(bundleIdentifier);
    // The count is already taken, so whatever the hook changes, such as starting Orv, does not
    // alter this answer.
    if (afterRunningCheck) afterRunningCheck();
    return count;
}

void NotingWorkspace::openApplication(const FileURL& url, OpenConfiguration configuration,
                                      LaunchCompletion completion) {
    launches.push_back({url, configuration.activates});
    workspace_.openApplication(url, configuration, [this, completion = std::move(completion)](std::error_code error) {
        {
            // The lock ends before completion runs, so completion may itself call completions()
            // without deadlock, and the entry is already there when it does.
            std::lock_guard lock(mutex_);
            completions_.push_back({MonotonicClock::now(), error});
        }
        completion(error);
    });
}

std::vector<NotingWorkspace::Completed> NotingWorkspace::completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
}

std::optional<std::uint32_t> NotingNotifications::postNotification(const std::string& name, const std::string& object) {
    posts.push_back({MonotonicClock::now(), name, object});
    return center_.postNotification(name, object);
}

MappedFile::MappedFile(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) address_ = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, file, 0);
    if (file >= 0) ::close(file);
    // A throw here skips the destructor, so munmap never sees nullptr or MAP_FAILED. The mapping
    // outlives the closed descriptor.
    if (address_ == nullptr || address_ == MAP_FAILED) throw std::runtime_error("cannot map " + path);
}

MappedFile::~MappedFile() { ::munmap(address_, 4096); }

ExtensionOnLinuxTest::ExtensionOnLinuxTest() {
    observation = observerCenter.addObserver(actionNotificationName(),
                                             [this](const std::string& object) { heard.push_back(object); });
}

void ExtensionOnLinuxTest::startExtension(const std::string& executable) {
    linux_platform::LinuxPlatformOptions options;
    options.executablePath = executable;
    startExtension(options);
}

void ExtensionOnLinuxTest::startExtension(linux_platform::LinuxPlatformOptions options) {
    if (!options.bus) options.bus = platformBus.get();
    if (!options.executablePath) options.executablePath = defaultExecutable;
    if (!options.mountTableFile) options.mountTableFile = mountTable.path().string();
    linuxPlatform = std::make_unique<linux_platform::LinuxPlatform>(options);
    // As a host that has been up for a moment: the running check has the bus's first answer.
    linuxPlatform->busNames().watch(mainAppBundleIdentifier);
    // An answer of "no owner" is enough too, so this passes when Orv is not running.
    ASSERT_TRUE(
        runMainContextUntil([&] { return linuxPlatform->busNames().hasOwner(mainAppBundleIdentifier).has_value(); }));
    // The decorators keep references into linuxPlatform, and platform is then built on the
    // decorators, so the three are made in this order.
    workspace.emplace(linuxPlatform->workspace());
    notifications.emplace(linuxPlatform->notifications());
    platform.emplace(Platform{host, *workspace, *notifications, linuxPlatform->pasteboard(),
                              linuxPlatform->fileManager(), applicationSupport, linuxPlatform->bundle(),
                              linuxPlatform->mainQueue(), linuxPlatform->collator(), linuxPlatform->symbols()});
    finderSync = FinderSync::init(*platform);
    pickedContextService.emplace(options.bus, host.pickedContexts,
                                 mainApplicationBundle(linuxPlatform->bundle().mainBundleURL()));
    host.targeted = FileURL::fileURLWithPath(folder.path().string(), true);
}

// A second call returns at once, so a test may stop the extension itself before TearDown does.
// Pending posts are waited for first, while the objects that make them still exist.
void ExtensionOnLinuxTest::stopExtension() {
    if (!linuxPlatform) return;
    EXPECT_TRUE(waitForPendingWork()) << "a delayed post was still pending";
    pickedContextService.reset();
    finderSync.reset();
    platform.reset();
    linuxPlatform.reset();
    notifications.reset();
    workspace.reset();
}

std::vector<MenuItem> ExtensionOnLinuxTest::templateItems() const {
    const Menu menu = finderSync->menuForMenuKind(menu_kind::contextualMenuForContainer);
    std::vector<MenuItem> items;
    // at and value throw when the menu has no first item or that item has no submenu, so a changed
    // menu fails the test.
    for (const auto& item : menu.items.at(0).submenu.value().items)
        if (item.tag == command_tag::newFromTemplate) items.push_back(item);
    return items;
}

bool ExtensionOnLinuxTest::waitForPendingWork() const {
    return runMainContextUntil([&] { return !linuxPlatform->hasPendingWork(); }, std::chrono::seconds(60));
}

bool ExtensionOnLinuxTest::waitUntilHeard(std::size_t count) const {
    // heard is kept across stopExtension, so after a restart count has to include the earlier
    // notifications.
    return runMainContextUntil([&] { return heard.size() >= count; });
}

}  // namespace orv::test
