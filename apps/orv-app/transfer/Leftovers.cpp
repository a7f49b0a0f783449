#include "apps/orv-app/transfer/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/PendingFile.h"

namespace orv::app {

namespace {

constexpr std::string_view listEnding = ".temporaries";
constexpr std::string_view moveEnding = ".move";

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string comes back.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Each path of a list ends in a NUL byte: a file name may hold any other byte, a line feed too.
std::vector<std::string> pathsIn(int fd) {
    std::string content;
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        content.append(block, static_cast<std::size_t>(got));
    std::vector<std::string> paths;
    for (std::size_t start = 0, end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
        paths.push_back(content.substr(start, end - start));
    return paths;
}

// The files of the journal's `folder` whose names end in `ending`.
std::vector<std::string> filesEndingIn(const std::string& folder, std::string_view ending) {
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return files;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).ends_with(ending)) files.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    return files;
}

// Calls `abandoned` with each of those files that no Orv holds locked, then removes the file.
void forEachAbandoned(const std::string& folder, std::string_view ending,
                      const std::function<void(int fd)>& abandoned) {
    for (const auto& file : filesEndingIn(folder, ending)) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // An Orv that works on the file holds its lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            abandoned(fd);
            ::unlink(file.c_str());
        }
        ::close(fd);
    }
}

// The entries below the folder `folderFd`, counted through handles that follow no link.
std::uint64_t itemsBelow(int folderFd) {
    const auto names = files::namesIn(folderFd);
    if (!std::holds_alternative<std::vector<std::string>>(names)) return 0;
    std::uint64_t items = 0;
    for (const auto& name : std::get<std::vector<std::string>>(names)) {
        ++items;
        if (auto child = files::openFolder(folderFd, name, files::FolderUse::list);
            std::holds_alternative<files::Descriptor>(child))
            items += itemsBelow(std::get<files::Descriptor>(child).get());
    }
    return items;
}

// What of a move's source is still at its place: nothing, or the source and all that its folder holds.
std::optional<InterruptedMove::Remaining> remainingOf(const std::string& source) {
    struct stat status = {};
    if (::lstat(source.c_str(), &status) != 0) return std::nullopt;
    InterruptedMove::Remaining remaining{source, 1};
    if (S_ISDIR(status.st_mode)) {
        const files::Descriptor folder(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder) remaining.items += itemsBelow(folder.get());
    }
    return remaining;
}

}  // namespace

void removeBuiltAt(int folderFd, const std::string& name) {
    const auto looked = files::statusAt(folderFd, name);
    const auto* status = std::get_if<struct stat>(&looked);
    if (!status) return;
    if (!S_ISDIR(status->st_mode)) {
        files::removeAt(folderFd, name, false);
        return;
    }
    // Made writable, so that what a read-only copy holds can go; where it cannot be, the removal below
    // fails by itself.
    if ((status->st_mode & S_IRWXU) != S_IRWXU) {
        [[maybe_unused]] const int madeWritable =
            ::fchmodat(folderFd, name.c_str(), (status->st_mode & 07777) | S_IRWXU, 0);
    }
    auto opened = files::openFolder(folderFd, name, files::FolderUse::list);
    if (const auto* folder = std::get_if<files::Descriptor>(&opened)) {
        const auto names = files::namesIn(folder->get());
        if (const auto* children = std::get_if<std::vector<std::string>>(&names))
            for (const auto& child : *children) removeBuiltAt(folder->get(), child);
    }
    files::removeAt(folderFd, name, true);
}

void removeBuilt(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    auto folder = files::openFolderPath(slash == 0 ? "/" : path.substr(0, slash), files::FolderUse::within);
    if (const auto* fd = std::get_if<files::Descriptor>(&folder)) removeBuiltAt(fd->get(), path.substr(slash + 1));
}

TemporariesJournal::TemporariesJournal(std::string folder) : folder_(std::move(folder)) {
    // Each missing folder on the way, for this user alone: the lists name the person's files.
    for (std::size_t slash = folder_.find('/', 1);; slash = folder_.find('/', slash + 1)) {
        ::mkdir(folder_.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

std::vector<InterruptedMove> TemporariesJournal::removeAbandoned() {
    forEachAbandoned(folder_, listEnding, [](int fd) {
        for (const auto& path : pathsIn(fd))
            if (baseName(path).starts_with(files::pendingFilePrefix)) removeBuilt(path);
    });
    std::vector<InterruptedMove> interrupted;
    forEachAbandoned(folder_, moveEnding, [&](int fd) {
        auto paths = pathsIn(fd);
        if (paths.size() < 2) return;
        InterruptedMove move{paths.front(), {std::next(paths.begin()), paths.end()}, {}};
        for (const auto& source : move.sources)
            if (auto remaining = remainingOf(source)) move.remaining.push_back(std::move(*remaining));
        if (!move.remaining.empty()) interrupted.push_back(std::move(move));
    });
    return interrupted;
}

int TemporariesJournal::makeLocked(std::string_view ending, const std::string& content, std::string& path) {
    std::string name;
    {
        const MutexLock lock(mutex_);
        name = std::to_string(::getpid()) + "-" + std::to_string(++made_);
    }
    // Locked and filled under a name that no Orv reads, then given the name that it reads: never seen
    // unlocked, nor half written.
    const std::string unlocked = folder_ + "/." + name;
    int fd = ::open(unlocked.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    path = folder_ + "/" + name + std::string(ending);
    const bool written =
        content.empty() || (::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                            !files::writeOutFile(fd, unlocked));
    if (::flock(fd, LOCK_EX) != 0 || !written || ::rename(unlocked.c_str(), path.c_str()) != 0) {
        ::unlink(unlocked.c_str());
        ::close(fd);
        return -1;
    }
    if (!content.empty()) {
        // The record's name on the disk too, before the move it tells of begins.
        const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            files::writeOutFile(folder, folder_);
            ::close(folder);
        }
    }
    return fd;
}

TemporariesJournal::List::List(TemporariesJournal* journal) {
    if (journal != nullptr) fd_ = journal->makeLocked(listEnding, "", path_);
}

TemporariesJournal::List::~List() {
    // The name goes before close releases the lock, so no unlocked list stays there for another
    // Orv to open.
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

void TemporariesJournal::List::made(const std::string& path) {
    if (fd_ < 0) return;
    const std::string entry = path + '\0';
    // One write of O_APPEND; an entry cut short by a crash has no NUL byte, and is never read.
    [[maybe_unused]] const ssize_t written = ::write(fd_, entry.data(), entry.size());
}

TemporariesJournal::Move::Move(TemporariesJournal* journal, const std::vector<std::string>& sources,
                               const std::string& destinationFolder) {
    if (journal == nullptr) return;
    std::string record = destinationFolder + '\0';
    for (const auto& source : sources) record += source + '\0';
    fd_ = journal->makeLocked(moveEnding, record, path_);
}

TemporariesJournal::Move::~Move() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace orv::app
