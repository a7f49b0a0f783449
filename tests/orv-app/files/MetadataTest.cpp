// A copy's metadata where the target's file system refuses a piece: the piece is told as not kept and
// the rest is kept; any other failure of the same calls stays a failure.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <variant>

#include <gtest/gtest.h>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/Metadata.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app::files {
namespace {

TEST(MetadataTest, APieceTheTargetRefusesIsNotKeptTheRestIsAndAnyOtherFailureIsOne) {
    orv::test::TemporaryFolder folder;
    const std::string source = (folder.path() / "source").string();
    test::writeBytes(source, "bytes");
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(source.c_str(), "user.note", "hello", 5, 0), 0) << "no user attributes here";
    if (std::system(("setfacl -m u:nobody:r '" + source + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ACLs here (or no setfacl)";
    // Another owner's file, where the test may give it, so that its owner is set too.
    const bool root = ::geteuid() == 0;
    if (root) { ASSERT_EQ(::chown(source.c_str(), 65534, 65534), 0); }
    const timespec old[2] = {{1'000'000'000, 5}, {1'000'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), old, 0), 0);

    using Piece = MetadataPiece;
    struct Case {
        const char* what;
        long call;
        int error;
        std::variant<MetadataPieces, std::string> expected;  // the pieces not kept, or the failed step
        bool asRoot = false;
    };
    const std::vector<Case> cases{
        {"modes that fusefat has no call for", SYS_fchmod, ENOSYS, MetadataPieces{Piece::permissions}},
        {"modes that the kernel's FAT refuses", SYS_fchmod, EPERM, MetadataPieces{Piece::permissions}},
        {"ACLs and attributes that FAT has none of", SYS_fsetxattr, EOPNOTSUPP,
         MetadataPieces{Piece::acl, Piece::attributes}},
        {"times", SYS_utimensat, ENOSYS, MetadataPieces{Piece::times}},
        {"owners that fusefat has no call for", SYS_fchown, ENOSYS, MetadataPieces{Piece::owner}, true},
        {"an owner the person may not give, as with cp -a", SYS_fchown, EPERM, MetadataPieces{}, true},
        {"a disk that fails", SYS_fchmod, EIO, std::string("fchmod(copy)")},
        {"a full disk", SYS_fsetxattr, ENOSPC, std::string("acl_set_fd(copy)")},
    };
    for (const auto& c : cases) {
        if (c.asRoot && !root) continue;
        SCOPED_TRACE(c.what);
        const std::string copy = (folder.path() / "copy").string();
        test::inChild(false, "", [&] {
            const Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
            const Descriptor to(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            ASSERT_TRUE(from && to);
            struct stat status = {};
            ASSERT_EQ(::fstat(from.get(), &status), 0);
            test::refuseSystemCalls({{c.call, c.error}});
            const auto kept = keepMetadata(from.get(), status, to.get(), "copy");
            if (const auto* step = std::get_if<std::string>(&c.expected)) {
                ASSERT_TRUE(std::holds_alternative<StepFailure>(kept));
                EXPECT_EQ(std::get<StepFailure>(kept).error, c.error);
                EXPECT_EQ(std::get<StepFailure>(kept).step, *step);
                return;
            }
            ASSERT_TRUE(std::holds_alternative<MetadataPieces>(kept)) << std::get<StepFailure>(kept).step;
            EXPECT_EQ(std::get<MetadataPieces>(kept), std::get<MetadataPieces>(c.expected));
        });
        // What the file system did not refuse is kept all the same.
        const auto& expected = c.expected;
        if (const auto* unkept = std::get_if<MetadataPieces>(&expected)) {
            const struct stat status = test::statusOf(copy);
            if (!unkept->contains(Piece::times)) { EXPECT_EQ(status.st_mtim.tv_nsec, 5); }
            if (!unkept->contains(Piece::permissions)) { EXPECT_EQ(status.st_mode & 07777, 0640u); }
            char value[8] = {};
            if (!unkept->contains(Piece::attributes)) {
                EXPECT_EQ(::getxattr(copy.c_str(), "user.note", value, sizeof value), 5);
            }
        }
        ASSERT_EQ(::unlink(copy.c_str()), 0);
    }
}

// What the engine's messages build on: the errors that mean a file system without the piece.
TEST(MetadataTest, OnlyARefusalOfThePieceMeansItCannotBeKept) {
    for (const int error : {ENOSYS, EOPNOTSUPP, ENOTSUP, EPERM}) EXPECT_TRUE(cannotKeep(error)) << error;
    for (const int error : {EIO, ENOSPC, EACCES, EBADF, EROFS, EDQUOT}) EXPECT_FALSE(cannotKeep(error)) << error;
}

}  // namespace
}  // namespace orv::app::files
