// The POSIX pieces on the real system: shallow listings, directory flags, the user database.
#include "platform/posix/Posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/TestSupport.h"

namespace orv::posix {
namespace {

namespace fs = std::filesystem;

// Listings are compared without regard to the order the system returns them in. The sort goes by
// bytes, which puts ".hidden" before "Alt" and "Alt" before "c.txt".
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::ranges::sort(names);
    return names;
}

// The iterator holds a descriptor of its own while it reads the folder. That adds the same amount
// to each count, so two counts can still be compared with each other.
std::size_t openDescriptorCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class PosixListingTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
};

TEST_F(PosixListingTest, ListsEveryDirectEntryButDotAndDotDot) {
    folder.addFile("c.txt");
    folder.addFile(".hidden");
    folder.addFile("Alt/inside.txt");
    // The target does not exist, yet the link is an entry of the folder and has to be listed.
    fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");

    // Only the name "Alt" may appear, since the file inside it is not a direct entry.
    const auto names = listDirectory(folder.path());
    ASSERT_TRUE(names);
    EXPECT_EQ(sorted(*names), (std::vector<std::string>{".hidden", "Alt", "c.txt", "dangling"}));

    // An empty folder gives an empty list, which callers can tell from the nullopt of a failed
    // listing.
    const auto empty = listDirectory(folder.addFolder("empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(PosixListingTest, NoListingForWhatIsNotAReadableFolder) {
    const auto file = folder.addFile("plain.txt").string();
    fs::create_symlink(folder.path() / "plain.txt", folder.path() / "link to file");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing folder", (folder.path() / "missing").string()},
        {"plain file", file},
        {"link to a file", (folder.path() / "link to file").string()},
        {"file below a file", file + "/below"},
        {"empty path", ""},
        // Cut at the NUL, the path would name the temporary folder itself.
        {"path with a NUL", folder.path().string() + std::string(1, '\0') + "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(listDirectory(c.path), std::nullopt) << c.what;
}

TEST_F(PosixListingTest, NoListingForAFolderWithoutReadPermission) {
    // Permission bits do not stop the superuser, so the listing would succeed and the check below
    // would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
    const auto locked = folder.addFolder("locked");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(listDirectory(locked), std::nullopt);
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(PosixListingTest, LeavesNoDescriptorOpen) {
    folder.addFile("c.txt");
    const auto file = folder.addFile("plain.txt").string();
    // Counted after the files are made, so that only the listings can change the number.
    const auto before = openDescriptorCount();
    // Covers a success and two kinds of failure. A path that left one descriptor open would raise
    // the count by 50.
    for (int round = 0; round < 50; ++round) {
        EXPECT_TRUE(listDirectory(folder.path()));
        EXPECT_FALSE(listDirectory(file));
        EXPECT_FALSE(listDirectory((folder.path() / "missing").string()));
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(PosixListingTest, IsDirectoryFollowsLinks) {
    const auto sub = folder.addFolder("Alt");
    const auto file = folder.addFile("c.txt");
    fs::create_symlink(sub, folder.path() / "link to folder");
    fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");

    // The answer has three states: true, false, and nullopt when nothing is found at the path. A
    // dangling link falls under the last, because it is the target that gets examined.
    EXPECT_EQ(isDirectory(sub), true);
    EXPECT_EQ(isDirectory(file), false);
    EXPECT_EQ(isDirectory(folder.path() / "link to folder"), true);
    EXPECT_EQ(isDirectory(folder.path() / "dangling"), std::nullopt);
    EXPECT_EQ(isDirectory(folder.path() / "missing"), std::nullopt);
}

TEST(PosixUserDatabase, EntryOfTheRealUserIsTheSystemsOwn) {
    const PosixUserDatabase users;
    ASSERT_EQ(users.realUserID(), ::getuid());

    const passwd* expected = ::getpwuid(::getuid());
    const auto entry = users.userEntry(users.realUserID());
    // The user running the tests may have no entry, as can happen in a container. The lookup then
    // has to report none as well, and there is nothing further to compare.
    ASSERT_EQ(entry.has_value(), expected != nullptr);
    if (expected == nullptr) return;
    ASSERT_EQ(entry->homeDirectory.has_value(), expected->pw_dir != nullptr);
    if (expected->pw_dir != nullptr) { EXPECT_EQ(*entry->homeDirectory, expected->pw_dir); }
}

TEST(PosixUserDatabase, NoEntryForAnUnknownUser) {
    // Fits an unsigned 32-bit id but not a signed one. The assertion below confirms that this
    // system has no such user before the test relies on it.
    constexpr uid_t unknown = 3999999999U;
    ASSERT_EQ(::getpwuid(unknown), nullptr);
    EXPECT_EQ(PosixUserDatabase{}.userEntry(unknown), std::nullopt);
}

// A HOME that is set but empty counts as unset, so both give "/" and callers never receive an
// empty path from either.
TEST(PosixUserDatabase, ProcessHomeIsHomeOrTheRoot) {
    const struct {
        std::optional<std::string> home;
        const char* expected;
    } cases[] = {
        {"/home/someone", "/home/someone"},
        {std::nullopt, "/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        // Puts the real HOME back after each case, so later tests do not see these values.
        test::ScopedEnvironment environment;
        environment.set("HOME", c.home);
        EXPECT_EQ(PosixUserDatabase{}.processHomeDirectory(), c.expected) << c.home.value_or("(unset)");
    }
}

}  // namespace
}  // namespace orv::posix
