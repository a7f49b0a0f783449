// The Mac's side of the kernel seam on a real temporary folder of the Mac's own file system: what the
// engine relies on of each call (a rename that never replaces, a folder never reached through a link,
// a flush, holes kept, the times, attributes and ACLs of a copy, case folding as APFS folds).
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/FoldedCase.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/Metadata.h"
#include "apps/orv-app/files/PendingFile.h"
#include "apps/orv-app/newfiles/NewFiles.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "tests/platform/TestSupport.h"

namespace fs = std::filesystem;
using namespace orv::app;
using namespace orv::app::files;

namespace {

// Runs the files and transfer code against a fresh temporary folder for each test. Tests lay out
// and check files by path through root_, while most calls under test get folder_, a descriptor on
// that same folder opened in SetUp, so both views must go on meaning one folder. Results come back
// as a variant or an optional failure, so each test asserts which alternative it holds before
// taking the value out.
class DarwinFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = openFolderPath(root_.string(), FolderUse::list);
        ASSERT_TRUE(std::holds_alternative<Descriptor>(opened));
        folder_ = std::get<Descriptor>(std::move(opened));
    }

    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are in the file before the next call looks at it. A name already there is
        // truncated.
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, so expecting non-empty bytes also
    // proves that the name exists.
    std::string read(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    const orv::test::TemporaryFolder temporary_;
    // Initialised from temporary_, so it must stay declared after it.
    const fs::path root_ = temporary_.path();
    Descriptor folder_;
};

TEST_F(DarwinFilesTest, ARenameThatRefusesToReplaceLeavesATakenNameAsItWas) {
    write("a", "new");
    write("b", "old");
    const auto refused = renameIfFree(folder_.get(), "a", folder_.get(), "b");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, EEXIST);
    EXPECT_EQ(read("b"), "old");
    // An empty result means success. That "a" can still be renamed here, with its bytes, also
    // shows that the refused rename left its source alone.
    EXPECT_FALSE(renameAt(folder_.get(), "a", folder_.get(), "c", Renaming::refusingToReplace));
    EXPECT_EQ(read("c"), "new");
}

TEST_F(DarwinFilesTest, AFolderIsNeverOpenedThroughALink) {
    fs::create_directory(root_ / "real");
    // The link leads to a real folder, so a refusal can only come from the link itself and not
    // from what it points to.
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    write("file", "x");
    for (const auto use : {FolderUse::list, FolderUse::within}) {
        auto link = openFolder(folder_.get(), "link", use);
        ASSERT_TRUE(std::holds_alternative<StepFailure>(link));
        EXPECT_EQ(std::get<StepFailure>(link).error, ELOOP);
        auto file = openFolder(folder_.get(), "file", use);
        ASSERT_TRUE(std::holds_alternative<StepFailure>(file));
        // A plain file gives a different error from a link, so a caller can tell the two apart
        // under either use.
        EXPECT_EQ(std::get<StepFailure>(file).error, ENOTDIR);
        EXPECT_TRUE(std::holds_alternative<Descriptor>(openFolder(folder_.get(), "real", use)));
    }
}

TEST_F(DarwinFilesTest, APendingFileIsFlushedAndPlacedWholeUnderAFreeName) {
    write("a.txt", "taken");
    auto created = PendingFile::create(folder_.get(), 0644);
    ASSERT_TRUE(std::holds_alternative<PendingFile>(created));
    auto& file = std::get<PendingFile>(created);
    ASSERT_EQ(::write(file.fd(), "whole", 5), 5);
    const auto placed = file.placeUnderFreeName("a.txt");
    ASSERT_TRUE(std::holds_alternative<std::string>(placed));
    // "a.txt" is taken, so the number goes before the extension and counting starts at 2.
    EXPECT_EQ(std::get<std::string>(placed), "a 2.txt");
    EXPECT_EQ(read("a 2.txt"), "whole");
    EXPECT_EQ(read("a.txt"), "taken");
    EXPECT_FALSE(writeOutFileSystem(folder_.get()));
}

TEST_F(DarwinFilesTest, ACopyKeepsItsBytesHolesTimesAttributesAndAcl) {
    const std::string data(1 << 16, 'd');
    {
        const Descriptor sparse(::open((root_ / "sparse").c_str(), O_WRONLY | O_CREAT, 0644));
        // Writes 65,536 bytes at offset 67,108,864 and nothing before them, which leaves a 64 MiB
        // hole at the start.
        ASSERT_EQ(::pwrite(sparse.get(), data.data(), data.size(), 64 << 20), static_cast<ssize_t>(data.size()));
    }
    ASSERT_EQ(::setxattr((root_ / "sparse").c_str(), "org.orv.test", "value", 5, 0, XATTR_NOFOLLOW), 0);
    acl_t acl = ::acl_from_text("!#acl 1\nuser:FFFFEEEE-DDDD-CCCC-BBBB-AAAA00000063:_www:99:allow:read\n");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(::acl_set_file((root_ / "sparse").c_str(), ACL_TYPE_EXTENDED, acl), 0);
    ::acl_free(acl);

    // The status is taken with the open, so the attribute and the ACL have to be on the file
    // before this line.
    auto source = openFileAt(folder_.get(), "sparse");
    ASSERT_TRUE(std::holds_alternative<OpenFile>(source));
    const auto& opened = std::get<OpenFile>(source);
    const Descriptor target(::openat(folder_.get(), "copy", O_RDWR | O_CREAT | O_EXCL, 0600));
    const auto copied = copyFileBytes(opened.fd.get(), target.get(), {});
    ASSERT_TRUE(std::holds_alternative<CopiedBytes>(copied));
    // The size counts the hole: 67,108,864 + 65,536 = 67,174,400 bytes.
    EXPECT_EQ(std::get<CopiedBytes>(copied).size, (64u << 20) + data.size());
    const auto kept = keepMetadata(opened.fd.get(), opened.status, target.get(), "copy");
    ASSERT_TRUE(std::holds_alternative<MetadataPieces>(kept));
    // The set names the pieces that could not be kept, so empty means that all were.
    EXPECT_TRUE(std::get<MetadataPieces>(kept).empty());

    struct stat copy = {};
    ASSERT_EQ(::fstat(target.get(), &copy), 0);
    // st_blocks counts units of 512 bytes. Fully allocated, the copy would need 131,200 of them;
    // fewer means that the hole was not filled with written zeros.
    EXPECT_LT(copy.st_blocks * 512, copy.st_size) << "the hole stays a hole";
    EXPECT_EQ(read("copy"), read("sparse"));
    EXPECT_EQ(modifiedAt(copy).tv_sec, modifiedAt(opened.status).tv_sec);
    EXPECT_EQ(modifiedAt(copy).tv_nsec, modifiedAt(opened.status).tv_nsec);
    // Zeroed and longer than the five bytes read, so the value ends in a null for the string
    // comparison below.
    char value[8] = {};
    EXPECT_EQ(::fgetxattr(target.get(), "org.orv.test", value, sizeof value, 0, 0), 5);
    EXPECT_STREQ(value, "value");
    // On the Mac this gives null for a file without an extended ACL, so a non-null result is the
    // proof. The caller frees it.
    acl_t copiedAcl = ::acl_get_fd(target.get());
    EXPECT_NE(copiedAcl, nullptr) << "the extended ACL came along";
    if (copiedAcl) ::acl_free(copiedAcl);
}

// Answers nothing: no name is taken in this test.
class NoQuestions final : public TransferObserver {
public:
    void progress(const TransferProgress&) override {}
    // A default answer is enough because "to" starts empty and the two sources have different
    // names.
    Conflict resolve(const ConflictQuestion&) override { return {}; }
};

TEST_F(DarwinFilesTest, ATransferPlacesClonesWholeWithTheirMetadata) {
    fs::create_directories(root_ / "from/folder");
    fs::create_directory(root_ / "to");
    write("from/alone.txt", "alone");
    write("from/folder/inside.txt", "inside");
    ASSERT_EQ(::setxattr((root_ / "from/alone.txt").c_str(), "org.orv.test", "v", 1, 0, XATTR_NOFOLLOW), 0);
    // Comes after the attribute is set, since a read-only file would refuse it to an ordinary
    // user.
    ASSERT_EQ(::chmod((root_ / "from/alone.txt").c_str(), 0444), 0);
    NoQuestions observer;
    TransferRequest request{TransferOperation::copy,
                            {(root_ / "from/alone.txt").string(), (root_ / "from/folder").string()},
                            (root_ / "to").string()};
    const auto result = runTransfer(request, observer, nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front().message;
    EXPECT_EQ(read("to/alone.txt"), "alone");
    EXPECT_EQ(read("to/folder/inside.txt"), "inside");
    EXPECT_EQ(fs::status(root_ / "to/alone.txt").permissions() & fs::perms::all, fs::perms(0444));
    char value[2] = {};
    EXPECT_EQ(::getxattr((root_ / "to/alone.txt").c_str(), "org.orv.test", value, 1, 0, XATTR_NOFOLLOW), 1);
    // Walks into subfolders too, so a temporary name left beside a nested file is also found.
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "to"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".orv-")) << entry.path();
}

// The Mac's soft limit is 256 and its hard one often unlimited, which setrlimit refuses to take.
TEST(DarwinOpenFilesTest, TheLimitOfOpenFilesIsRaisedAsFarAsTheMacLets) {
    // Changes the limit for the whole process, so it stays raised for tests that run later in it.
    allowManyOpenFiles();
    struct rlimit limit = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // With an unlimited hard limit this expects OPEN_MAX; with a hard limit below OPEN_MAX it
    // expects the hard limit.
    EXPECT_EQ(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, OPEN_MAX));
}

TEST(DarwinFoldedCaseTest, FoldsAsTheMacFoldsCase) {
    EXPECT_EQ(foldedCase("README"), foldedCase("Readme"));
    EXPECT_EQ(foldedCase("ÇALIŞMA"), foldedCase("çalışma"));
    EXPECT_NE(foldedCase("a"), foldedCase("b"));
    EXPECT_EQ(foldedCase("\xff\xfe"), "\xff\xfe") << "a name that is not UTF-8 stays as it is";
}

TEST_F(DarwinFilesTest, TheTenKindsOfNewFileAreMadeAsOnLinux) {
    for (std::int64_t kind = 0; kind < 10; ++kind) {
        const auto made = createNewFile(root_.string(), kind);
        ASSERT_TRUE(std::holds_alternative<CreatedFile>(made)) << kind;
    }
    EXPECT_EQ(read("Yeni JSON dosyası.json"), "{}\n");
    // A .docx is a zip archive, and these four bytes open its first entry. A file that came out
    // empty would fail the comparison here.
    EXPECT_EQ(read("Yeni Word belgesi.docx").substr(0, 4), std::string("PK\x03\x04", 4));
}

}  // namespace
