// Folders and entries through descriptors where another user swaps what a name holds between two steps:
// a folder for a link to elsewhere, a folder for another folder, a file for a link. Nothing is ever
// reached through the link, and the look before a replace or a removal tells each swap.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "apps/orv-app/files/Handles.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app::files {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

template <typename T>
T must(std::variant<T, StepFailure> result) {
    if (auto* failure = std::get_if<StepFailure>(&result)) ADD_FAILURE() << failure->detail();
    return std::get<T>(std::move(result));
}

class HandlesTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(at("shared/sub"));
        fs::create_directories(at("elsewhere"));
        writeBytes(at("shared/sub/f"), "shared");
        writeBytes(at("elsewhere/f"), "private");
        shared = must(openFolderPath(at("shared"), FolderUse::list));
    }
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }

    orv::test::TemporaryFolder folder;
    Descriptor shared;
};

TEST_F(HandlesTest, ASwapBetweenTwoStepsIsToldAndNeverFollowed) {
    struct Swap {
        const char* what;
        std::function<void(const fs::path& root)> swap;
        const char* changed;  // the name of shared that no longer holds what was seen
    };
    const Swap swaps[] = {
        {"folder → link to elsewhere",
         [](const fs::path& root) {
             fs::rename(root / "shared/sub", root / "shared/away");
             fs::create_directory_symlink(root / "elsewhere", root / "shared/sub");
         },
         "sub"},
        {"folder → other folder",
         [](const fs::path& root) {
             fs::rename(root / "shared/sub", root / "shared/away");
             fs::create_directory(root / "shared/sub");
         },
         "sub"},
    };
    for (const auto& [what, swap, changed] : swaps) {
        SCOPED_TRACE(what);
        fs::remove_all(at("shared"));
        SetUp();
        const auto seen = seenIn(must(statusAt(shared.get(), "sub")));
        const Descriptor sub = must(openFolder(shared.get(), "sub", FolderUse::list));
        swap(folder.path());
        const auto held = stillAt(shared.get(), changed, sub.get());
        ASSERT_TRUE(held);
        EXPECT_EQ(held->cause(), Cause::changedMeanwhile);
        ASSERT_TRUE(stillHolds(shared.get(), changed, seen));
        // The descriptor still means the folder it opened, wherever it went.
        EXPECT_EQ(must(namesIn(sub.get())), std::vector<std::string>{"f"});
        EXPECT_EQ(readBytes(at("shared/away/f")), "shared");
        // Opened again, the name is never followed into elsewhere.
        const auto again = openFolder(shared.get(), "sub", FolderUse::within);
        if (fs::is_symlink(at("shared/sub"))) {
            ASSERT_TRUE(std::holds_alternative<StepFailure>(again));
            EXPECT_EQ(std::get<StepFailure>(again).error, ELOOP);
            EXPECT_FALSE(removeAt(shared.get(), "sub", false));  // the link itself, never what it points to
            EXPECT_EQ(readBytes(at("elsewhere/f")), "private");
        }
    }
}

TEST_F(HandlesTest, AFileSwappedForALinkIsToldAndNeitherOpenedNorFollowed) {
    const Descriptor sub = must(openFolder(shared.get(), "sub", FolderUse::within));
    const auto seen = seenIn(must(statusAt(sub.get(), "f")));
    EXPECT_FALSE(stillHolds(sub.get(), "f", seen));
    fs::remove(at("shared/sub/f"));
    fs::create_symlink(at("elsewhere/f"), at("shared/sub/f"));
    const auto held = stillHolds(sub.get(), "f", seen);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->cause(), Cause::changedMeanwhile);
    const auto opened = openFileAt(sub.get(), "f");
    ASSERT_TRUE(std::holds_alternative<StepFailure>(opened));
    EXPECT_EQ(std::get<StepFailure>(opened).error, ELOOP);
    ASSERT_EQ(::mkfifo(at("shared/sub/fifo").c_str(), 0600), 0);
    const auto fifo = openFileAt(sub.get(), "fifo");
    ASSERT_TRUE(std::holds_alternative<StepFailure>(fifo));
    EXPECT_EQ(std::get<StepFailure>(fifo).error, EINVAL);
    EXPECT_EQ(must(namesIn(sub.get())), (std::vector<std::string>{"f", "fifo"}));
    EXPECT_EQ(must(linkTargetAt(sub.get(), "f")), at("elsewhere/f"));
}

TEST_F(HandlesTest, ARenameThatRefusesToReplaceLeavesATakenName) {
    const Descriptor sub = must(openFolder(shared.get(), "sub", FolderUse::within));
    writeBytes(at("shared/sub/g"), "g");
    const auto refused = renameAt(sub.get(), "g", sub.get(), "f", Renaming::refusingToReplace);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->cause(), Cause::exists);
    EXPECT_FALSE(renameAt(sub.get(), "g", sub.get(), "f", Renaming::replacing));
    EXPECT_EQ(readBytes(at("shared/sub/f")), "g");
}

}  // namespace
}  // namespace orv::app::files
