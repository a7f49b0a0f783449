#include "apps/orv-app/transfer/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <glib.h>

#include "apps/orv-app/files/PendingFile.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

namespace {

constexpr std::string_view listEnding = ".temporaries";

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Each path of a list ends in a NUL byte: a file name may hold any other byte, a line feed too.
std::vector<std::string> pathsIn(int fd) {
    std::string content;
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) content.append(block, static_cast<std::size_t>(got));
    std::vector<std::string> paths;
    for (std::size_t start = 0, end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
        paths.push_back(content.substr(start, end - start));
    return paths;
}

}  // namespace

void removeBuilt(const std::string& path) {
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0) return;
    if (!S_ISDIR(status.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    if ((status.st_mode & S_IRWXU) != S_IRWXU) ::chmod(path.c_str(), (status.st_mode & 07777) | S_IRWXU);
    if (DIR* dir = ::opendir(path.c_str())) {
        std::vector<std::string> children;
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                children.push_back(path + "/" + entry->d_name);
        ::closedir(dir);
        for (const auto& child : children) removeBuilt(child);
    }
    ::rmdir(path.c_str());
}

TemporariesJournal::TemporariesJournal(std::string folder) : folder_(std::move(folder)) {
    g_mkdir_with_parents(folder_.c_str(), 0700);
}

TemporariesJournal::~TemporariesJournal() {
    if (remover_.joinable()) remover_.join();
}

void TemporariesJournal::removeAbandonedMeanwhile() { remover_ = std::thread([this] { removeAbandoned(); }); }

std::string TemporariesJournal::defaultFolder() {
    return linux_platform::GCharPtr(g_build_filename(g_get_user_state_dir(), "orv", "transfers", nullptr)).get();
}

void TemporariesJournal::removeAbandoned() {
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> lists;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).ends_with(listEnding)) lists.push_back(folder_ + "/" + entry->d_name);
    ::closedir(dir);
    for (const auto& list : lists) {
        const int fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // An Orv that works on the list holds its lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const auto& path : pathsIn(fd))
                if (baseName(path).starts_with(files::pendingFilePrefix)) removeBuilt(path);
            ::unlink(list.c_str());
        }
        ::close(fd);
    }
}

TemporariesJournal::List::List(TemporariesJournal* journal) {
    if (journal == nullptr) return;
    std::string name;
    {
        const std::lock_guard lock(journal->mutex_);
        name = std::to_string(::getpid()) + "-" + std::to_string(++journal->made_);
    }
    // Locked under a name that no Orv reads, then given the name that it reads: never seen unlocked.
    const std::string unlocked = journal->folder_ + "/." + name;
    fd_ = ::open(unlocked.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    path_ = journal->folder_ + "/" + name + std::string(listEnding);
    if (::flock(fd_, LOCK_EX) != 0 || ::rename(unlocked.c_str(), path_.c_str()) != 0) {
        ::unlink(unlocked.c_str());
        ::close(fd_);
        fd_ = -1;
    }
}

TemporariesJournal::List::~List() {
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

}  // namespace orv::app
