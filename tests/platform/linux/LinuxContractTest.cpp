// The Linux platform's main queue, workspace and file manager against the promises that every platform keeps.
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/BundleLauncher.h"
#include "platform/linux/GLibMainQueue.h"
#include "platform/linux/GioMountSource.h"
#include "platform/linux/GioWorkspace.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/contract/FileManagerContract.h"
#include "tests/platform/contract/MainQueueContract.h"
#include "tests/platform/contract/WorkspaceObserverContract.h"
#include "tests/platform/linux/GLibTestSupport.h"

namespace orv::test {
namespace {

// Gives the typed contract tests a queue and a way to let it run: waiting iterates the default
// main context until the condition holds or the default limit passes.
struct GLibMainQueueHarness {
    linux_platform::GLibMainQueue glib;

    MainQueue& queue() { return glib; }
    bool runUntil(const std::function<bool()>& done) { return runMainContextUntil(done); }
};

// Mounts and unmounts by rewriting a mount table file that the workspace's mount source watches.
struct GioWorkspaceHarness {
    // The order of the members matters: the table writes its file into the folder when
    // constructed, the source is made from that file's path, and the workspace is built from the
    // source, the bus names and the launcher. Destruction runs the other way round, so the
    // workspace goes first and the folder last.
    TemporaryFolder folder;
    MountTableFile table{folder.path() / "mounts"};
    std::unique_ptr<linux_platform::MountSource> source = linux_platform::makeMountTableFileSource(table.path());
    // Without a connection no name has an owner, so the contract runs without any session bus.
    linux_platform::BusNameOwners busNames{nullptr};
    linux_platform::BundleLauncher launcher{busNames, nullptr};
    linux_platform::GioWorkspace gio{*source, busNames, launcher};

    Workspace& workspace() { return gio; }
    void mount(const std::string& path) { table.mount(path); }
    void unmount(const std::string& path) { table.unmount(path); }
    bool runUntil(const std::function<bool()>& done) { return runMainContextUntil(done); }
};

// As in the workspace harness, the folder, the table and the source must be declared before the
// file manager built on them.
struct LinuxFileManagerHarness {
    TemporaryFolder folder;
    MountTableFile table{folder.path() / "mounts"};
    std::unique_ptr<linux_platform::MountSource> source = linux_platform::makeMountTableFileSource(table.path());
    linux_platform::LinuxFileManager files{*source};

    FileManager& fileManager() { return files; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(GLib, MainQueueContract, GLibMainQueueHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Gio, WorkspaceObserverContract, GioWorkspaceHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, FileManagerContract, LinuxFileManagerHarness);

}  // namespace
}  // namespace orv::test
