/*
 * Makes the fixtures of the file tests, reads results back, and runs a copy or a whole test body
 * under special conditions. A body that mounts or refuses system calls runs through inChild, whose
 * process takes the mounts and the filter with it when it ends. A failed ASSERT in these helpers
 * returns from the helper alone, so the calling test goes on.
 */
#include "tests/orv-app/files/FilesTestSupport.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/PendingFile.h"

namespace orv::app::files::test {

namespace fs = std::filesystem;

void writeSparse(const std::string& path, std::uint64_t length,
                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& data) {
    const Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd) << path;
    // Xorshift needs a state other than zero, which would stay zero. It carries on from run to
    // run, so the bytes are the same on each call yet differ between runs.
    std::uint64_t state = 88172645463325252u;
    for (const auto& [at, size] : data) {
        std::string bytes(size, '\0');
        // Only whole 8-byte words are filled: a run of 20 bytes gets 16 and ends in four zeros.
        for (std::size_t i = 0; i + sizeof state <= bytes.size(); i += sizeof state) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(bytes.data() + i, &state, sizeof state);
        }
        ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The gaps pwrite skipped are holes already; this adds the last one. Data ending at 17 MiB in
    // a 64 MiB file leaves 47 MiB of hole.
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(length)), 0);
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct stat statusOf(const std::string& path) {
    struct stat status = {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void inChild(bool privateMounts, const std::string& skipWhy, const std::function<void()>& body) {
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new namespace may still share mount events with the old one; making every mount
        // private, recursively, stops that.
        if (privateMounts &&
            (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
            ::_exit(skipStatus);
        body();
        // _exit flushes no stdio buffers and runs no exit handlers, so the failure messages must
        // be written out first.
        std::fflush(nullptr);
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == skipStatus) GTEST_SKIP() << skipWhy;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";
}

bool mountTmpfs(const std::string& folder, const std::string& size) {
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void refuseSystemCalls(const std::vector<std::pair<long, int>>& calls) {
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#endif
    // System call numbers differ by architecture: a match jumps over the first ALLOW to load the
    // number, and any other architecture is let through.
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const auto& [call, error] : calls) {
        // A match falls through to the errno return; a mismatch skips it to the next pair, or to
        // the final ALLOW.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
        filter.push_back(
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without this the kernel refuses a filter from an unprivileged process.
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0) << std::strerror(errno);
}

std::variant<CopiedBytes, StepFailure> copyInto(const std::string& source, const std::string& folder,
                                                const std::string& name, const CopyControl& control, bool place) {
    const std::string sourceFolder = fs::path(source).parent_path(), sourceName = fs::path(source).filename();
    auto from = openFolderPath(sourceFolder, FolderUse::within);
    if (auto* failure = std::get_if<StepFailure>(&from)) return *failure;
    auto opened = openFileAt(std::get<Descriptor>(from).get(), sourceName);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return *failure;
    // Declared before `created`, so the folder's descriptor is still open when the pending file is
    // destroyed.
    const Descriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) return StepFailure{errno, "open(" + folder + ")"};
    auto created = PendingFile::create(folderFd.get(), 0644);
    if (auto* failure = std::get_if<StepFailure>(&created)) return *failure;
    auto& pending = std::get<PendingFile>(created);
    auto copied = copyFileBytes(std::get<OpenFile>(opened).fd.get(), pending.fd(), control);
    if (std::holds_alternative<StepFailure>(copied) || !place) return copied;
    if (auto failure = pending.place(name)) return *failure;
    return copied;
}

}  // namespace orv::app::files::test
