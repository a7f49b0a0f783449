#include "apps/orv-app/transfer/MovedSources.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/transfer/Messages.h"

namespace orv::app::transfer {

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Still the file that was copied: the same file, of the same size, neither written nor changed since
// (`removed` of its names gone by this removal, which changed its ctime and nothing else).
bool unchanged(const struct stat& before, const struct stat& now, nlink_t removed) {
    const bool same = before.st_dev == now.st_dev && before.st_ino == now.st_ino && before.st_size == now.st_size &&
                      (before.st_mode & S_IFMT) == (now.st_mode & S_IFMT) &&
                      sameTime(files::modifiedAt(before), files::modifiedAt(now));
    if (removed == 0) return same && sameTime(files::changedAt(before), files::changedAt(now));
    return same && now.st_nlink + removed == before.st_nlink;
}

}  // namespace

void MovedSources::copiedFile(Entry entry, const struct stat& before) {
    entry.seen = before;
    entries_.push_back({std::move(entry), false});
}

void MovedSources::copiedFolder(Entry entry) { entries_.push_back({std::move(entry), true}); }

void MovedSources::add(MovedSources&& other) {
    for (auto& noted : other.entries_) entries_.push_back(std::move(noted));
    other.entries_.clear();
}

std::vector<MovedSources::Kept> MovedSources::remove(int destinationFd,
                                                     const std::function<void(const std::string&)>& removing) {
    std::vector<Kept> kept;
    std::vector<Noted> entries = std::exchange(entries_, {});
    if (entries.empty()) return kept;
    // Nothing goes at the source before its copy is on the disk.
    if (const auto failure = files::writeOutFileSystem(destinationFd)) {
        // The last entry is what the move was asked for: the whole of it stays.
        kept.push_back({entries.back().entry.path(), reason::notWrittenOut(), failure->detail()});
        return kept;
    }
    // What stays in each folder (by the walk's path) for a reason already told: a folder that holds
    // nothing else is kept without a word of its own.
    std::map<std::string, long> keptIn;
    // The folders found swapped, each told once for all it held.
    std::set<std::string> swapped;
    const auto keep = [&](const Noted& noted, std::string why, std::string detail) {
        kept.push_back({noted.entry.path(), std::move(why), std::move(detail)});
        ++keptIn[noted.entry.folder.path];
    };
    // A folder on the way that is no longer where the walk found it: the entry stays, and the folder is
    // named (once).
    const auto inPlace = [&](const Noted& noted) {
        const auto moved = stillInPlace(noted.entry.folder);
        if (!moved) return true;
        if (swapped.insert(moved->path).second)
            kept.push_back({moved->path, reason::changedMeanwhile(), moved->detail()});
        ++keptIn[noted.entry.folder.path];
        return false;
    };
    // The files first, wherever they were noted (the engine's threads tell theirs late), then the
    // folders, inner ones first as they were noted.
    // The names of one file removed so far: each removal changes the file's ctime and its count of
    // names, which the names left then show.
    std::map<std::pair<dev_t, ino_t>, nlink_t> removedNames;
    for (const auto& noted : entries) {
        if (noted.folder) continue;
        const Entry& entry = noted.entry;
        if (removing) removing(entry.path());
        if (!inPlace(noted)) continue;
        const auto now = files::statusAt(entry.folder.get(), entry.name);
        if (!std::holds_alternative<struct stat>(now))
            continue;  // gone already: nothing of it is lost, its copy is whole
        nlink_t& removed = removedNames[{entry.seen.st_dev, entry.seen.st_ino}];
        const struct stat& status = std::get<struct stat>(now);
        if (files::seenIn(status) != files::seenIn(entry.seen)) {
            keep(noted, reason::changedMeanwhile(), "");
        } else if (!unchanged(entry.seen, status, removed)) {
            keep(noted, reason::changedAfterCopy(), "");
        } else if (const auto failure = files::removeAt(entry.folder.get(), entry.name, false); !failure) {
            ++removed;
        } else if (failure->error != ENOENT) {
            keep(noted, reason::copiedNotRemoved(), std::strerror(failure->error));
        }
    }
    for (const auto& noted : entries) {
        if (!noted.folder) continue;
        const Entry& entry = noted.entry;
        if (removing) removing(entry.path());
        if (!inPlace(noted)) continue;
        if (const auto changed = files::stillHolds(entry.folder.get(), entry.name, files::seenIn(entry.seen))) {
            if (changed->error == ENOENT) continue;  // gone already
            if (swapped.insert(entry.path()).second)
                kept.push_back({entry.path(), reason::changedMeanwhile(), "", keptIn[entry.path()] == 0});
            ++keptIn[entry.folder.path];
            continue;
        }
        const auto failure = files::removeAt(entry.folder.get(), entry.name, true);
        if (!failure || failure->error == ENOENT) continue;
        if (failure->error == ENOTEMPTY || failure->error == EEXIST) {
            if (entriesIn(entry.folder.get(), entry.name) > keptIn[entry.path()])
                kept.push_back({entry.path(), reason::newItemsInFolder(), ""});
        } else {
            kept.push_back({entry.path(), reason::copiedNotRemoved(), std::strerror(failure->error)});
        }
        ++keptIn[entry.folder.path];
    }
    return kept;
}

}  // namespace orv::app::transfer
