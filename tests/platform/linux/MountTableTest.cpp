// Which mounts of a mount table a user would see: the test seam must hide what GIO hides.
#include <stdexcept>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/linux/GioMountSource.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"

namespace orv::linux_platform {
namespace {

// Checks both halves of each entry: the decoded mount path and whether a user would see it.
TEST(MountTableTest, ShowsOnlyWhatGioWouldShowAUser) {
    // The paths come from GLib's own idea of the current user, so the cases hold for whoever runs
    // the test.
    const std::string home = g_get_home_dir();
    const std::string runMedia = std::string("/run/media/") + g_get_user_name();
    struct Case {
        std::string line;
        MountEntry expected;
    };
    // The path alone does not decide: /media/usb is shown, while the tmpfs at /media/ram is hidden
    // by its type. The doubled backslash puts \040 into the table, the octal escape for a space,
    // which must come back decoded.
    const std::vector<Case> cases{
        {"/dev/sdb1 /media/usb ext4 rw 0 0", {"/media/usb", true}},
        {"/dev/sdb2 " + runMedia + "/disk vfat rw 0 0", {runMedia + "/disk", true}},
        {"sshfs#host: " + home + "/remote fuse.sshfs rw 0 0", {home + "/remote", true}},
        {"/dev/vda / ext4 rw 0 0", {"/", false}},
        {"proc /proc proc rw 0 0", {"/proc", false}},
        {"tmpfs /media/ram tmpfs rw 0 0", {"/media/ram", false}},
        {"/dev/sdc1 /mnt/data ext4 rw 0 0", {"/mnt/data", false}},
        {"/dev/sdd1 /media/My\\040Disk vfat rw 0 0", {"/media/My Disk", true}},
    };
    // The comment and the blank line add no entry: ten lines must give eight entries.
    std::string table = "# a comment\n\n";
    std::vector<MountEntry> expected;
    for (const auto& c : cases) {
        table += c.line + "\n";
        expected.push_back(c.expected);
    }
    // Comparing whole vectors also fixes the order, which must be that of the table.
    EXPECT_EQ(parseMountTable(table), expected);
}

TEST(MountTableTest, SkipsLinesWithoutAMountPointAndType) {
    // The first line has a device only, the second also a mount point but no type.
    EXPECT_EQ(parseMountTable("/dev/sdb1\n/dev/sdb1 /media/usb\n"), std::vector<MountEntry>{});
}

TEST(MountTableTest, AMissingFileIsAnEmptyTable) {
    EXPECT_EQ(makeMountTableFileSource("/nonexistent/mounts")->mounts(), std::vector<MountEntry>{});
}

// GLib's signal emission is C: a handler's exception must end in the source, and the next change
// still reaches the handler.
TEST(MountTableTest, AChangeHandlerThatThrowsIsCalledAgainOnTheNextChange) {
    const test::TemporaryFolder folder;
    test::MountTableFile table(folder.path() / "mounts");
    table.addLine("/dev/sda1 / ext4 rw 0 0");
    const auto source = makeMountTableFileSource(table.path().string());
    int calls = 0;
    source->setChangeHandler([&] {
        ++calls;
        throw std::runtime_error("the handler fails");
    });
    table.mount("/media/usb");
    ASSERT_TRUE(test::runMainContextUntil([&] { return calls >= 1; }));
    // Counted here instead of assuming 1, as the wait above accepts more than one call.
    const int afterFirst = calls;
    table.unmount("/media/usb");
    EXPECT_TRUE(test::runMainContextUntil([&] { return calls > afterFirst; }));
}

}  // namespace
}  // namespace orv::linux_platform

namespace orv::linux_platform {
namespace {

TEST(GioMountSourceTest, HidesTheSystemsOwnFileSystems) {
    const auto mounts = makeGioMountSource()->mounts();
    // With no mounts the loop would check nothing and the test would pass.
    ASSERT_FALSE(mounts.empty());
    for (const auto& entry : mounts) {
        const auto& path = entry.mountPath;
        // The prefixes also take in mounts further down, such as /dev/shm. Other paths depend on
        // the machine and are left unchecked.
        if (path == "/" || path.starts_with("/proc") || path.starts_with("/sys") || path.starts_with("/dev")) {
            EXPECT_FALSE(entry.shownToUser) << path;
        }
    }
}

}  // namespace
}  // namespace orv::linux_platform
