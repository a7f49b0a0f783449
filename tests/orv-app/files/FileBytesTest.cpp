// A file's bytes copied by the kernel: the same bytes, the holes kept on every path (copy_file_range,
// read and write, a clone on XFS), steady progress, a cancel or a full disk that leaves nothing behind.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "apps/orv-app/files/FileBytes.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app::files {
namespace {

using test::copyInto;
using test::entries;
using test::readBytes;
using test::statusOf;

constexpr std::uint64_t mebibyte = 1u << 20;

class FileBytesTest : public testing::Test {
protected:
    std::string at(const std::string& name) const { return (folder.path() / name).string(); }
    // What `cp -a` makes of `source`, to set beside the copy.
    struct stat cpA(const std::string& source, const std::string& name) {
        const std::string command = "cp -a '" + source + "' '" + at(name) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return statusOf(at(name));
    }

    orv::test::TemporaryFolder folder;
};

CopiedBytes copied(const std::variant<CopiedBytes, StepFailure>& result) {
    if (auto* failure = std::get_if<StepFailure>(&result)) {
        ADD_FAILURE() << failure->step << ": " << std::strerror(failure->error);
        return {};
    }
    return std::get<CopiedBytes>(result);
}

// Files with holes: at the start, in the middle, at the end, a file that is all hole, and one of none.
struct SparseCase {
    const char* what;
    std::uint64_t length;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> data;
};
const std::vector<SparseCase> sparseCases{
    {"data, a hole, data, a hole to the end", 64 * mebibyte, {{0, 64 << 10}, {16 * mebibyte, mebibyte}}},
    {"a hole first, then data to the end", 20 * mebibyte, {{19 * mebibyte, mebibyte}}},
    {"all hole", 32 * mebibyte, {}},
    {"no hole", 3 * mebibyte, {{0, 3 * mebibyte}}},
};

void expectSameFile(const std::string& source, const std::string& copy, const struct stat& cpA) {
    const struct stat original = statusOf(source), made = statusOf(copy);
    EXPECT_EQ(made.st_size, original.st_size);
    EXPECT_TRUE(readBytes(copy) == readBytes(source)) << "the bytes differ";
    EXPECT_LE(made.st_blocks, cpA.st_blocks) << "more of the disk than cp -a uses";
    EXPECT_LE(made.st_blocks, original.st_blocks + 8) << "holes written out";
}

TEST_F(FileBytesTest, HolesStayHoles) {
    for (const auto& sparse : sparseCases) {
        SCOPED_TRACE(sparse.what);
        const std::string source = at(std::string("source ") + sparse.what);
        test::writeSparse(source, sparse.length, sparse.data);
        const CopiedBytes made = copied(copyInto(source, folder.path(), "copy"));
        EXPECT_EQ(made.size, sparse.length);
        EXPECT_NE(made.method, CopyMethod::readWrite) << "copy_file_range serves one ext4 or tmpfs";
        expectSameFile(source, at("copy"), cpA(source, "cp"));
        std::filesystem::remove(at("copy"));
        std::filesystem::remove(at("cp"));
        std::filesystem::remove(source);
    }
}

// Where copy_file_range is refused (another file system, an old kernel), read and write keep the holes.
TEST_F(FileBytesTest, ReadAndWriteKeepTheHolesToo) {
    for (const auto& sparse : sparseCases) {
        SCOPED_TRACE(sparse.what);
        const std::string source = at("source");
        test::writeSparse(source, sparse.length, sparse.data);
        const struct stat byCp = cpA(source, "cp");
        test::inChild(false, "", [&] {
            test::refuseSystemCalls({{SYS_copy_file_range, EXDEV}});
            const CopiedBytes made = copied(copyInto(source, folder.path(), "copy"));
            EXPECT_EQ(made.size, sparse.length);
            EXPECT_EQ(made.method, sparse.data.empty() ? CopyMethod::kernelCopy : CopyMethod::readWrite);
        });
        expectSameFile(source, at("copy"), byCp);
        for (const char* name : {"copy", "cp", "source"}) std::filesystem::remove(at(name));
    }
}

TEST_F(FileBytesTest, ProgressIsSteadyWithinALargeFile) {
    const std::string source = at("large");
    test::writeSparse(source, 40 * mebibyte, {{0, 40 * mebibyte}});
    std::vector<std::uint64_t> told;
    const CopiedBytes made =
        copied(copyInto(source, folder.path(), "copy", {[&](std::uint64_t done) { told.push_back(done); }, {}}));
    EXPECT_EQ(made.size, 40 * mebibyte);
    ASSERT_GE(told.size(), 5u) << "a step is at most 8 MiB";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 40 * mebibyte);
}

TEST_F(FileBytesTest, ACancelStopsTheCopyAndRemovesItsTemporaryOnly) {
    const std::string source = at("large");
    test::writeSparse(source, 40 * mebibyte, {{0, 40 * mebibyte}});
    std::filesystem::create_directory(at("out"));
    test::writeBytes(at("out/copy"), "önceki");  // what was there before, under the name the copy wanted
    std::uint64_t told = 0;
    const auto result =
        copyInto(source, at("out"), "copy", {[&](std::uint64_t done) { told = done; }, [&] { return told > 0; }});
    ASSERT_TRUE(std::holds_alternative<StepFailure>(result));
    EXPECT_EQ(std::get<StepFailure>(result).error, ECANCELED);
    EXPECT_LT(told, 40 * mebibyte);
    EXPECT_EQ(entries(at("out")), std::vector<std::string>{"copy"}) << "the temporary alone goes";
    EXPECT_EQ(readBytes(at("out/copy")), "önceki");
    EXPECT_EQ(readBytes(source).size(), 40 * mebibyte);
}

// A full disk: a tmpfs of 4 MiB in a mount namespace of a child gets an 8 MiB file, refuses it with
// ENOSPC, and holds nothing afterwards; the source is whole.
TEST_F(FileBytesTest, AFullDiskFailsWithNoSpaceAndLeavesNothing) {
    const std::string source = at("large");
    test::writeSparse(source, 8 * mebibyte, {{0, 8 * mebibyte}});
    std::filesystem::create_directory(at("small disk"));
    test::inChild(true, "no mount namespace with tmpfs here (it needs root)", [&] {
        if (!test::mountTmpfs(at("small disk"), "4m")) std::_Exit(test::skipStatus);
        const auto result = copyInto(source, at("small disk"), "copy");
        ASSERT_TRUE(std::holds_alternative<StepFailure>(result));
        EXPECT_EQ(std::get<StepFailure>(result).error, ENOSPC) << std::get<StepFailure>(result).step;
        EXPECT_TRUE(entries(at("small disk")).empty());
        struct statvfs space = {};
        ASSERT_EQ(::statvfs(at("small disk").c_str(), &space), 0);
        EXPECT_EQ(space.f_bfree, space.f_blocks) << "the half-written temporary still holds blocks";
    });
    EXPECT_EQ(readBytes(source).size(), 8 * mebibyte);
}

// A clone where the file system shares blocks: an XFS image on a loop device, in a child's own mount
// namespace, so that it is gone, device and all, when the child ends.
TEST_F(FileBytesTest, CopiesOnXfsAreClones) {
    if (::geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
    if (std::system("command -v mkfs.xfs >/dev/null") != 0) GTEST_SKIP() << "mkfs.xfs is not installed (xfsprogs)";
    const std::string image = at("xfs.img"), mounted = at("xfs");
    std::filesystem::create_directory(mounted);
    { std::ofstream{image}; }
    ASSERT_EQ(::truncate(image.c_str(), 320 * mebibyte), 0);
    ASSERT_EQ(std::system(("mkfs.xfs -q '" + image + "'").c_str()), 0);
    test::inChild(true, "no mount namespace or loop device here", [&] {
        if (std::system(("mount -o loop '" + image + "' '" + mounted + "' 2>/dev/null").c_str()) != 0)
            std::_Exit(test::skipStatus);
        const std::string source = mounted + "/source";
        test::writeSparse(source, 48 * mebibyte, {{0, 16 * mebibyte}, {32 * mebibyte, 8 * mebibyte}});
        ::sync();
        struct statvfs before = {}, after = {};
        ::statvfs(mounted.c_str(), &before);
        const CopiedBytes made = copied(copyInto(source, mounted, "copy"));
        EXPECT_EQ(made.method, CopyMethod::clone);
        EXPECT_EQ(made.size, 48 * mebibyte);
        EXPECT_TRUE(readBytes(mounted + "/copy") == readBytes(source));
        ::sync();
        ::statvfs(mounted.c_str(), &after);
        EXPECT_LT((before.f_bfree - after.f_bfree) * before.f_frsize, mebibyte) << "the clone's blocks are shared";
    });
}

}  // namespace
}  // namespace orv::app::files
