// The in-memory fake against the promises that every platform keeps.
#include <functional>
#include <string>

#include "platform/fake/FakePlatform.h"
#include "tests/platform/contract/FileManagerContract.h"
#include "tests/platform/contract/MainQueueContract.h"
#include "tests/platform/contract/WorkspaceObserverContract.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

struct ManualMainQueueHarness {
    fake::ManualMainQueue manual;

    MainQueue& queue() { return manual; }
    // The virtual clock moves a tenth of a millisecond at a time, for at most a virtual minute.
    bool runUntil(const std::function<bool()>& done) {
        for (int step = 0; step < 600'000 && !done(); ++step) manual.advanceBy(100us);
        return done();
    }
};

struct FakeWorkspaceHarness {
    fake::FakePlatform fake;

    Workspace& workspace() { return fake.platform().workspace; }
    void mount(const std::string& path) { fake.mount({FileURL::fileURLWithPath(path, true)}); }
    void unmount(const std::string& path) { fake.unmount(path); }
    // The fake notifies while it mounts and unmounts.
    bool runUntil(const std::function<bool()>& done) { return done(); }
};

struct FakeFileManagerHarness {
    fake::FakePlatform fake;

    FileManager& fileManager() { return fake.platform().fileManager; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, MainQueueContract, ManualMainQueueHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, WorkspaceObserverContract, FakeWorkspaceHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, FileManagerContract, FakeFileManagerHarness);

}  // namespace
}  // namespace orv::test
