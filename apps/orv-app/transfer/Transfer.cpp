// The copy and move engine: a scan that measures the work, then one source after another, each built
// under a hidden temporary name and renamed into place (see Transfer.h for the promises). What to do
// where a name is taken is ConflictRule's; the small files of a folder built anew go to the FilePool.
// Every folder is a descriptor (Folder, LocalFiles.h) and every entry a name in one, as the walk saw it.
#include "apps/orv-app/transfer/Transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/FoldedCase.h"
#include "apps/orv-app/files/FreeName.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/transfer/ConflictRule.h"
#include "apps/orv-app/transfer/FilePool.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/LocalFiles.h"
#include "apps/orv-app/transfer/Messages.h"
#include "apps/orv-app/transfer/MovedSources.h"

namespace orv::app {
namespace transfer {

namespace {

using files::Cause;
using files::Descriptor;
using files::FolderUse;
using files::nextName;

bool isFolder(const struct stat& status) { return S_ISDIR(status.st_mode); }
std::uint64_t sizeOf(const struct stat& status) {
    return isFolder(status) ? 0 : static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
}

// The folder of the absolute path `path` and the name in it; "/" has none.
std::pair<std::string, std::string> splitPath(std::string path) {
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The name under which the folder `folderFd` holds what was found there by `name`: where the file
// system ignores case it is another ("README.txt" for "Readme.txt"), and a question names what the
// person will find in the folder. Such a folder holds one name of each folded spelling (and fusefat
// gives an entry another inode number at each lookup): the one listed is it.
std::string nameHolding(int folderFd, const std::string& name) {
    const auto listed = files::namesIn(folderFd);
    const auto* names = std::get_if<std::vector<std::string>>(&listed);
    if (names == nullptr || std::ranges::binary_search(*names, name)) return name;
    const std::string folded = files::foldedCase(name);
    const auto found =
        std::ranges::find_if(*names, [&](const std::string& other) { return files::foldedCase(other) == folded; });
    return found == names->end() ? name : *found;
}

// How an item ended; a folder's is gathered from its children's.
enum class Outcome { done, partly, skipped, failed };

Outcome gather(Outcome sofar, Outcome child, bool first) {
    if (first) return child;
    if (sofar == child) return sofar;
    const bool sofarNone = sofar == Outcome::skipped || sofar == Outcome::failed;
    const bool childNone = child == Outcome::skipped || child == Outcome::failed;
    // Nothing placed of either: a failure says more than a skip.
    if (sofarNone && childNone) return Outcome::failed;
    return Outcome::partly;
}

SourceState stateOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::done: return SourceState::done;
    case Outcome::partly: return SourceState::partlyDone;
    case Outcome::skipped: return SourceState::skipped;
    case Outcome::failed: break;
    }
    return SourceState::notDone;
}

class Transfer {
public:
    Transfer(const TransferRequest& request, TransferObserver& observer, const Cancelled& cancelled,
             TemporariesJournal* journal)
        : request_(request),
          observer_(observer),
          cancelled_(cancelled),
          interval_(observer.progressInterval()),
          temporaries_(journal) {}

    TransferResult run();

private:
    enum class How { fresh, replace, merge, skip, refuse };
    // Where an item goes in its target folder and how: its name there, which the copy moves on when
    // it is taken, and what the name held when it was looked at (for a replace or a merge).
    struct Placement {
        How how;
        std::string name;
        files::Seen there{};
    };

    bool copying() const { return request_.operation == TransferOperation::copy; }
    bool stopped() {
        // A worker's failure that stops everything is taken in at once.
        if (pool_ && pool_->halted()) absorb();
        if (!stopped_ && cancelled()) stop();
        return stopped_;
    }
    void stop() {
        stopped_ = true;
        result_.cancelled = result_.cancelled || cancelled();
        if (pool_) pool_->halt();
    }
    bool cancelled() const { return cancelled_ && cancelled_(); }
    std::optional<Folder> openDestination();
    using Identity = std::pair<dev_t, ino_t>;
    std::set<Identity> foldersAbove(const Folder& folder);
    std::optional<Folder> sourceFolder(const std::string& path, files::StepResult& failure);

    Outcome transferInto(const Entry& source, const Folder& folder, const Measure* measured, std::string& targetPath);
    Placement place(const Entry& source, const Folder& folder, const std::string& name);
    Outcome copyTo(const Entry& source, const Folder& folder, Placement& placement);
    Outcome copyFile(const Entry& source, const Folder& folder, Placement& placement);
    Outcome copyNewFolder(const Entry& source, const Folder& folder, Placement& placement);
    // A source folder and its copy, both open for their metadata.
    using Folders = std::vector<std::pair<std::shared_ptr<const Descriptor>, std::shared_ptr<const Descriptor>>>;
    Outcome fill(const Folder& source, const Folder& copy, Folders& filled);
    std::optional<std::pair<Folder, Folder>> folderAndCopy(const Entry& entry, const Folder& copy,
                                                           const std::function<void()>& made);
    // An entry a folder built in place holds of this step's own making, as it was placed.
    struct Made {
        std::shared_ptr<const Descriptor> folder;
        std::string name;
        files::Seen seen;
    };
    Outcome buildInPlace(const Entry& source, const Folder& from, const Folder& folder, Placement& placement);
    Outcome fillInPlace(const Folder& source, const Folder& copy, std::vector<Made>& made, Folders& filled);
    Outcome merge(const Entry& source, const Folder& folder, const Placement& placement);
    Outcome moveTo(const Entry& source, const Folder& folder, const Measure* measured, Placement& placement);
    Outcome skip(const Entry& source, const Measure* measured);
    files::StepResult stillThere(const Folder& folder, const Placement& placement);
    Copied placeEntry(const Entry& source, const Folder& folder, const std::string& name, bool replace);
    std::optional<std::vector<Entry>> listed(const Folder& folder, const std::string& path);
    static std::string temporaryName();
    std::variant<std::string, StepFailure> temporaryFolderIn(const Folder& folder);
    files::CopyControl control();
    void notePlaced(const Folder& folder, const std::string& name);
    std::optional<std::string> placedHere(const Folder& folder, const std::string& name,
                                          const struct stat& there) const;
    void noteCopied(const Entry& entry, const CopiedEntry& copied);
    void keptFolder(const std::variant<files::MetadataPieces, StepFailure>& kept);
    void removeMovedSources(SourceOutcome& outcome);

    void fail(const std::string& path, const std::string& why, const StepFailure* failure);
    void failWith(const std::string& path, const StepFailure& failure);
    void failInNewFolder(const std::string& path, const StepFailure& failure);
    FilePool& pool();
    Measure measure(const Entry& entry, bool* holdsDestination = nullptr);
    void handOut(FilePool::Batch& batch, const Folder& source, const Folder& copy);
    void absorb();
    void begin(const std::string& path);
    void account(const Measure& dealtWith);
    void report(bool always = false);
    void reached(TransferStep step, const std::string& path) { observer_.reachedForTest(step, path); }

    const TransferRequest& request_;
    TransferObserver& observer_;
    const Cancelled& cancelled_;
    const std::chrono::milliseconds interval_;
    TransferResult result_;
    TransferProgress progress_;
    std::chrono::steady_clock::time_point lastReport_;
    std::uint64_t bytesDealtWith_ = 0;  // before the file being copied
    std::optional<Conflict> remembered_;
    bool stopped_ = false;
    std::unique_ptr<FilePool> pool_;  // made for the first folder measured
    TemporariesJournal::List temporaries_;
    std::optional<Folder> destination_;
    Identity destinationId_{};
    std::map<std::string, Folder> sourceFolders_;  // the folders of the sources, by their paths
    LinkedCopies links_;
    // What this transfer put in place (device and inode): a name the target's file system takes for
    // one of these is never asked about, nor replaced.
    std::map<std::pair<dev_t, ino_t>, std::string> placed_;                  // with the name it was given
    std::map<std::string, std::map<std::string, std::string>> placedNames_;  // folder → case-folded name → name
    // The file systems (devices) seen to rename a folder without what it holds: folders are built in
    // place there.
    std::set<dev_t> renameFoldersBare_;
    // A move across file systems: what its copy took, while it copies (null otherwise), and what is
    // to be removed once the source being moved is done.
    MovedSources* copying_ = nullptr;
    MovedSources moved_;
};

TransferResult Transfer::run() {
    result_.sources.reserve(request_.sources.size());
    for (const auto& source : request_.sources) result_.sources.push_back({source, "", SourceState::notDone});

    destination_ = openDestination();
    if (!destination_) return result_;
    // A folder being copied stays open until its copy is named, and so does its copy: a tree of many
    // folders needs more descriptors than the soft limit's usual 1024 (256 on the Mac).
    files::allowManyOpenFiles();
    if (struct stat status = {}; ::fstat(destination_->get(), &status) == 0)
        destinationId_ = {status.st_dev, status.st_ino};
    // A source folder that is the destination or a folder above it, or that holds the destination
    // (under another path: a bind mount), would go into itself. Identities, not paths, decide.
    const std::set<Identity> above = foldersAbove(*destination_);
    std::vector<bool> intoItself;

    // The scan: what each source is, and how much work the whole request is.
    std::vector<std::optional<Entry>> entries;
    std::vector<Measure> measures;
    std::vector<files::StepResult> unreadable;
    for (const auto& path : request_.sources) {
        files::StepResult failure;
        std::optional<Entry> entry;
        if (const auto folder = sourceFolder(path, failure)) {
            const std::string name = splitPath(path).second;
            auto status = files::statusAt(folder->get(), name);
            if (auto* seen = std::get_if<struct stat>(&status)) entry = Entry{*folder, name, *seen};
            else failure = std::get<StepFailure>(status);
        }
        bool holdsDestination = false;
        measures.push_back(entry ? measure(*entry, &holdsDestination) : Measure{});
        intoItself.push_back(entry && isFolder(entry->seen) &&
                             (above.contains({entry->seen.st_dev, entry->seen.st_ino}) || holdsDestination));
        entries.push_back(std::move(entry));
        unreadable.push_back(std::move(failure));
        progress_.bytesTotal += measures.back().bytes;
        progress_.filesTotal += measures.back().files;
        if (stopped()) return result_;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]) reached(TransferStep::walk, request_.sources[i]);
    report(true);

    Measure before;  // what the sources before this one hold
    for (std::size_t i = 0; i < request_.sources.size() && !stopped(); ++i) {
        const std::string& path = request_.sources[i];
        auto& outcome = result_.sources[i];
        begin(path);
        if (!entries[i]) {
            failWith(path, *unreadable[i]);
        } else if (intoItself[i]) {
            fail(path, reason::intoItself(request_.operation), nullptr);
        } else {
            outcome.state = stateOf(transferInto(*entries[i], *destination_, &measures[i], outcome.target));
            removeMovedSources(outcome);
        }
        // Whatever became of it, this source's share of the work is dealt with.
        before.bytes += measures[i].bytes;
        before.files += measures[i].files;
        bytesDealtWith_ = before.bytes;
        progress_.bytesDone = std::min(before.bytes, progress_.bytesTotal);
        progress_.filesDone = before.files;
    }
    return result_;
}

// The destination folder, as the person named it.
std::optional<Folder> Transfer::openDestination() {
    auto opened = files::openFolderPath(request_.destinationFolder, FolderUse::within);
    if (auto* fd = std::get_if<Descriptor>(&opened)) return folderOf(std::move(*fd), request_.destinationFolder);
    const StepFailure& failure = std::get<StepFailure>(opened);
    result_.errors.push_back({destinationMessage(request_.destinationFolder, failure.error != ENOENT,
                                                 failure.error != ENOTDIR, request_.operation),
                              failure.detail()});
    return std::nullopt;
}

// The identities of the destination folder and of every folder above it, each reached by its "..":
// a source folder among them would go into itself.
std::set<Transfer::Identity> Transfer::foldersAbove(const Folder& folder) {
    std::set<Identity> ids;
    auto at = files::openParent(folder.get());  // ".." of the folder: the folder itself is added below
    struct stat status = {};
    if (::fstat(folder.get(), &status) != 0) return ids;
    ids.emplace(status.st_dev, status.st_ino);
    while (auto* fd = std::get_if<Descriptor>(&at)) {
        if (::fstat(fd->get(), &status) != 0 || !ids.emplace(status.st_dev, status.st_ino).second) break;
        at = files::openParent(fd->get());
    }
    return ids;
}

// The folder of the source at `path`, opened once for all the sources in it.
std::optional<Folder> Transfer::sourceFolder(const std::string& path, files::StepResult& failure) {
    const std::string folder = splitPath(path).first;
    if (const auto found = sourceFolders_.find(folder); found != sourceFolders_.end()) return found->second;
    auto opened = files::openFolderPath(folder, FolderUse::within);
    if (auto* fd = std::get_if<Descriptor>(&opened))
        return sourceFolders_.emplace(folder, folderOf(std::move(*fd), folder)).first->second;
    failure = std::get<StepFailure>(opened);
    return std::nullopt;
}

// The entries of the source folder `folder` (at `path`), each as it is now, links not followed; told
// as a failure of `path` when it cannot be listed.
std::optional<std::vector<Entry>> Transfer::listed(const Folder& folder, const std::string& path) {
    auto names = files::namesIn(folder.get());
    if (auto* failure = std::get_if<StepFailure>(&names)) {
        failWith(path, *failure);
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (auto& name : std::get<std::vector<std::string>>(names)) {
        auto status = files::statusAt(folder.get(), name);
        if (auto* seen = std::get_if<struct stat>(&status)) entries.push_back({folder, std::move(name), *seen});
        else if (std::get<StepFailure>(status).error != ENOENT)
            failWith(folder.pathOf(name), std::get<StepFailure>(status));
    }
    for (const auto& entry : entries) reached(TransferStep::walk, entry.path());
    return entries;
}

// Copies or moves `source` into `folder` under its own name, or another that the person chose;
// `measured` is what it holds when the scan has measured it already.
Outcome Transfer::transferInto(const Entry& source, const Folder& folder, const Measure* measured,
                               std::string& targetPath) {
    Placement placement = place(source, folder, source.name);
    Outcome outcome = Outcome::failed;
    if (placement.how != How::skip && placement.how != How::refuse) reached(TransferStep::copy, source.path());
    if (placement.how == How::skip) outcome = skip(source, measured);
    else if (placement.how == How::refuse) outcome = Outcome::failed;
    else if (copying()) outcome = copyTo(source, folder, placement);
    else outcome = moveTo(source, folder, measured, placement);
    if (!placement.name.empty()) targetPath = folder.pathOf(placement.name);
    return outcome;
}

// Where `source` goes when its name in `folder` is `name`, asking the person when the rule says so.
Transfer::Placement Transfer::place(const Entry& source, const Folder& folder, const std::string& name) {
    const std::string sourcePath = source.path(), targetPath = folder.pathOf(name);
    const auto looked = files::statusAt(folder.get(), name);
    const auto* existing = std::get_if<struct stat>(&looked);
    if (!existing && std::get<StepFailure>(looked).error != ENOENT) {
        failWith(sourcePath, std::get<StepFailure>(looked));
        return {How::refuse, {}};
    }
    TargetFacts facts{isFolder(source.seen)};
    std::optional<std::string> placedAs;
    files::Seen there{};
    if (existing) {
        there = files::seenIn(*existing);
        facts.there = isFolder(*existing) ? AtTarget::folder : AtTarget::file;
        facts.isTheSource = existing->st_dev == source.seen.st_dev && existing->st_ino == source.seen.st_ino;
        placedAs = facts.isTheSource ? std::nullopt : placedHere(folder, name, *existing);
        facts.placedByThisTransfer = placedAs.has_value();
    }
    Placing decided = placing(facts, remembered_);
    if (decided == Placing::ask) {
        // The window shows where the work stands while the question waits, not a moment before.
        report(true);
        const std::string existingPath = folder.pathOf(nameHolding(folder.get(), name));
        const Conflict answer = observer_.resolve(
            {{sourcePath, isFolder(source.seen), sizeOf(source.seen), files::modifiedAt(source.seen).tv_sec},
             {existingPath, isFolder(*existing), sizeOf(*existing), files::modifiedAt(*existing).tv_sec}});
        if (stopped()) return {How::refuse, {}};
        reached(TransferStep::question, existingPath);
        if (answer.applyToAll) remembered_ = answer;
        decided = placing(facts, answer);
    }
    switch (decided) {
    case Placing::fresh: return {How::fresh, name};
    case Placing::replace: return {How::replace, name, there};
    case Placing::merge: return {How::merge, name, there};
    case Placing::skip: return {How::skip, {}};
    case Placing::keepBoth: break;
    case Placing::ask:  // never once the person has answered
    case Placing::refuseItself:
        fail(sourcePath, reason::ontoItself(request_.operation), nullptr);
        return {How::refuse, {}};
    case Placing::refuseKinds: fail(sourcePath, reason::fileForFolder(targetPath), nullptr); return {How::refuse, {}};
    case Placing::refuseFolded:
        fail(sourcePath, *placedAs == name ? reason::placedTwice() : reason::folded(), nullptr);
        return {How::refuse, {}};
    }
    // The next name that is free now; taken again before the rename, it is asked again then.
    for (std::string candidate = name;;) {
        candidate = nextName(candidate);
        const auto taken = files::statusAt(folder.get(), candidate);
        if (std::holds_alternative<struct stat>(taken)) continue;
        if (std::get<StepFailure>(taken).error == ENOENT) return {How::fresh, candidate};
        failWith(sourcePath, std::get<StepFailure>(taken));
        return {How::refuse, {}};
    }
}

// The person left the item out: its share of the work is dealt with.
Outcome Transfer::skip(const Entry& source, const Measure* measured) {
    ++result_.filesSkipped;
    account(measured ? *measured : measure(source));
    return Outcome::skipped;
}

// Before a replace or a merge: the target folder is still where the walk found it, and the name still
// holds what was looked at when the person was asked.
files::StepResult Transfer::stillThere(const Folder& folder, const Placement& placement) {
    if (auto moved = stillInPlace(folder)) return moved;
    if (auto changed = files::stillHolds(folder.get(), placement.name, placement.there)) {
        changed->path = folder.pathOf(placement.name);
        return changed;
    }
    return std::nullopt;
}

Outcome Transfer::copyTo(const Entry& source, const Folder& folder, Placement& placement) {
    if (placement.how == How::merge) return merge(source, folder, placement);
    if (isFolder(source.seen)) return copyNewFolder(source, folder, placement);
    return copyFile(source, folder, placement);
}

// A file, link or special file, copied to a temporary name beside its target and renamed into place.
Outcome Transfer::copyFile(const Entry& source, const Folder& folder, Placement& placement) {
    const std::string sourcePath = source.path();
    const Measure dealtWith{sizeOf(source.seen), 1};
    for (;;) {
        const bool replace = placement.how == How::replace;
        Copied copied = StepFailure{0, ""};
        if (auto changed = replace ? stillThere(folder, placement) : std::nullopt) {
            copied = *changed;
        } else if (S_ISREG(source.seen.st_mode)) {
            copied = placeFile(source, folder, placement.name, replace, control(), links_,
                               [&](const std::string& temporary) { temporaries_.made(folder.pathOf(temporary)); });
        } else {
            copied = placeEntry(source, folder, placement.name, replace);
        }
        if (const auto* before = std::get_if<CopiedEntry>(&copied)) {
            account(dealtWith);
            ++result_.filesDone;
            notePlaced(folder, placement.name);
            noteCopied(source, *before);
            return Outcome::done;
        }
        const StepFailure& failure = std::get<StepFailure>(copied);
        if (failure.cause() != Cause::exists) {
            account(dealtWith);
            failWith(sourcePath, failure);
            return Outcome::failed;
        }
        // Another program took the name while the copy was made: the person decides again.
        placement = place(source, folder, placement.name);
        if (placement.how == How::skip) {
            account(dealtWith);
            ++result_.filesSkipped;
            return Outcome::skipped;
        }
        if (placement.how != How::fresh && placement.how != How::replace) {
            account(dealtWith);
            return Outcome::failed;
        }
    }
}

// A link or a special file to a name of a folder: made under a temporary name there, then renamed.
Copied Transfer::placeEntry(const Entry& source, const Folder& folder, const std::string& name, bool replace) {
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = temporaryName();
        temporaries_.made(folder.pathOf(temporary));
        auto copied = copyEntry(source, folder, temporary, control(), links_);
        if (auto* failure = std::get_if<StepFailure>(&copied)) {
            if (failure->error == EEXIST && attempt < 100) continue;
            return copied;
        }
        const auto renamed = files::renameAt(folder.get(), temporary, folder.get(), name,
                                             replace ? files::Renaming::replacing : files::Renaming::refusingToReplace);
        if (!renamed) return copied;
        files::removeAt(folder.get(), temporary, false);
        return *renamed;
    }
}

// A folder that does not exist at the destination: built whole under a temporary name, then renamed.
Outcome Transfer::copyNewFolder(const Entry& source, const Folder& folder, Placement& placement) {
    const std::string sourcePath = source.path();
    auto opened = openSourceFolder(source);
    if (auto* failure = std::get_if<StepFailure>(&opened)) {
        failWith(sourcePath, *failure);
        return Outcome::failed;
    }
    const Folder from = childOf(source.folder, std::get<Descriptor>(std::move(opened)), source.name);
    struct stat target = {};
    const bool renamesBare = ::fstat(folder.get(), &target) == 0 && renameFoldersBare_.contains(target.st_dev);
    if (renamesBare) return buildInPlace(source, from, folder, placement);
    auto made = temporaryFolderIn(folder);
    if (auto* failure = std::get_if<StepFailure>(&made)) {
        failWith(sourcePath, *failure);
        return Outcome::failed;
    }
    const std::string temporary = std::get<std::string>(made);
    auto built = files::openFolder(folder.get(), temporary, FolderUse::list);
    if (auto* failure = std::get_if<StepFailure>(&built)) {
        failWith(sourcePath, *failure);
        removeBuiltAt(folder.get(), temporary);
        return Outcome::failed;
    }
    const Folder copy = childOf(folder, std::get<Descriptor>(std::move(built)), temporary);
    const std::uint64_t filesBefore = result_.filesDone, shownBefore = progress_.filesDone;
    const std::uint64_t bytesBefore = bytesDealtWith_;
    account({0, 1});
    const std::size_t errorsBefore = result_.errors.size();
    Folders filled;
    // A move's sources are noted apart until the folder is in place: a folder removed again leaves them.
    MovedSources* const moving = copying_;
    MovedSources inThisFolder;
    if (moving) copying_ = &inThisFolder;
    Outcome outcome = fill(from, copy, filled);
    // The workers' files first: the folder may be renamed, or removed, only once they are all dealt with.
    if (pool_) {
        pool_->finish([this] { report(); });
        absorb();
    }
    copying_ = moving;
    if (!stopped() && outcome != Outcome::failed) {
        if (outcome == Outcome::done && result_.errors.size() > errorsBefore) outcome = Outcome::partly;
        // The files built inside go to the disk all at once before the folder is named, so that a
        // crash never leaves a named folder of empty or short files (each one alone would cost a
        // flush of its own).
        if (const auto failure = files::writeOutFileSystem(copy.get())) {
            failWith(sourcePath, *failure);
            removeBuiltAt(folder.get(), temporary);
            result_.filesDone = filesBefore;
            return Outcome::failed;
        }
        // A name taken while the folder was built: merging into it now would go beyond what the
        // person answered, so the folder gets the next free name, as "keep both" would give it.
        StepFailure failure{0, ""};
        const long builtEntries = entriesIn(folder.get(), temporary);
        for (;;) {
            const auto renamed = files::renameAt(folder.get(), temporary, folder.get(), placement.name,
                                                 files::Renaming::refusingToReplace);
            if (!renamed && entriesIn(folder.get(), placement.name) < builtEntries) {
                // A file system that renames a folder without what it holds (fusefat does) has lost the
                // copies: the folder, which is this copy's own and empty now, goes, the copies' sources
                // stay, and this folder and every later one on that file system are built in place.
                files::removeAt(folder.get(), placement.name, true);
                renameFoldersBare_.insert(target.st_dev);
                result_.filesDone = filesBefore;
                result_.errors.erase(result_.errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore),
                                     result_.errors.end());
                bytesDealtWith_ = bytesBefore;
                progress_.bytesDone = std::min(bytesBefore, progress_.bytesTotal);
                progress_.filesDone = shownBefore;
                return buildInPlace(source, from, folder, placement);
            }
            if (!renamed) {
                ++result_.filesDone;
                // Each folder's own times and mode once it is in place, the inner ones first: a
                // read-only folder inside the temporary one would keep its cleanup from removing it.
                for (const auto& [folderSource, folderCopy] : filled)
                    keptFolder(keepFolderMetadata(folderSource->get(), folderCopy->get()));
                keptFolder(keepFolderMetadata(from.get(), copy.get()));
                notePlaced(folder, placement.name);
                if (moving) {
                    inThisFolder.copiedFolder(source);
                    moving->add(std::move(inThisFolder));
                }
                return outcome;
            }
            failure = *renamed;
            if (failure.cause() != Cause::exists) break;
            placement.name = nextName(placement.name);
        }
        failWith(sourcePath, failure);
    }
    removeBuiltAt(folder.get(), temporary);
    result_.filesDone = filesBefore;
    return Outcome::failed;
}

// Copies the contents of `source` into `copy`, a folder that Orv has just made, so no name there
// is taken: nothing to ask, and no temporary names inside it. Small files go to the pool, the rest
// is copied here; each folder made inside is added to `filled` once its contents are handed out,
// for the caller to give it its own metadata after the pool's last file.
Outcome Transfer::fill(const Folder& source, const Folder& copy, Folders& filled) {
    const auto entries = listed(source, source.path);
    // A folder that cannot be listed yields nothing of itself.
    if (!entries) return Outcome::failed;
    bool whole = true;
    FilePool::Batch small;
    for (const auto& entry : *entries) {
        if (stopped()) break;
        const std::string path = entry.path();
        begin(path);
        reached(TransferStep::copy, path);
        if (isFolder(entry.seen)) {
            const auto folders = folderAndCopy(entry, copy, [] {});
            if (!folders) {
                whole = false;
                continue;
            }
            const auto& [child, childCopy] = *folders;
            whole = fill(child, childCopy, filled) == Outcome::done && whole;
            filled.emplace_back(child.fd, childCopy.fd);
            if (copying_) copying_->copiedFolder(entry);
            ++result_.filesDone;
        } else if (S_ISREG(entry.seen.st_mode) && sizeOf(entry.seen) <= FilePool::largestFile) {
            small.push_back({entry.name, entry.seen, sizeOf(entry.seen)});
            if (small.size() == FilePool::batchLength) handOut(small, source, copy);
        } else {
            const auto copied = copyEntry(entry, copy, entry.name, control(), links_);
            account({sizeOf(entry.seen), 1});
            if (const auto* before = std::get_if<CopiedEntry>(&copied)) {
                ++result_.filesDone;
                noteCopied(entry, *before);
                continue;
            }
            failInNewFolder(path, std::get<StepFailure>(copied));
            whole = false;
        }
    }
    if (!small.empty() && !stopped()) handOut(small, source, copy);
    return whole ? Outcome::done : Outcome::partly;
}

// A folder built under its own name, on a file system that renames a folder without what it holds, so
// that no folder can be built under a temporary name there and then named. The folder is named while
// it is built, so each file in it goes by a temporary name of its own, on the disk before it is named
// (as a single file does), and a crash leaves only whole files in it; a move's sources go only once the
// folder is whole. The folder is this step's own, made under a name that was free: when nothing of it
// could be placed, or the work stops, what this step put in it goes, and it goes if it is empty then.
Outcome Transfer::buildInPlace(const Entry& source, const Folder& from, const Folder& folder, Placement& placement) {
    const std::string sourcePath = source.path();
    // A name taken since it was looked at gets the next free one, as a built folder's rename gives it.
    for (StepResult made = makeFolder(folder.get(), placement.name); made;
         made = makeFolder(folder.get(), placement.name)) {
        if (made->cause() != Cause::exists) {
            failWith(sourcePath, *made);
            return Outcome::failed;
        }
        placement.name = nextName(placement.name);
    }
    auto built = files::openFolder(folder.get(), placement.name, FolderUse::list);
    struct stat status = {};
    if (auto* failure = std::get_if<StepFailure>(&built)) {
        failWith(sourcePath, *failure);
        files::removeAt(folder.get(), placement.name, true);
        return Outcome::failed;
    }
    const Folder copy = childOf(folder, std::get<Descriptor>(std::move(built)), placement.name);
    std::vector<Made> made;
    if (::fstat(copy.get(), &status) == 0) made.push_back({folder.fd, placement.name, files::seenIn(status)});
    account({0, 1});
    const std::uint64_t filesBefore = result_.filesDone;
    const std::size_t errorsBefore = result_.errors.size();
    Folders filled;
    MovedSources* const moving = copying_;
    MovedSources inThisFolder;
    if (moving) copying_ = &inThisFolder;
    Outcome outcome = fillInPlace(from, copy, made, filled);
    copying_ = moving;
    if (stopped() || outcome == Outcome::failed) {
        // The last made first, each only while its name still holds it: a folder goes only when empty.
        for (auto entry = made.rbegin(); entry != made.rend(); ++entry)
            if (!files::stillHolds(entry->folder->get(), entry->name, entry->seen))
                files::removeAt(entry->folder->get(), entry->name, S_ISDIR(entry->seen.kind));
        result_.filesDone = filesBefore;
        return Outcome::failed;
    }
    if (outcome == Outcome::done && result_.errors.size() > errorsBefore) outcome = Outcome::partly;
    ++result_.filesDone;
    for (const auto& [folderSource, folderCopy] : filled)
        keptFolder(keepFolderMetadata(folderSource->get(), folderCopy->get()));
    keptFolder(keepFolderMetadata(from.get(), copy.get()));
    notePlaced(folder, placement.name);
    if (moving) {
        inThisFolder.copiedFolder(source);
        moving->add(std::move(inThisFolder));
    }
    return outcome;
}

// Copies the contents of `source` into `copy`, a folder of this step's own that has its name already:
// each file by a temporary name (placeFile), each folder made under its own name and filled alike.
// What is placed is added to `made`, and each folder, once filled, to `filled`.
Outcome Transfer::fillInPlace(const Folder& source, const Folder& copy, std::vector<Made>& made, Folders& filled) {
    const auto entries = listed(source, source.path);
    if (!entries) return Outcome::failed;
    const auto placedAs = [&](const std::string& name) {
        const auto status = files::statusAt(copy.get(), name);
        if (const auto* placed = std::get_if<struct stat>(&status))
            made.push_back({copy.fd, name, files::seenIn(*placed)});
    };
    bool whole = true;
    for (const auto& entry : *entries) {
        if (stopped()) break;
        const std::string path = entry.path();
        begin(path);
        reached(TransferStep::copy, path);
        if (isFolder(entry.seen)) {
            const auto folders = folderAndCopy(entry, copy, [&] { placedAs(entry.name); });
            if (!folders) {
                whole = false;
                continue;
            }
            const auto& [child, childCopy] = *folders;
            whole = fillInPlace(child, childCopy, made, filled) == Outcome::done && whole;
            filled.emplace_back(child.fd, childCopy.fd);
            if (copying_) copying_->copiedFolder(entry);
            ++result_.filesDone;
            continue;
        }
        const Copied copied =
            S_ISREG(entry.seen.st_mode)
                ? placeFile(entry, copy, entry.name, false, control(), links_,
                            [&](const std::string& temporary) { temporaries_.made(copy.pathOf(temporary)); })
                : placeEntry(entry, copy, entry.name, false);
        account({sizeOf(entry.seen), 1});
        if (const auto* before = std::get_if<CopiedEntry>(&copied)) {
            ++result_.filesDone;
            placedAs(entry.name);
            noteCopied(entry, *before);
            continue;
        }
        failInNewFolder(path, std::get<StepFailure>(copied));
        whole = false;
    }
    return whole ? Outcome::done : Outcome::partly;
}

// The source folder `entry` and its copy, made under its name in `copy`, a folder of this step's own,
// and opened (`made` hears of it once it is made); nothing, the failure told, when either cannot be had.
std::optional<std::pair<Folder, Folder>> Transfer::folderAndCopy(const Entry& entry, const Folder& copy,
                                                                 const std::function<void()>& made) {
    const std::string path = entry.path();
    auto from = openSourceFolder(entry);
    if (auto* failure = std::get_if<StepFailure>(&from)) {
        failWith(path, *failure);
        return std::nullopt;
    }
    if (const auto failure = makeFolder(copy.get(), entry.name)) {
        failInNewFolder(path, *failure);
        return std::nullopt;
    }
    made();
    auto opened = files::openFolder(copy.get(), entry.name, FolderUse::list);
    if (auto* failure = std::get_if<StepFailure>(&opened)) {
        failWith(path, *failure);
        return std::nullopt;
    }
    account({0, 1});
    return std::pair(childOf(entry.folder, std::get<Descriptor>(std::move(from)), entry.name),
                     childOf(copy, std::get<Descriptor>(std::move(opened)), entry.name));
}

// A folder onto an existing folder: each child goes into it by the same rules as a source.
Outcome Transfer::merge(const Entry& source, const Folder& folder, const Placement& placement) {
    account({0, 1});
    const std::string sourcePath = source.path();
    auto from = openSourceFolder(source);
    auto into = files::openFolder(folder.get(), placement.name, FolderUse::within);
    // The target folder is still where it was found, and its name still holds the folder looked at.
    const auto refused = [&]() -> StepResult {
        if (auto moved = stillInPlace(folder)) return moved;
        if (const auto* opened = std::get_if<StepFailure>(&from)) return *opened;
        if (const auto* target = std::get_if<StepFailure>(&into)) {
            // A link, or no folder, where a folder was when it was looked at.
            if (target->error != ELOOP && target->error != ENOTDIR) return *target;
            return files::changedMeanwhile(target->error, target->step, folder.pathOf(placement.name));
        }
        struct stat status = {};
        if (::fstat(std::get<Descriptor>(into).get(), &status) != 0 || files::seenIn(status) != placement.there)
            return files::changedMeanwhile(0, "fstat(" + placement.name + ")", folder.pathOf(placement.name));
        return std::nullopt;
    };
    const StepResult failure = refused();
    if (failure) {
        failWith(sourcePath, *failure);
        return Outcome::failed;
    }
    const Folder child = childOf(source.folder, std::get<Descriptor>(std::move(from)), source.name);
    const Folder target = childOf(folder, std::get<Descriptor>(std::move(into)), placement.name);
    const auto entries = listed(child, sourcePath);
    if (!entries) return Outcome::failed;
    Outcome outcome = Outcome::done;
    bool first = true;
    for (const auto& entry : *entries) {
        if (stopped()) break;
        begin(entry.path());
        std::string ignored;
        outcome = gather(outcome, transferInto(entry, target, nullptr, ignored), first);
        first = false;
    }
    if (stopped()) return gather(outcome, Outcome::failed, first);
    // A moved folder that is empty now has gone whole; one that still holds skipped names stays.
    if (!copying() && outcome == Outcome::done) moved_.copiedFolder(source);
    return outcome;
}

// A move: a rename where the file system allows it, else a copy and then the removal of the source.
Outcome Transfer::moveTo(const Entry& source, const Folder& folder, const Measure* measured, Placement& placement) {
    if (placement.how == How::merge) return merge(source, folder, placement);
    const std::string from = source.path();
    StepResult renamed = files::stillHolds(source.folder.get(), source.name, files::seenIn(source.seen));
    if (!renamed && placement.how == How::replace) renamed = stillThere(folder, placement);
    if (!renamed)
        renamed = files::renameAt(
            source.folder.get(), source.name, folder.get(), placement.name,
            placement.how == How::replace ? files::Renaming::replacing : files::Renaming::refusingToReplace);
    if (!renamed) {
        notePlaced(folder, placement.name);
        const Measure moved = measured ? *measured : measure({folder, placement.name, source.seen});
        result_.filesDone += moved.files;
        account(moved);
        return Outcome::done;
    }
    if (renamed->cause() == Cause::exists) {
        // Taken since it was looked at: the person decides again.
        placement = place(source, folder, placement.name);
        if (placement.how == How::skip) return skip(source, measured);
        if (placement.how == How::refuse) return Outcome::failed;
        return moveTo(source, folder, measured, placement);
    }
    if (renamed->error != EXDEV) {
        failWith(from, *renamed);
        return Outcome::failed;
    }
    // Another file system: the source goes only once all of it is copied, and only what was copied.
    MovedSources copied;
    copying_ = &copied;
    const Outcome outcome = copyTo(source, folder, placement);
    copying_ = nullptr;
    if (outcome == Outcome::partly) fail(from, reason::partlyCopiedKept(), nullptr);
    if (outcome != Outcome::done) return outcome;
    moved_.add(std::move(copied));
    return Outcome::done;
}

// A name of Orv's own for a temporary, which nothing else uses if it is free now.
std::string Transfer::temporaryName() {
    thread_local std::mt19937 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return std::string(temporaryPrefix) + suffix;
}

// A new empty folder of Orv's own in `folder`, noted in the journal before it is made: its name.
std::variant<std::string, StepFailure> Transfer::temporaryFolderIn(const Folder& folder) {
    StepFailure failure{EEXIST, "mkdirat"};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName();
        temporaries_.made(folder.pathOf(name));
        const StepResult made = makeFolder(folder.get(), name);
        if (!made) return name;
        failure = *made;
        if (made->error != EEXIST) break;
    }
    return failure;
}

// How the kernel's copy of one file tells its bytes and hears of a cancel, on the engine's thread.
files::CopyControl Transfer::control() {
    return {[this](std::uint64_t copied) {
                progress_.bytesDone = std::min(bytesDealtWith_ + copied, progress_.bytesTotal);
                report();
            },
            [this] { return cancelled(); }};
}

// Records a failure for the person; a cancel is no failure, it only stops the work.
void Transfer::fail(const std::string& path, const std::string& why, const StepFailure* failure) {
    const Cause cause = failure ? failure->cause() : Cause::failed;
    if (cause == Cause::cancelled) {
        stop();
        return;
    }
    // A full disk or a read-only destination fails every file after this one too: it is told once,
    // though the engine's threads may meet it at the same moment as this one.
    if (cause == Cause::noSpace || cause == Cause::readOnly) {
        if (stopped_) return;
        stop();
    }
    result_.errors.push_back({notDoneMessage(path, request_.operation, why), failure ? failure->detail() : ""});
}

// A failure of a step, with the reason in the person's words where one fits.
void Transfer::failWith(const std::string& path, const StepFailure& failure) {
    fail(path, reasonFor(failure, path), &failure);
}

// In a folder this transfer has just made every name is its own: one that is taken is one the file
// system takes for another of them.
void Transfer::failInNewFolder(const std::string& path, const StepFailure& failure) {
    if (failure.cause() == Cause::exists) fail(path, reason::folded(), &failure);
    else failWith(path, failure);
}

void Transfer::notePlaced(const Folder& folder, const std::string& name) {
    const auto status = files::statusAt(folder.get(), name);
    if (const auto* placed = std::get_if<struct stat>(&status)) placed_[{placed->st_dev, placed->st_ino}] = name;
    placedNames_[folder.path][files::foldedCase(name)] = name;
}

// What this transfer placed that the name `name` of `folder` (of status `there`) reaches: the same
// file, or, where a file system of FUSE's gives each name a number of its own, a file of another name
// in the same folder that differs from it only in case and that the kernel shows with the same size,
// mode and times to the nanosecond.
std::optional<std::string> Transfer::placedHere(const Folder& folder, const std::string& name,
                                                const struct stat& there) const {
    if (const auto found = placed_.find({there.st_dev, there.st_ino}); found != placed_.end()) return found->second;
    const auto names = placedNames_.find(folder.path);
    if (names == placedNames_.end()) return std::nullopt;
    const auto same = names->second.find(files::foldedCase(name));
    if (same == names->second.end() || same->second == name) return std::nullopt;
    const auto looked = files::statusAt(folder.get(), same->second);
    const auto* placed = std::get_if<struct stat>(&looked);
    if (!placed) return std::nullopt;
    const auto at = [](const timespec& time) { return std::pair(time.tv_sec, time.tv_nsec); };
    if (placed->st_dev != there.st_dev || placed->st_size != there.st_size || placed->st_mode != there.st_mode ||
        at(files::modifiedAt(*placed)) != at(files::modifiedAt(there)) ||
        at(files::changedAt(*placed)) != at(files::changedAt(there)))
        return std::nullopt;
    return same->second;
}

void Transfer::noteCopied(const Entry& entry, const CopiedEntry& copied) {
    result_.unkept |= copied.unkept;
    if (copying_) copying_->copiedFile(entry, copied.source);
}

void Transfer::keptFolder(const std::variant<files::MetadataPieces, StepFailure>& kept) {
    if (const auto* unkept = std::get_if<files::MetadataPieces>(&kept)) result_.unkept |= *unkept;
}

// Once a source's move is over, whatever became of it: the sources of the copies that are in place go,
// each only if it is still what was copied.
void Transfer::removeMovedSources(SourceOutcome& outcome) {
    const auto removing = [this](const std::string& path) { reached(TransferStep::removal, path); };
    for (const auto& kept : moved_.remove(destination_->get(), removing)) {
        result_.errors.push_back({kept.contentsMoved ? contentsMovedMessage(kept.path)
                                                     : notDoneMessage(kept.path, request_.operation, kept.why),
                                  kept.detail});
        if (outcome.state == SourceState::done) outcome.state = SourceState::partlyDone;
    }
}

// The pool, made when the first folder is measured.
FilePool& Transfer::pool() {
    if (!pool_)
        pool_ = std::make_unique<FilePool>(cancelled_, std::max(interval_, std::chrono::milliseconds(1)), links_);
    return *pool_;
}

// What the entry holds: itself and, for a folder, everything below it.
Measure Transfer::measure(const Entry& entry, bool* holdsDestination) {
    if (!isFolder(entry.seen)) return {sizeOf(entry.seen), 1};
    auto opened = files::openFolder(entry.folder.get(), entry.name, FolderUse::list);
    // A folder that cannot be read counts as itself alone; its failure is told when the work reaches it.
    if (!std::holds_alternative<Descriptor>(opened)) return {0, 1};
    bool holds = false;
    const Measure below = pool().measure(childOf(entry.folder, std::get<Descriptor>(std::move(opened)), entry.name),
                                         destinationId_, holds);
    if (holdsDestination) *holdsDestination = holds;
    return {below.bytes, below.files + 1};
}

// Gives the batch to the pool and leaves it empty.
void Transfer::handOut(FilePool::Batch& batch, const Folder& source, const Folder& copy) {
    pool().copy(source, copy, std::move(batch), [this] { report(); });
    batch.clear();
}

// Takes in what the pool has dealt with since the last call: its counts, and its failures as if they
// had happened here. Called before each report, once a worker has stopped everything, and once the
// workers are done.
void Transfer::absorb() {
    if (!pool_) return;
    FilePool::Done done = pool_->take();
    bytesDealtWith_ += done.bytes;
    // What is shown may hold bytes of a file being copied here too.
    progress_.bytesDone = std::min(progress_.bytesDone + done.bytes, progress_.bytesTotal);
    progress_.filesDone += done.files;
    result_.filesDone += done.placed;
    for (const auto& failure : done.failures) failInNewFolder(failure.path, failure.failure);
    for (const auto& [entry, before] : done.copied) noteCopied(entry, before);
}

void Transfer::begin(const std::string& path) {
    progress_.currentFile = path;
    report();
}

void Transfer::account(const Measure& dealtWith) {
    bytesDealtWith_ += dealtWith.bytes;
    progress_.bytesDone = std::min(bytesDealtWith_, progress_.bytesTotal);
    progress_.filesDone += dealtWith.files;
}

void Transfer::report(bool always) {
    const auto now = std::chrono::steady_clock::now();
    if (!always && now - lastReport_ < interval_) return;
    lastReport_ = now;
    absorb();
    observer_.progress(progress_);
}

}  // namespace
}  // namespace transfer

TransferResult runTransfer(const TransferRequest& request, TransferObserver& observer, const Cancelled& cancelled) {
    return transfer::Transfer(request, observer, cancelled, nullptr).run();
}

TransferResult runJournaledTransfer(const TransferRequest& request, TransferObserver& observer,
                                    const Cancelled& cancelled, TemporariesJournal& journal) {
    // On the disk before the engine touches a source, so that a kill in the middle is told.
    const TemporariesJournal::Move record(request.operation == TransferOperation::move ? &journal : nullptr,
                                          request.sources, request.destinationFolder);
    return transfer::Transfer(request, observer, cancelled, &journal).run();
}

}  // namespace orv::app
