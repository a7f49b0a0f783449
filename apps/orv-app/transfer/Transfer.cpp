// The copy and move engine: a scan that measures the work, then one source after another, each built
// under a hidden temporary name and renamed into place (see Transfer.h for the promises). What to do
// where a name is taken is ConflictRule's; the small files of a folder built anew go to the FilePool.
#include "apps/orv-app/transfer/Transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/FreeName.h"
#include "apps/orv-app/transfer/ConflictRule.h"
#include "apps/orv-app/transfer/FilePool.h"
#include "apps/orv-app/transfer/GioTree.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/LocalFiles.h"
#include "apps/orv-app/transfer/Messages.h"
#include "apps/orv-app/transfer/MovedSources.h"

namespace orv::app {
namespace transfer {

namespace {

using files::nextName;

// A name with its case folded, for names that differ only in case; a name that is not UTF-8 as it is.
std::string folded(const std::string& name) {
    if (!g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) return name;
    return GCharPtr(g_utf8_casefold(name.c_str(), static_cast<gssize>(name.size()))).get();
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
    Transfer(const TransferRequest& request, TransferObserver& observer, GCancellable* cancellable,
             TemporariesJournal* journal)
        : request_(request), observer_(observer), cancellable_(cancellable),
          interval_(observer.progressInterval()), temporaries_(journal) {}

    TransferResult run();

private:
    enum class How { fresh, replace, merge, skip, refuse };
    // Where an item goes and how; the copy moves `target` on when the name it had is taken.
    struct Placement {
        How how;
        FilePtr target;
    };

    bool copying() const { return request_.operation == TransferOperation::copy; }
    bool stopped() {
        // A worker's failure that stops everything is taken in at once.
        if (pool_ && pool_->halted()) absorb();
        if (!stopped_ && g_cancellable_is_cancelled(cancellable_)) stop();
        return stopped_;
    }
    void stop() {
        stopped_ = true;
        result_.cancelled = result_.cancelled || g_cancellable_is_cancelled(cancellable_);
        if (pool_) pool_->halt();
    }
    bool checkDestination(GFile* destination);
    using Identity = std::pair<dev_t, ino_t>;
    std::set<Identity> foldersAbove(const std::string& folder);

    Outcome transferInto(GFile* source, const Info& info, GFile* folder, const Measure* measured, std::string& targetPath);
    Placement place(GFile* source, const Info& info, GFile* folder, GFile* target);
    Outcome copyTo(GFile* source, const Info& info, Placement& placement);
    Outcome copyFile(GFile* source, const Info& info, Placement& placement);
    Outcome copyNewFolder(GFile* source, Placement& placement);
    using Folders = std::vector<std::pair<std::string, std::string>>;  // a source folder and its copy
    Outcome fill(GFile* source, GFile* copy, Folders& filled);
    Outcome merge(GFile* source, GFile* target);
    Outcome moveTo(GFile* source, const Info& info, const Measure* measured, Placement& placement);
    Outcome skip(GFile* source, const Info& info, const Measure* measured);
    Copied placeEntry(const std::string& source, const TargetFolder& folder, const std::string& name, bool replace);
    static std::string temporaryName();
    FilePtr temporaryFolderIn(GFile* folder, GErrorPtr& error);
    files::CopyControl control();
    void notePlaced(GFile* target);
    std::optional<std::string> placedHere(GFile* target) const;
    void noteCopied(const std::string& path, const CopiedEntry& copied);
    void keptFolder(const std::variant<files::MetadataPieces, StepFailure>& kept);
    void removeMovedSources(SourceOutcome& outcome);

    void fail(const std::string& path, const std::string& why, const GErrorPtr& error);
    void failWith(const std::string& path, const GErrorPtr& error);
    void failInNewFolder(const std::string& path, const GErrorPtr& error);
    FilePool& pool();
    Measure measure(GFile* file, const Info& info, bool* holdsDestination = nullptr);
    void handOut(FilePool::Batch& batch, const std::shared_ptr<files::Descriptor>& folderFd, const std::string& folder);
    void absorb();
    void begin(const std::string& path);
    void account(const Measure& dealtWith);
    void report(bool always = false);

    const TransferRequest& request_;
    TransferObserver& observer_;
    GCancellable* cancellable_;
    const std::chrono::milliseconds interval_;
    TransferResult result_;
    TransferProgress progress_;
    std::chrono::steady_clock::time_point lastReport_;
    std::uint64_t bytesDealtWith_ = 0;  // before the file being copied
    std::optional<Conflict> remembered_;
    bool stopped_ = false;
    std::unique_ptr<FilePool> pool_;  // made for the first folder measured
    TemporariesJournal::List temporaries_;
    Identity destination_{};
    LinkedCopies links_;
    // What this transfer put in place (device and inode): a name the target's file system takes for
    // one of these is never asked about, nor replaced.
    std::map<std::pair<dev_t, ino_t>, std::string> placed_;  // with the name it was given
    std::map<std::string, std::map<std::string, std::string>> placedNames_;  // folder → case-folded name → name
    // A move across file systems: what its copy took, while it copies (null otherwise), and what is
    // to be removed once the source being moved is done.
    MovedSources* copying_ = nullptr;
    MovedSources moved_;
};

TransferResult Transfer::run() {
    result_.sources.reserve(request_.sources.size());
    for (const auto& source : request_.sources) result_.sources.push_back({source, "", SourceState::notDone});

    const FilePtr destination = fileFor(request_.destinationFolder);
    if (!checkDestination(destination.get())) return result_;
    if (struct stat status = {}; ::stat(request_.destinationFolder.c_str(), &status) == 0)
        destination_ = {status.st_dev, status.st_ino};
    // A source folder that is the destination or a folder above it, or that holds the destination
    // (under another path: a bind mount), would go into itself. Identities, not paths, decide.
    const std::set<Identity> above = foldersAbove(request_.destinationFolder);
    std::vector<bool> intoItself;

    // The scan: what each source is, and how much work the whole request is.
    std::vector<std::optional<Info>> infos;
    std::vector<Measure> measures;
    std::vector<GErrorPtr> unreadable;
    for (const auto& path : request_.sources) {
        GErrorPtr error;
        const FilePtr source = fileFor(path);
        infos.push_back(query(source.get(), G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable_, error));
        struct stat status = {};
        bool holdsDestination = false;
        measures.push_back(infos.back() ? measure(source.get(), *infos.back(), &holdsDestination) : Measure{});
        intoItself.push_back(infos.back() && infos.back()->isFolder() && ::lstat(path.c_str(), &status) == 0 &&
                             (above.contains({status.st_dev, status.st_ino}) || holdsDestination));
        unreadable.push_back(std::move(error));
        progress_.bytesTotal += measures.back().bytes;
        progress_.filesTotal += measures.back().files;
        if (stopped()) return result_;
    }
    report(true);

    Measure before;  // what the sources before this one hold
    for (std::size_t i = 0; i < request_.sources.size() && !stopped(); ++i) {
        const std::string& path = request_.sources[i];
        auto& outcome = result_.sources[i];
        begin(path);
        if (!infos[i]) {
            if (is(unreadable[i], G_IO_ERROR_NOT_FOUND)) fail(path, reason::gone(), unreadable[i]);
            else failWith(path, unreadable[i]);
        } else if (intoItself[i]) {
            fail(path, reason::intoItself(request_.operation), nullptr);
        } else {
            const FilePtr source = fileFor(path);
            outcome.state =
                stateOf(transferInto(source.get(), *infos[i], destination.get(), &measures[i], outcome.target));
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

bool Transfer::checkDestination(GFile* destination) {
    GErrorPtr error;
    const auto info = query(destination, G_FILE_QUERY_INFO_NONE, cancellable_, error);
    if (is(error, G_IO_ERROR_CANCELLED)) {
        stop();
        return false;
    }
    if (info && info->isFolder()) return true;
    result_.errors.push_back({destinationMessage(request_.destinationFolder, info || !is(error, G_IO_ERROR_NOT_FOUND),
                                                 !info || info->isFolder(), request_.operation),
                              error ? error->message : ""});
    return false;
}

// The identities of the destination folder and of every folder above it, on its real path (with
// symbolic links resolved): a source folder among them would go into itself.
std::set<Transfer::Identity> Transfer::foldersAbove(const std::string& folder) {
    std::set<Identity> ids;
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) return ids;
    std::string at = real;
    std::free(real);
    for (;;) {
        struct stat status = {};
        if (::stat(at.c_str(), &status) == 0) ids.emplace(status.st_dev, status.st_ino);
        if (at == "/") break;
        at = at.substr(0, std::max<std::size_t>(at.rfind('/'), 1));
    }
    return ids;
}

// Copies or moves `source` into `folder` under its own name, or another that the person chose;
// `measured` is what it holds when the scan has measured it already.
Outcome Transfer::transferInto(GFile* source, const Info& info, GFile* folder, const Measure* measured,
                               std::string& targetPath) {
    const FilePtr named = childOf(folder, nameOf(source));
    Placement placement = place(source, info, folder, named.get());
    Outcome outcome = Outcome::failed;
    if (placement.how == How::skip) outcome = skip(source, info, measured);
    else if (placement.how == How::refuse) outcome = Outcome::failed;
    else if (copying()) outcome = copyTo(source, info, placement);
    else outcome = moveTo(source, info, measured, placement);
    if (placement.target) targetPath = pathOf(placement.target.get());
    return outcome;
}

// Where `source` goes when its name in `folder` is `target`, asking the person when the rule says so.
Transfer::Placement Transfer::place(GFile* source, const Info& info, GFile* folder, GFile* target) {
    GErrorPtr error;
    const auto existing = query(target, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable_, error);
    const std::string sourcePath = pathOf(source);
    if (!existing && !is(error, G_IO_ERROR_NOT_FOUND)) {
        failWith(sourcePath, error);
        return {How::refuse, nullptr};
    }
    TargetFacts facts{info.isFolder()};
    std::optional<std::string> placedAs;
    if (existing) {
        facts.there = existing->isFolder() ? AtTarget::folder : AtTarget::file;
        facts.isTheSource = existing->id == info.id;
        placedAs = facts.isTheSource ? std::nullopt : placedHere(target);
        facts.placedByThisTransfer = placedAs.has_value();
    }
    Placing decided = placing(facts, remembered_);
    if (decided == Placing::ask) {
        // The window shows where the work stands while the question waits, not a moment before.
        report(true);
        const Conflict answer = observer_.resolve({{sourcePath, info.isFolder(), info.size, info.modified},
                                                   {pathOf(target), existing->isFolder(), existing->size, existing->modified}});
        if (stopped()) return {How::refuse, nullptr};
        if (answer.applyToAll) remembered_ = answer;
        decided = placing(facts, answer);
    }
    switch (decided) {
        case Placing::fresh: return {How::fresh, ref(target)};
        case Placing::replace: return {How::replace, ref(target)};
        case Placing::merge: return {How::merge, ref(target)};
        case Placing::skip: return {How::skip, nullptr};
        case Placing::keepBoth: break;
        case Placing::ask:  // never once the person has answered
        case Placing::refuseItself: fail(sourcePath, reason::ontoItself(request_.operation), nullptr); return {How::refuse, nullptr};
        case Placing::refuseKinds: fail(sourcePath, reason::fileForFolder(pathOf(target)), nullptr); return {How::refuse, nullptr};
        case Placing::refuseFolded:
            fail(sourcePath, *placedAs == nameOf(target) ? reason::placedTwice() : reason::folded(), nullptr);
            return {How::refuse, nullptr};
    }
    // The next name that is free now; taken again before the rename, it is asked again then.
    for (std::string name = nameOf(target);;) {
        name = nextName(name);
        FilePtr candidate = childOf(folder, name);
        if (query(candidate.get(), G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable_, error)) continue;
        if (is(error, G_IO_ERROR_NOT_FOUND)) return {How::fresh, std::move(candidate)};
        failWith(sourcePath, error);
        return {How::refuse, nullptr};
    }
}

// The person left the item out: its share of the work is dealt with.
Outcome Transfer::skip(GFile* source, const Info& info, const Measure* measured) {
    ++result_.filesSkipped;
    account(measured ? *measured : measure(source, info));
    return Outcome::skipped;
}

Outcome Transfer::copyTo(GFile* source, const Info& info, Placement& placement) {
    if (placement.how == How::merge) return merge(source, placement.target.get());
    if (info.isFolder()) return copyNewFolder(source, placement);
    return copyFile(source, info, placement);
}

// A file, link or special file, copied to a temporary name beside its target and renamed into place.
Outcome Transfer::copyFile(GFile* source, const Info& info, Placement& placement) {
    const std::string sourcePath = pathOf(source);
    for (;;) {
        const FilePtr folder(g_file_get_parent(placement.target.get()));
        const std::string folderPath = pathOf(folder.get());
        const files::Descriptor folderFd(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        Copied copied = StepFailure{errno, "open(" + folderPath + ")"};
        if (folderFd) {
            const TargetFolder target{folderFd.get(), folderPath};
            const std::string name = nameOf(placement.target.get());
            const bool replace = placement.how == How::replace;
            if (info.type == G_FILE_TYPE_REGULAR) {
                copied = placeFile(sourcePath, target, name, replace, control(), links_,
                                   [&](const std::string& temporary) { temporaries_.made(folderPath + "/" + temporary); });
            } else {
                copied = placeEntry(sourcePath, target, name, replace);
            }
        }
        if (const auto* before = std::get_if<CopiedEntry>(&copied)) {
            account({info.size, 1});
            ++result_.filesDone;
            notePlaced(placement.target.get());
            noteCopied(sourcePath, *before);
            return Outcome::done;
        }
        const GErrorPtr error = errorFrom(std::get<StepFailure>(copied));
        if (!is(error, G_IO_ERROR_EXISTS)) {
            account({info.size, 1});
            failWith(sourcePath, error);
            return Outcome::failed;
        }
        // Another program took the name while the copy was made: the person decides again.
        placement = place(source, info, folder.get(), placement.target.get());
        if (placement.how == How::skip) {
            account({info.size, 1});
            ++result_.filesSkipped;
            return Outcome::skipped;
        }
        if (placement.how != How::fresh && placement.how != How::replace) {
            account({info.size, 1});
            return Outcome::failed;
        }
    }
}

// A link or a special file to a name of a folder: made under a temporary name there, then renamed.
Copied Transfer::placeEntry(const std::string& source, const TargetFolder& folder, const std::string& name,
                            bool replace) {
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = temporaryName();
        temporaries_.made(folder.path + "/" + temporary);
        auto copied = copyEntry(source, folder, temporary, control(), links_);
        if (auto* failure = std::get_if<StepFailure>(&copied)) {
            if (failure->error == EEXIST && attempt < 100) continue;
            return copied;
        }
        const std::string from = folder.path + "/" + temporary, to = folder.path + "/" + name;
        StepResult renamed;
        if (!replace) renamed = renameWithoutReplacing(from, to);
        else if (::rename(from.c_str(), to.c_str()) != 0) renamed = StepFailure{errno, "rename(" + to + ")"};
        if (!renamed) return copied;
        ::unlink(from.c_str());
        return *renamed;
    }
}

// A folder that does not exist at the destination: built whole under a temporary name, then renamed.
Outcome Transfer::copyNewFolder(GFile* source, Placement& placement) {
    const FilePtr folder(g_file_get_parent(placement.target.get()));
    GErrorPtr error;
    const FilePtr temporary = temporaryFolderIn(folder.get(), error);
    if (!temporary) {
        failWith(pathOf(source), error);
        return Outcome::failed;
    }
    const std::string temporaryPath = pathOf(temporary.get());
    account({0, 1});
    const std::uint64_t filesBefore = result_.filesDone;
    const std::size_t errorsBefore = result_.errors.size();
    Folders filled;
    // A move's sources are noted apart until the folder is in place: a folder removed again leaves them.
    MovedSources* const moving = copying_;
    MovedSources inThisFolder;
    if (moving) copying_ = &inThisFolder;
    Outcome outcome = fill(source, temporary.get(), filled);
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
        if (const auto failure = writeOut(temporaryPath)) {
            failWith(pathOf(source), errorFrom(*failure));
            removeBuilt(temporaryPath);
            result_.filesDone = filesBefore;
            return Outcome::failed;
        }
        // A name taken while the folder was built: merging into it now would go beyond what the
        // person answered, so the folder gets the next free name, as "keep both" would give it.
        const long built = entriesIn(temporaryPath);
        for (std::string name = nameOf(placement.target.get());;) {
            const std::string targetPath = pathOf(placement.target.get());
            const StepResult renamed = renameWithoutReplacing(temporaryPath, targetPath);
            if (!renamed && entriesIn(targetPath) < built) {
                // A file system that renames a folder without what it holds (fusefat does) has lost the
                // copies: the folder, empty now, goes, and the sources stay.
                ::rmdir(targetPath.c_str());
                fail(pathOf(source), reason::lostInRename(), nullptr);
                result_.filesDone = filesBefore;
                return Outcome::failed;
            }
            if (!renamed) {
                ++result_.filesDone;
                links_.folderRenamed(temporaryPath, targetPath);
                // Each folder's own times and mode once it is in place, the inner ones first: a
                // read-only folder inside the temporary one would keep its cleanup from removing it.
                for (const auto& [folderSource, copy] : filled)
                    keptFolder(keepFolderMetadata(folderSource, targetPath + copy.substr(temporaryPath.size())));
                keptFolder(keepFolderMetadata(pathOf(source), targetPath));
                notePlaced(placement.target.get());
                if (moving) {
                    inThisFolder.copiedFolder(pathOf(source));
                    moving->add(std::move(inThisFolder));
                }
                return outcome;
            }
            error = errorFrom(*renamed);
            if (!is(error, G_IO_ERROR_EXISTS)) break;
            name = nextName(name);
            placement.target = childOf(folder.get(), name);
        }
        failWith(pathOf(source), error);
    }
    removeBuilt(temporaryPath);
    result_.filesDone = filesBefore;
    return Outcome::failed;
}

// Copies the contents of `source` into `copy`, a folder that Orv has just made, so no name there
// is taken: nothing to ask, and no temporary names inside it. Small files go to the pool, the rest
// is copied here; each folder made inside is added to `filled` once its contents are handed out,
// for the caller to give it its own metadata after the pool's last file.
Outcome Transfer::fill(GFile* source, GFile* copy, Folders& filled) {
    const std::string copyPath = pathOf(copy);
    auto folderFd = std::make_shared<files::Descriptor>(::open(copyPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!*folderFd) {
        failWith(pathOf(source), errorFrom({errno, "open(" + copyPath + ")"}));
        return Outcome::failed;
    }
    const TargetFolder target{folderFd->get(), copyPath};
    Children children(source, cancellable_);
    FilePtr child;
    Info info;
    bool whole = true;
    FilePool::Batch small;
    while (!stopped() && children.next(child, info)) {
        const std::string path = pathOf(child.get()), name = nameOf(child.get());
        begin(path);
        if (info.isFolder()) {
            const FilePtr made = childOf(copy, name);
            if (const auto failure = makeFolder(copyPath + "/" + name)) {
                failInNewFolder(path, errorFrom(*failure));
                whole = false;
                continue;
            }
            account({0, 1});
            whole = fill(child.get(), made.get(), filled) == Outcome::done && whole;
            filled.emplace_back(path, copyPath + "/" + name);
            if (copying_) copying_->copiedFolder(path);
            ++result_.filesDone;
        } else if (info.type == G_FILE_TYPE_REGULAR && info.size <= FilePool::largestFile) {
            small.push_back({path, name, info.size});
            if (small.size() == FilePool::batchLength) handOut(small, folderFd, copyPath);
        } else {
            const auto copied = copyEntry(path, target, name, control(), links_);
            account({info.size, 1});
            if (const auto* before = std::get_if<CopiedEntry>(&copied)) {
                ++result_.filesDone;
                noteCopied(path, *before);
                continue;
            }
            failInNewFolder(path, errorFrom(std::get<StepFailure>(copied)));
            whole = false;
        }
    }
    if (!small.empty() && !stopped()) handOut(small, folderFd, copyPath);
    if (children.error()) {
        failWith(pathOf(source), children.error());
        // A folder that cannot be listed yields nothing of itself.
        return Outcome::failed;
    }
    return whole ? Outcome::done : Outcome::partly;
}

// A folder onto an existing folder: each child goes into it by the same rules as a source.
Outcome Transfer::merge(GFile* source, GFile* target) {
    account({0, 1});
    Children children(source, cancellable_, Children::full);
    FilePtr child;
    Info info;
    Outcome outcome = Outcome::done;
    bool first = true;
    while (!stopped() && children.next(child, info)) {
        begin(pathOf(child.get()));
        std::string ignored;
        outcome = gather(outcome, transferInto(child.get(), info, target, nullptr, ignored), first);
        first = false;
    }
    if (children.error()) failWith(pathOf(source), children.error());
    if (children.error() || stopped()) return gather(outcome, Outcome::failed, first);
    // A moved folder that is empty now has gone whole; one that still holds skipped names stays.
    if (!copying() && outcome == Outcome::done) moved_.copiedFolder(pathOf(source));
    return outcome;
}

// A move: a rename where the file system allows it, else a copy and then the removal of the source.
Outcome Transfer::moveTo(GFile* source, const Info& info, const Measure* measured, Placement& placement) {
    if (placement.how == How::merge) return merge(source, placement.target.get());
    const std::string from = pathOf(source), to = pathOf(placement.target.get());
    StepResult renamed;
    if (placement.how != How::replace) renamed = renameWithoutReplacing(from, to);
    else if (::rename(from.c_str(), to.c_str()) != 0) renamed = StepFailure{errno, "rename(" + to + ")"};
    if (!renamed) {
        notePlaced(placement.target.get());
        const Measure moved = measured ? *measured : measure(placement.target.get(), info);
        result_.filesDone += moved.files;
        account(moved);
        return Outcome::done;
    }
    if (renamed->error == EEXIST) {
        // Taken since it was looked at: the person decides again.
        const FilePtr folder(g_file_get_parent(placement.target.get()));
        placement = place(source, info, folder.get(), placement.target.get());
        if (placement.how == How::skip) return skip(source, info, measured);
        if (placement.how == How::refuse) return Outcome::failed;
        return moveTo(source, info, measured, placement);
    }
    if (renamed->error != EXDEV) {
        failWith(from, errorFrom(*renamed));
        return Outcome::failed;
    }
    // Another file system: the source goes only once all of it is copied, and only what was copied.
    MovedSources copied;
    copying_ = &copied;
    const Outcome outcome = copyTo(source, info, placement);
    copying_ = nullptr;
    if (outcome == Outcome::partly) fail(from, reason::partlyCopiedKept(), nullptr);
    if (outcome != Outcome::done) return outcome;
    moved_.add(std::move(copied));
    return Outcome::done;
}

// A name of Orv's own for a temporary, which nothing else uses if it is free now.
std::string Transfer::temporaryName() {
    char suffix[17];
    g_snprintf(suffix, sizeof suffix, "%08x%08x", g_random_int(), g_random_int());
    return std::string(temporaryPrefix) + suffix;
}

// A new empty folder of Orv's own in `folder`, noted in the journal before it is made.
FilePtr Transfer::temporaryFolderIn(GFile* folder, GErrorPtr& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        FilePtr candidate = childOf(folder, temporaryName());
        const std::string path = pathOf(candidate.get());
        temporaries_.made(path);
        const StepResult made = makeFolder(path);
        if (!made) return candidate;
        error = errorFrom(*made);
        if (made->error != EEXIST) return nullptr;
    }
    return nullptr;
}

// How the kernel's copy of one file tells its bytes and hears of a cancel, on the engine's thread.
files::CopyControl Transfer::control() {
    return {[this](std::uint64_t copied) {
                progress_.bytesDone = std::min(bytesDealtWith_ + copied, progress_.bytesTotal);
                report();
            },
            [this] { return g_cancellable_is_cancelled(cancellable_) != FALSE; }};
}

// Records a failure for the person; a cancel is no failure, it only stops the work.
void Transfer::fail(const std::string& path, const std::string& why, const GErrorPtr& error) {
    if (is(error, G_IO_ERROR_CANCELLED)) {
        stop();
        return;
    }
    // A full disk or a read-only destination fails every file after this one too: it is told once,
    // though the engine's threads may meet it at the same moment as this one.
    if (is(error, G_IO_ERROR_NO_SPACE) || is(error, G_IO_ERROR_READ_ONLY)) {
        if (stopped_) return;
        stop();
    }
    result_.errors.push_back({notDoneMessage(path, request_.operation, why), error ? error->message : ""});
}

// A failure as GIO reported it, with the reason in the person's words where one fits.
void Transfer::failWith(const std::string& path, const GErrorPtr& error) { fail(path, reasonFor(error.get()), error); }

// In a folder this transfer has just made every name is its own: one that is taken is one the file
// system takes for another of them.
void Transfer::failInNewFolder(const std::string& path, const GErrorPtr& error) {
    if (is(error, G_IO_ERROR_EXISTS)) fail(path, reason::folded(), error);
    else failWith(path, error);
}

void Transfer::notePlaced(GFile* target) {
    const std::string path = pathOf(target), name = nameOf(target);
    struct stat status = {};
    if (::lstat(path.c_str(), &status) == 0) placed_[{status.st_dev, status.st_ino}] = name;
    placedNames_[pathOf(FilePtr(g_file_get_parent(target)).get())][folded(name)] = name;
}

// What this transfer placed that a name reaches: the same file, or, where a file system of FUSE's
// gives each name a number of its own, a file of another name in the same folder that differs from it
// only in case and that the kernel shows with the same size, mode and times to the nanosecond.
std::optional<std::string> Transfer::placedHere(GFile* target) const {
    const std::string path = pathOf(target), name = nameOf(target);
    struct stat there = {};
    if (::lstat(path.c_str(), &there) != 0) return std::nullopt;
    if (const auto found = placed_.find({there.st_dev, there.st_ino}); found != placed_.end()) return found->second;
    const auto folder = placedNames_.find(pathOf(FilePtr(g_file_get_parent(target)).get()));
    if (folder == placedNames_.end()) return std::nullopt;
    const auto same = folder->second.find(folded(name));
    if (same == folder->second.end() || same->second == name) return std::nullopt;
    struct stat placed = {};
    const std::string placedPath = path.substr(0, path.size() - name.size()) + same->second;
    if (::lstat(placedPath.c_str(), &placed) != 0) return std::nullopt;
    const auto at = [](const timespec& time) { return std::pair(time.tv_sec, time.tv_nsec); };
    if (placed.st_dev != there.st_dev || placed.st_size != there.st_size || placed.st_mode != there.st_mode ||
        at(placed.st_mtim) != at(there.st_mtim) || at(placed.st_ctim) != at(there.st_ctim))
        return std::nullopt;
    return same->second;
}

void Transfer::noteCopied(const std::string& path, const CopiedEntry& copied) {
    result_.unkept |= copied.unkept;
    if (copying_) copying_->copiedFile(path, copied.source);
}

void Transfer::keptFolder(const std::variant<files::MetadataPieces, StepFailure>& kept) {
    if (const auto* unkept = std::get_if<files::MetadataPieces>(&kept)) result_.unkept |= *unkept;
}

// Once a source's move is over, whatever became of it: the sources of the copies that are in place go,
// each only if it is still what was copied.
void Transfer::removeMovedSources(SourceOutcome& outcome) {
    for (const auto& kept : moved_.remove(request_.destinationFolder)) {
        result_.errors.push_back({notDoneMessage(kept.path, request_.operation, kept.why), kept.detail});
        if (outcome.state == SourceState::done) outcome.state = SourceState::partlyDone;
    }
}

// The pool, made when the first folder is measured.
FilePool& Transfer::pool() {
    if (!pool_) pool_ = std::make_unique<FilePool>(cancellable_, std::max(interval_, std::chrono::milliseconds(1)), links_);
    return *pool_;
}

// What the item holds: itself and, for a folder, everything below it.
Measure Transfer::measure(GFile* file, const Info& info, bool* holdsDestination) {
    if (!info.isFolder()) return {info.size, 1};
    bool holds = false;
    const Measure below = pool().measure(file, destination_, holds);
    if (holdsDestination) *holdsDestination = holds;
    return {below.bytes, below.files + 1};
}

// Gives the batch to the pool and leaves it empty.
void Transfer::handOut(FilePool::Batch& batch, const std::shared_ptr<files::Descriptor>& folderFd,
                       const std::string& folder) {
    pool().copy(folderFd, folder, std::move(batch), [this] { report(); });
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
    for (const auto& failure : done.failures) failInNewFolder(failure.path, failure.error);
    for (const auto& [path, before] : done.copied) noteCopied(path, before);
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

TransferResult runTransfer(const TransferRequest& request, TransferObserver& observer, GCancellable* cancellable) {
    return transfer::Transfer(request, observer, cancellable, nullptr).run();
}

TransferResult runJournaledTransfer(const TransferRequest& request, TransferObserver& observer,
                                    GCancellable* cancellable, TemporariesJournal& journal) {
    return transfer::Transfer(request, observer, cancellable, &journal).run();
}

}  // namespace orv::app
