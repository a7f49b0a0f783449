// Shallow listings, directory flags and the user database on any POSIX system.
#include "platform/posix/Posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::posix {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A path with a NUL in it names something else once it reaches the kernel.
bool isKernelPath(const std::string& path) { return path.find('\0') == std::string::npos; }

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

std::optional<std::vector<std::string>> listDirectory(const std::string& path) {
    if (!isKernelPath(path)) return std::nullopt;
    // opendir opens its descriptor close-on-exec (glibc, musl, the BSDs and macOS alike), so a child
    // that another thread starts meanwhile inherits nothing; and it does so in the one open, without
    // the two descriptor-flag calls that opening first and then fdopendir would cost on every menu.
    std::unique_ptr<DIR, DirCloser> dir;
    do { dir.reset(::opendir(path.c_str())); } while (!dir && errno == EINTR);
    if (!dir) return std::nullopt;

    std::vector<std::string> names;
    for (;;) {
        // readdir tells the end from a failure only through errno.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return std::nullopt;
            return names;
        }
        if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    }
}

std::optional<bool> isDirectory(const std::string& path) {
    if (!isKernelPath(path)) return std::nullopt;
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return S_ISDIR(status.st_mode);
}

uid_t PosixUserDatabase::realUserID() const { return ::getuid(); }

std::optional<UserEntry> PosixUserDatabase::userEntry(uid_t userID) const {
    // getpwuid_r rather than getpwuid: the host may ask for a menu on any thread.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 1024;
    // A directory service that keeps answering ERANGE must not take all memory.
    constexpr std::size_t largestBuffer = std::size_t{1} << 20;

    for (;;) {
        std::unique_ptr<char[]> buffer(new char[size]);
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(userID, &entry, buffer.get(), size, &found);
        if (error == EINTR) continue;
        if (error == ERANGE && size < largestBuffer) {
            size *= 2;
            continue;
        }
        if (error != 0 || found == nullptr) return std::nullopt;
        if (found->pw_dir == nullptr) return UserEntry{std::nullopt};
        return UserEntry{std::string(found->pw_dir)};
    }
}

std::string PosixUserDatabase::processHomeDirectory() const {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? std::string(home) : std::string("/");
}

}  // namespace orv::posix
