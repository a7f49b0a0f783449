// A file placed whole: under its name or not at all, never over anything unless asked to replace, and
// on any failure or drop nothing left but what was there.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/PendingFile.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app::files {
namespace {

using test::entries;
using test::readBytes;
using test::writeBytes;

class PendingFileTest : public testing::Test {
protected:
    PendingFile pending(const std::string& bytes) {
        auto created = PendingFile::create(folderFd.get(), 0644);
        if (auto* failure = std::get_if<StepFailure>(&created)) ADD_FAILURE() << failure->step;
        auto& file = std::get<PendingFile>(created);
        EXPECT_EQ(::write(file.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return std::move(file);
    }
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }

    orv::test::TemporaryFolder folder;
    Descriptor folderFd{::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
};

TEST_F(PendingFileTest, IsHiddenUntilPlacedThenHasOnlyItsName) {
    PendingFile file = pending("yeni");
    EXPECT_TRUE(file.temporaryName().starts_with(pendingFilePrefix)) << file.temporaryName();
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{file.temporaryName()});
    ASSERT_EQ(file.place("a.txt"), std::nullopt);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(readBytes(at("a.txt")), "yeni");
}

TEST_F(PendingFileTest, ATakenNameIsLeftAsItWasAndTheFileStaysPending) {
    // Whatever holds the name makes it taken: a file, a folder, a link that points nowhere.
    writeBytes(at("dosya"), "önceki");
    ASSERT_EQ(::mkdir(at("klasör").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("hiçbir-yer", at("bağ").c_str()), 0);
    {
        PendingFile file = pending("yeni");
        for (const char* name : {"dosya", "klasör", "bağ"}) {
            const auto failure = file.place(name);
            ASSERT_TRUE(failure) << name;
            EXPECT_EQ(failure->error, EEXIST) << name;
        }
        EXPECT_EQ(readBytes(at("dosya")), "önceki");
        EXPECT_FALSE(std::filesystem::exists(at("hiçbir-yer")));
        // Still pending: it goes under another name, whole.
        ASSERT_EQ(file.place("dosya 2"), std::nullopt);
    }
    EXPECT_EQ(readBytes(at("dosya 2")), "yeni");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"bağ", "dosya", "dosya 2", "klasör"}));
}

TEST_F(PendingFileTest, DroppedItRemovesItsTemporaryOnly) {
    writeBytes(at("a.txt"), "önceki");
    { PendingFile file = pending("yarım"); }
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(readBytes(at("a.txt")), "önceki");
}

TEST_F(PendingFileTest, ReplaceTakesAFilesPlaceButNeverAFolders) {
    writeBytes(at("a.txt"), "önceki");
    ASSERT_EQ(::mkdir(at("klasör").c_str(), 0755), 0);
    writeBytes(at("klasör/içinde"), "içerik");
    {
        PendingFile file = pending("yeni");
        const auto refused = file.replace("klasör");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->error, EISDIR);
        ASSERT_EQ(file.replace("a.txt"), std::nullopt);
    }
    EXPECT_EQ(readBytes(at("a.txt")), "yeni");
    EXPECT_EQ(readBytes(at("klasör/içinde")), "içerik");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"a.txt", "klasör"}));
}

TEST_F(PendingFileTest, TakesTheFirstFreeNameOfTheOneRule) {
    writeBytes(at("arşiv.tar.gz"), "1");
    writeBytes(at("arşiv 2.tar.gz"), "2");
    writeBytes(at("arşiv 4.tar.gz"), "4");
    PendingFile file = pending("yeni");
    const auto placed = file.placeUnderFreeName("arşiv.tar.gz");
    ASSERT_TRUE(std::holds_alternative<std::string>(placed));
    EXPECT_EQ(std::get<std::string>(placed), "arşiv 3.tar.gz");
    EXPECT_EQ(readBytes(at("arşiv 3.tar.gz")), "yeni");
    EXPECT_EQ(readBytes(at("arşiv 2.tar.gz")), "2");
}

TEST_F(PendingFileTest, AFailedRenameKeepsNothingButWhatWasThere) {
    // A name too long for the file system: the rename fails, the temporary goes with the PendingFile.
    {
        PendingFile file = pending("yeni");
        const auto failure = file.place(std::string(300, 'a'));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error, ENAMETOOLONG);
        EXPECT_NE(failure->step.find(file.temporaryName()), std::string::npos) << failure->step;
    }
    EXPECT_TRUE(entries(folder.path()).empty());
}

// A file system that refuses RENAME_NOREPLACE gets a hard link and the temporary's removal; one that
// has no hard links either gets its name made first, empty, and the rename over that. Either way a
// taken name is never replaced. (The refusals are the kernel's, made in a child by a seccomp filter.)
TEST_F(PendingFileTest, WithoutARenameThatRefusesToReplaceAFileIsStillNeverReplaced) {
    const std::vector<std::pair<const char*, std::vector<std::pair<long, int>>>> fileSystems{
        {"no RENAME_NOREPLACE", {{SYS_renameat2, EINVAL}}},
        {"no RENAME_NOREPLACE and no hard links", {{SYS_renameat2, EINVAL}, {SYS_linkat, EPERM}}},
    };
    for (const auto& [what, refused] : fileSystems) {
        SCOPED_TRACE(what);
        const std::string taken = at("a.txt");
        writeBytes(taken, "önceki");
        test::inChild(false, "", [&, &refused = refused] {
            test::refuseSystemCalls(refused);
            PendingFile file = pending("yeni");
            const auto failure = file.place("a.txt");
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->error, EEXIST) << failure->step;
            const auto placed = file.placeUnderFreeName("a.txt");
            ASSERT_TRUE(std::holds_alternative<std::string>(placed)) << std::get<StepFailure>(placed).step;
            EXPECT_EQ(std::get<std::string>(placed), "a 2.txt");
        });
        EXPECT_EQ(readBytes(taken), "önceki");
        EXPECT_EQ(readBytes(at("a 2.txt")), "yeni");
        EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"a 2.txt", "a.txt"}));
        std::filesystem::remove(at("a 2.txt"));
    }
}

}  // namespace
}  // namespace orv::app::files
