#include "apps/orv-app/newfiles/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace orv::app {

namespace {

// The temporary names are hidden, and recognisable should a crash ever leave one behind.
constexpr std::string_view temporaryPrefix = ".orv-";
constexpr int temporaryLetters = 12;
// Against a folder that already holds temporary names by chance: each try is a fresh random name.
constexpr int temporaryNameTries = 100;
// A folder holding every numbered name up to this one is not searched further.
constexpr unsigned maxNameNumber = 100000;

std::string temporaryName(std::mt19937_64& random) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(temporaryPrefix);
    for (int at = 0; at < temporaryLetters; ++at) name += letters[random() % letters.size()];
    return name;
}

// The temporary file while it is being written: closed and removed unless it was given its name.
class TemporaryFile {
public:
    TemporaryFile(int folderFd, std::string name, int fd) : folderFd_(folderFd), name_(std::move(name)), fd_(fd) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!named_) ::unlinkat(folderFd_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // close(2) is where some file systems (NFS among them) report a failed write.
    int close() {
        const int closed = ::close(fd_);
        fd_ = -1;
        return closed == 0 ? 0 : errno;
    }
    // Renamed: the temporary name no longer exists. (After a hard link it does, and goes.)
    void renamed() { named_ = true; }

private:
    int folderFd_;
    std::string name_;
    int fd_;
    bool named_ = false;
};

}  // namespace

std::string FreeName::numbered(unsigned number) const {
    if (number <= 1) return stem + extension;
    return stem + " " + std::to_string(number) + extension;
}

FreeName splitName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

std::variant<std::string, StepFailure> placeWholeFile(int folderFd, const FreeName& name, mode_t mode, ModeRule rule,
                                                      const std::function<std::optional<StepFailure>(int fd)>& fill) {
    std::mt19937_64 random{std::random_device{}()};
    // Private while it is written when its mode is set afterwards.
    const mode_t createMode = rule == ModeRule::withinUmask ? mode : S_IRUSR | S_IWUSR;
    std::string temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < temporaryNameTries; ++tries) {
        temporary = temporaryName(random);
        fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST) return StepFailure{errno, "openat(" + temporary + ")"};
    }
    if (fd < 0) return StepFailure{errno, "openat(" + temporary + ")"};
    TemporaryFile file(folderFd, temporary, fd);

    if (auto failure = fill(file.fd())) return *failure;
    if (rule == ModeRule::exact && ::fchmod(file.fd(), mode) != 0)
        return StepFailure{errno, "fchmod(" + temporary + ")"};
    // On disk before it has its name, so that a crash leaves no named file that is empty or short.
    if (::fsync(file.fd()) != 0) return StepFailure{errno, "fsync(" + temporary + ")"};
    if (const int error = file.close(); error != 0) return StepFailure{error, "close(" + temporary + ")"};

    bool noReplaceRename = true;
    for (unsigned number = 1; number <= maxNameNumber; ++number) {
        const std::string target = name.numbered(number);
        if (noReplaceRename) {
            if (::renameat2(folderFd, temporary.c_str(), folderFd, target.c_str(), RENAME_NOREPLACE) == 0) {
                file.renamed();
                return target;
            }
            if (errno == EEXIST) continue;
            // A file system (NFS, some FUSE ones) that cannot refuse to replace in a rename: a hard
            // link refuses to replace everywhere.
            if (errno != EINVAL && errno != ENOSYS)
                return StepFailure{errno, "renameat2(" + temporary + ", " + target + ")"};
            noReplaceRename = false;
        }
        if (::linkat(folderFd, temporary.c_str(), folderFd, target.c_str(), 0) == 0) return target;
        if (errno != EEXIST) return StepFailure{errno, "linkat(" + temporary + ", " + target + ")"};
    }
    return StepFailure{EEXIST, "a free name up to " + name.numbered(maxNameNumber)};
}

}  // namespace orv::app
