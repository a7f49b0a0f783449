#include "apps/orv-app/transfer/MovedSources.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "apps/orv-app/transfer/LocalFiles.h"
#include "apps/orv-app/transfer/Messages.h"

namespace orv::app::transfer {

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Still the file that was copied: the same file, of the same size, neither written nor changed since
// (`removed` of its names gone by this removal, which changed its ctime and nothing else).
bool unchanged(const struct stat& before, const struct stat& now, nlink_t removed) {
    const bool same = before.st_dev == now.st_dev && before.st_ino == now.st_ino && before.st_size == now.st_size &&
                      sameTime(before.st_mtim, now.st_mtim);
    if (removed == 0) return same && sameTime(before.st_ctim, now.st_ctim);
    return same && now.st_nlink + removed == before.st_nlink;
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::optional<struct stat> MovedSources::stamp(const std::string& path) {
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

void MovedSources::copiedFile(std::string path, const struct stat& before) {
    entries_.push_back({std::move(path), false, before});
}

void MovedSources::copiedFolder(std::string path) { entries_.push_back({std::move(path), true, {}}); }

void MovedSources::add(MovedSources&& other) {
    for (auto& entry : other.entries_) entries_.push_back(std::move(entry));
    other.entries_.clear();
}

std::vector<MovedSources::Kept> MovedSources::remove(const std::string& destinationFolder) {
    std::vector<Kept> kept;
    std::vector<Entry> entries = std::exchange(entries_, {});
    if (entries.empty()) return kept;
    // Nothing goes at the source before its copy is on the disk.
    if (const auto failure = writeOut(destinationFolder)) {
        // The last entry is what the move was asked for: the whole of it stays.
        kept.push_back({entries.back().path, reason::notWrittenOut(), failure->step + ": " + std::strerror(failure->error)});
        return kept;
    }
    // What stays in each folder for a reason already told: a folder that holds nothing else is kept
    // without a word of its own.
    std::map<std::string, long> keptIn;
    // The files first, wherever they were noted (the engine's threads tell theirs late), then the
    // folders, inner ones first as they were noted.
    // The names of one file removed so far: each removal changes the file's ctime and its count of
    // names, which the names left then show.
    std::map<std::pair<dev_t, ino_t>, nlink_t> removedNames;
    for (const auto& entry : entries) {
        if (entry.folder) continue;
        const auto now = stamp(entry.path);
        if (!now) continue;  // gone already: nothing of it is lost, its copy is whole
        nlink_t& removed = removedNames[{entry.before.st_dev, entry.before.st_ino}];
        if (!unchanged(entry.before, *now, removed)) {
            kept.push_back({entry.path, reason::changedAfterCopy(), ""});
            ++keptIn[parentOf(entry.path)];
        } else if (::unlink(entry.path.c_str()) == 0) {
            ++removed;
        } else if (errno != ENOENT) {
            kept.push_back({entry.path, reason::copiedNotRemoved(), std::strerror(errno)});
            ++keptIn[parentOf(entry.path)];
        }
    }
    for (const auto& entry : entries) {
        if (!entry.folder) continue;
        if (::rmdir(entry.path.c_str()) == 0 || errno == ENOENT) continue;
        const int failure = errno;
        if (failure == ENOTEMPTY || failure == EEXIST) {
            if (entriesIn(entry.path) > keptIn[entry.path])
                kept.push_back({entry.path, reason::newItemsInFolder(), ""});
        } else {
            kept.push_back({entry.path, reason::copiedNotRemoved(), std::strerror(failure)});
        }
        ++keptIn[parentOf(entry.path)];
    }
    return kept;
}

}  // namespace orv::app::transfer
