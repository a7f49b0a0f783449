// Hard links kept within one transfer, and the entries that hold no bytes made as `cp -a` makes them.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/HardLinks.h"
#include "apps/orv-app/files/SpecialFiles.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app::files {
namespace {

using test::entries;
using test::readBytes;
using test::statusOf;
using test::writeBytes;

namespace fs = std::filesystem;

class LinksTest : public testing::Test {
protected:
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }
    orv::test::TemporaryFolder folder;
};

// A tree copied the way the engine walks it: each file's first name copied, each later name of the same
// file linked to that copy, and the copies of a folder built under a temporary name followed, by their
// folder's descriptor, when the folder is renamed into place.
TEST_F(LinksTest, TheNamesOfOneFileStayOneFile) {
    fs::create_directories(at("source/a"));
    fs::create_directories(at("source/b"));
    writeBytes(at("source/a/bir"), "ortak");
    ASSERT_EQ(::link(at("source/a/bir").c_str(), at("source/b/iki").c_str()), 0);
    ASSERT_EQ(::link(at("source/a/bir").c_str(), at("source/b/üç").c_str()), 0);
    writeBytes(at("source/b/yalnız"), "tek");
    fs::create_directories(at(".orv-transfer-x/a"));
    fs::create_directories(at("target/b"));
    const auto folderAt = [&](const std::string& path) {
        return std::make_shared<const Descriptor>(::open(at(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    };
    const auto building = folderAt(".orv-transfer-x/a"), b = folderAt("target/b");

    HardLinks links;
    const auto copyOrLink = [&](const std::string& source, const std::shared_ptr<const Descriptor>& into,
                                const std::string& intoPath, const std::string& name) {
        const struct stat status = statusOf(source);
        if (const auto copy = links.copyOf(status)) {
            ASSERT_EQ(HardLinks::linkTo(*copy, into->get(), name), std::nullopt) << copy->name;
            return;
        }
        ASSERT_TRUE(std::holds_alternative<CopiedBytes>(test::copyInto(source, at(intoPath), name)));
        links.copied(status, {into, name});
    };
    copyOrLink(at("source/a/bir"), building, ".orv-transfer-x/a", "bir");
    ASSERT_EQ(::rename(at(".orv-transfer-x").c_str(), at("target/a").c_str()), 0);
    copyOrLink(at("source/b/iki"), b, "target/b", "iki");
    copyOrLink(at("source/b/üç"), b, "target/b", "üç");
    copyOrLink(at("source/b/yalnız"), b, "target/b", "yalnız");

    const struct stat first = statusOf(at("target/a/a/bir"));
    EXPECT_EQ(first.st_nlink, 3u);
    EXPECT_EQ(statusOf(at("target/b/iki")).st_ino, first.st_ino);
    EXPECT_EQ(statusOf(at("target/b/üç")).st_ino, first.st_ino);
    EXPECT_EQ(statusOf(at("target/b/yalnız")).st_nlink, 1u);
    EXPECT_EQ(readBytes(at("target/b/iki")), "ortak");
}

TEST_F(LinksTest, OnlyFilesOfSeveralNamesAreNotedAndALinkNeverReplaces) {
    writeBytes(at("tek"), "tek");
    const auto here =
        std::make_shared<const Descriptor>(::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    HardLinks links;
    links.copied(statusOf(at("tek")), {here, "kopya"});
    EXPECT_FALSE(links.copyOf(statusOf(at("tek")))) << "a file of one name";
    writeBytes(at("var"), "önceki");
    const auto failure = HardLinks::linkTo({here, "tek"}, here->get(), "var");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, EEXIST);
    EXPECT_EQ(readBytes(at("var")), "önceki");
}

class SpecialFilesTest : public LinksTest {
protected:
    Descriptor folderFd{::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
};

// What `cp -a` makes where the person may make it: a FIFO, a socket's entry, and, with the right to make
// devices, a device of the same numbers.
TEST_F(SpecialFilesTest, FifosSocketsAndDevicesAreMadeAsTheyWere) {
    ASSERT_EQ(::mkfifo(at("boru").c_str(), 0640), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at("soket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << at("soket");
    ::close(listening);
    struct stat device = statusOf(at("boru"));
    device.st_mode = S_IFCHR | 0644;
    device.st_rdev = makedev(1, 3);

    const std::vector<std::pair<std::string, struct stat>> kinds{{"boru", statusOf(at("boru"))},
                                                                 {"soket", statusOf(at("soket"))}};
    for (const auto& [name, source] : kinds) {
        SCOPED_TRACE(name);
        ASSERT_EQ(makeSpecialFile(folderFd.get(), name + " kopya", source), std::nullopt);
        const struct stat made = statusOf(at(name + " kopya"));
        EXPECT_EQ(made.st_mode & S_IFMT, source.st_mode & S_IFMT);
        EXPECT_EQ(made.st_mode & 0777, source.st_mode & 0777 & ~mode_t{022});
        const auto taken = makeSpecialFile(folderFd.get(), name + " kopya", source);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->error, EEXIST);
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(makeSpecialFile(folderFd.get(), "aygıt", device), std::nullopt);
        EXPECT_TRUE(S_ISCHR(statusOf(at("aygıt")).st_mode));
        EXPECT_EQ(statusOf(at("aygıt")).st_rdev, makedev(1, 3));
    }
    // Without the right to make devices: a named failure, and nothing made. (The tests run as root; a
    // child gives its right up.)
    test::inChild(false, "", [&] {
        if (::geteuid() == 0) {
            // A folder where that user may make entries, so that only the right to make devices is missing.
            ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
            ASSERT_EQ(::setuid(65534), 0);
        }
        const auto refused = makeSpecialFile(folderFd.get(), "aygıt 2", device);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->error, EPERM);
        EXPECT_EQ(refused->step, "mknodat(aygıt 2)");
    });
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("aygıt 2"))));
    writeBytes(at("dosya"), "");
    const auto notSpecial = makeSpecialFile(folderFd.get(), "dosya kopya", statusOf(at("dosya")));
    ASSERT_TRUE(notSpecial);
    EXPECT_EQ(notSpecial->error, EINVAL);
}

TEST_F(SpecialFilesTest, ASymbolicLinkKeepsItsTargetAndItsOwnTimes) {
    writeBytes(at("hedef"), "hedef");
    for (const char* target : {"hedef", "hiçbir-yer", "../../başka yer/ş"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(::symlink(target, at("bağ").c_str()), 0);
        const struct timespec times[2] = {{1000000000, 5}, {1100000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at("bağ").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        struct stat link = {};
        ASSERT_EQ(::lstat(at("bağ").c_str(), &link), 0);
        ASSERT_EQ(copySymbolicLink(folderFd.get(), "bağ", link, folderFd.get(), "bağ kopya"), std::nullopt);
        EXPECT_EQ(fs::read_symlink(at("bağ kopya")), target);
        const struct stat made = statusOf(at("bağ kopya"));
        EXPECT_EQ(made.st_mtim.tv_sec, 1100000000);
        EXPECT_EQ(made.st_mtim.tv_nsec, 123456789);
        EXPECT_NE(statusOf(at("hedef")).st_mtim.tv_sec, 1100000000) << "the target's times are its own";
        const auto taken = copySymbolicLink(folderFd.get(), "bağ", link, folderFd.get(), "bağ kopya");
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->error, EEXIST);
        fs::remove(at("bağ"));
        fs::remove(at("bağ kopya"));
    }
}

}  // namespace
}  // namespace orv::app::files
