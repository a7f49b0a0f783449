// The copy and move engine on small temporary trees: what arrives (bytes, modes, times, links,
// empty folders, odd names), the questions and their answers, the refusals, a cancel in the middle
// of a large file, and, in a mount namespace of a forked child, a move across two file systems and
// a full disk; and the same promises where many small files go through the engine's own threads.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/Messages.h"
#include "apps/orv-app/transfer/Transfer.h"
#include "apps/orv-app/transfer/glib/TransferGLib.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;
using files::test::readBytes;
using files::test::statusOf;

// ---- Fixtures -------------------------------------------------------------------------------------

void writeFile(const fs::path& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void makeFolder(const fs::path& path, mode_t mode = 0755) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Bytes that differ from one mebibyte to the next, so a copy that drops or repeats a block shows.
std::string largeContent(std::size_t mebibytes) {
    std::string content(mebibytes << 20, '\0');
    std::uint64_t state = 88172645463325252u;
    for (std::size_t at = 0; at < content.size(); at += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(content.data() + at, &state, sizeof state);
    }
    return content;
}

// Every entry below `root` by its relative path: kind, mode, times to the microsecond GIO keeps,
// content or link target. Two trees with the same description hold the same thing.
std::map<std::string, std::string> describe(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(fs::symlink_status(root))) return entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        std::ostringstream line;
        if (S_ISLNK(st.st_mode)) {
            // A link keeps its own time, not its target's.
            line << "link -> " << fs::read_symlink(path).string() << " mtime " << st.st_mtim.tv_sec << '.'
                 << st.st_mtim.tv_nsec / 1000;
        } else {
            line << std::oct << (st.st_mode & 07777) << std::dec;
            if (S_ISDIR(st.st_mode)) line << " folder";
            else if (S_ISREG(st.st_mode))
                line << " file " << st.st_size << ' ' << std::hash<std::string>()(readBytes(path));
            else line << " special";
            line << " mtime " << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec / 1000;
        }
        entries[path.lexically_relative(root).string()] = line.str();
    }
    return entries;
}

std::vector<std::string> leftovers(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename().string().starts_with(".orv-")) found.push_back(entry.path());
    return found;
}

// A temporary folder of the test's own, with `source` and `destination` inside.
class TempTree {
public:
    TempTree() {
        folder_.addFolder("source");
        folder_.addFolder("destination");
    }
    const fs::path& root() const { return folder_.path(); }
    fs::path source() const { return root() / "source"; }
    fs::path destination() const { return root() / "destination"; }

private:
    orv::test::TemporaryFolder folder_;
};

// Answers the questions from a script and records everything it is told; any report at all.
class ScriptedObserver final : public TransferObserver {
public:
    explicit ScriptedObserver(std::vector<Conflict> answers = {}) : answers_(std::move(answers)) {}

    void progress(const TransferProgress& progress) override {
        threads.insert(std::this_thread::get_id());
        reports.push_back(progress);
        if (onProgress) onProgress(progress);
    }
    Conflict resolve(const ConflictQuestion& question) override {
        threads.insert(std::this_thread::get_id());
        questions.push_back(question);
        if (next_ < answers_.size()) return answers_[next_++];
        ADD_FAILURE() << "a question the test did not expect: " << question.source.path;
        return {ConflictChoice::skip};
    }
    std::chrono::milliseconds progressInterval() const override { return std::chrono::milliseconds(0); }

    std::vector<TransferProgress> reports;
    std::vector<ConflictQuestion> questions;
    std::set<std::thread::id> threads;  // that called it
    std::function<void(const TransferProgress&)> onProgress;

private:
    std::vector<Conflict> answers_;
    std::size_t next_ = 0;
};

TransferRequest requestFor(TransferOperation operation, const std::vector<fs::path>& sources, const fs::path& folder) {
    TransferRequest request{operation, {}, folder};
    for (const auto& source : sources) request.sources.push_back(source);
    return request;
}

std::vector<SourceState> statesOf(const TransferResult& result) {
    std::vector<SourceState> states;
    for (const auto& source : result.sources) states.push_back(source.state);
    return states;
}

std::string errorsOf(const TransferResult& result) {
    std::string text;
    for (const auto& error : result.errors) text += error.message + " [" + error.detail + "]\n";
    return text;
}

const char* nameOf(TransferOperation operation) { return operation == TransferOperation::copy ? "copy" : "move"; }

// A tree with what a copy must keep: modes, an empty folder of its own mode, links to a file, to a
// folder and to nothing (none followed), and names with a line feed and with bytes that are not UTF-8.
void plantTree(const fs::path& at) {
    writeFile(at / "a.txt", "alpha\n", 0640);
    writeFile(at / "satır\nsonu.txt", "line feed\n");
    makeFolder(at / "d");
    writeFile(at / "d" / "run.sh", "#!/bin/sh\necho hi\n", 0755);
    writeFile(at / "d" / "odd \xff\xfe 'q' \"$(x)\"", std::string("\0binary\0", 8), 0600);
    makeFolder(at / "d" / "empty", 0700);
    fs::create_symlink("../a.txt", at / "d" / "to-file");
    fs::create_symlink("empty", at / "d" / "to-folder");
    fs::create_symlink("nowhere", at / "d" / "dangling");
    makeFolder(at / "d" / "locked", 0555);
    // Old times, so a copy that takes the time of the copy shows.
    for (const char* path : {"a.txt", "d/run.sh", "d/empty", "d/to-file", "d/dangling", "d/locked", "d"}) {
        const timespec times[2] = {{1'000'000'000, 123'456'000}, {1'000'000'000, 123'456'000}};
        ::utimensat(AT_FDCWD, (at / path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// ---- What arrives -----------------------------------------------------------------------------------

TEST(TransferTest, CopiesAndMovesTreesWithModesTimesLinksAndOddNames) {
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(nameOf(operation));
        TempTree tree;
        plantTree(tree.source());
        const auto before = describe(tree.source());
        ScriptedObserver observer;
        const std::vector<fs::path> sources{tree.source() / "a.txt", tree.source() / "satır\nsonu.txt",
                                            tree.source() / "d"};
        const auto result = runTransfer(requestFor(operation, sources, tree.destination()), observer, nullptr);

        EXPECT_EQ(errorsOf(result), "");
        EXPECT_EQ(statesOf(result), std::vector<SourceState>(3, SourceState::done));
        EXPECT_EQ(result.sources[2].target, (tree.destination() / "d").string());
        EXPECT_EQ(result.filesDone, before.size());
        EXPECT_EQ(describe(tree.destination()), before);
        if (operation == TransferOperation::copy) {
            EXPECT_EQ(describe(tree.source()), before);
        } else {
            EXPECT_TRUE(fs::is_empty(tree.source()));
        }
        EXPECT_EQ(leftovers(tree.root()), std::vector<std::string>{});

        // Measured first; then never backwards, never beyond the measure.
        ASSERT_FALSE(observer.reports.empty());
        const std::uint64_t bytes = 6 + 10 + 18 + 8;
        EXPECT_EQ(observer.reports.front().bytesDone, 0u);
        EXPECT_EQ(observer.reports.front().bytesTotal, bytes + std::string("../a.txt"
                                                                           "empty"
                                                                           "nowhere")
                                                                   .size());
        EXPECT_EQ(observer.reports.front().filesTotal, before.size());
        for (std::size_t i = 1; i < observer.reports.size(); ++i)
            EXPECT_GE(observer.reports[i].bytesDone, observer.reports[i - 1].bytesDone);
        EXPECT_LE(observer.reports.back().bytesDone, observer.reports.back().bytesTotal);
    }
}

// ---- Questions --------------------------------------------------------------------------------------

TEST(TransferTest, AnswersToTakenNamesDecideWhatArrives) {
    const Conflict replace{ConflictChoice::replace}, skip{ConflictChoice::skip}, keepBoth{ConflictChoice::keepBoth};
    struct Case {
        const char* name;
        std::vector<Conflict> answers;
        std::size_t questions;
        std::map<std::string, std::string> destination;  // relative path → content ("" for a folder)
        std::vector<SourceState> states;
    };
    // The destination holds a.txt and d/x already; the sources are a.txt and d with x and y.
    const std::vector<Case> cases{
        {"replace, merging the folder",
         {replace, replace, replace},
         3,
         {{"a.txt", "new a"}, {"d", ""}, {"d/x", "new x"}, {"d/y", "new y"}},
         {SourceState::done, SourceState::done}},
        {"skip",
         {skip, skip},
         2,
         {{"a.txt", "old a"}, {"d", ""}, {"d/x", "old x"}},
         {SourceState::skipped, SourceState::skipped}},
        {"skip inside the merge",
         {replace, replace, skip},
         3,
         {{"a.txt", "new a"}, {"d", ""}, {"d/x", "old x"}, {"d/y", "new y"}},
         {SourceState::done, SourceState::partlyDone}},
        {"keep both",
         {keepBoth, keepBoth},
         2,
         {{"a.txt", "old a"},
          {"a 2.txt", "new a"},
          {"d", ""},
          {"d/x", "old x"},
          {"d 2", ""},
          {"d 2/x", "new x"},
          {"d 2/y", "new y"}},
         {SourceState::done, SourceState::done}},
        {"replace, to all",
         {{ConflictChoice::replace, true}},
         1,
         {{"a.txt", "new a"}, {"d", ""}, {"d/x", "new x"}, {"d/y", "new y"}},
         {SourceState::done, SourceState::done}},
        {"skip, to all",
         {{ConflictChoice::skip, true}},
         1,
         {{"a.txt", "old a"}, {"d", ""}, {"d/x", "old x"}},
         {SourceState::skipped, SourceState::skipped}},
    };
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(operation)) + ": " + c.name);
            TempTree tree;
            writeFile(tree.source() / "a.txt", "new a");
            makeFolder(tree.source() / "d");
            writeFile(tree.source() / "d" / "x", "new x");
            writeFile(tree.source() / "d" / "y", "new y");
            writeFile(tree.destination() / "a.txt", "old a");
            makeFolder(tree.destination() / "d");
            writeFile(tree.destination() / "d" / "x", "old x");
            const auto sourceBefore = describe(tree.source());

            ScriptedObserver observer(c.answers);
            const auto result =
                runTransfer(requestFor(operation, {tree.source() / "a.txt", tree.source() / "d"}, tree.destination()),
                            observer, nullptr);

            EXPECT_EQ(errorsOf(result), "");
            EXPECT_EQ(statesOf(result), c.states);
            ASSERT_EQ(observer.questions.size(), c.questions);
            EXPECT_EQ(observer.questions[0].source.path, (tree.source() / "a.txt").string());
            EXPECT_EQ(observer.questions[0].target.path, (tree.destination() / "a.txt").string());
            EXPECT_EQ(observer.questions[0].target.size, 5u);
            EXPECT_FALSE(observer.questions[0].merge());
            if (c.questions > 1) { EXPECT_TRUE(observer.questions[1].merge()); }
            std::map<std::string, std::string> arrived;
            for (const auto& entry : fs::recursive_directory_iterator(tree.destination()))
                arrived[entry.path().lexically_relative(tree.destination())] =
                    entry.is_directory() ? "" : readBytes(entry.path());
            EXPECT_EQ(arrived, c.destination);
            EXPECT_EQ(leftovers(tree.root()), std::vector<std::string>{});

            // A copy leaves every source; a move leaves exactly what was skipped.
            if (operation == TransferOperation::copy) {
                EXPECT_EQ(describe(tree.source()), sourceBefore);
            } else {
                std::set<std::string> left;
                for (const auto& entry : fs::recursive_directory_iterator(tree.source()))
                    left.insert(entry.path().lexically_relative(tree.source()));
                std::set<std::string> skipped;
                if (c.states[0] == SourceState::skipped) skipped.insert("a.txt");
                if (c.states[1] == SourceState::skipped) skipped.insert({"d", "d/x", "d/y"});
                if (c.states[1] == SourceState::partlyDone) skipped.insert({"d", "d/x"});
                EXPECT_EQ(left, skipped);
            }
        }
    }
}

TEST(TransferTest, AFileNeverTakesTheNameOfAFolderNorAFolderThatOfAFile) {
    TempTree tree;
    writeFile(tree.source() / "a", "file");
    makeFolder(tree.source() / "b");
    makeFolder(tree.destination() / "a");
    writeFile(tree.destination() / "a" / "inside", "kept");
    writeFile(tree.destination() / "b", "kept");
    const auto before = describe(tree.destination());
    ScriptedObserver observer({{ConflictChoice::replace, true}});
    const auto result =
        runTransfer(requestFor(TransferOperation::move, {tree.source() / "a", tree.source() / "b"}, tree.destination()),
                    observer, nullptr);
    EXPECT_EQ(statesOf(result), std::vector<SourceState>(2, SourceState::notDone));
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_NE(result.errors[0].message.find("“a” taşınamadı"), std::string::npos) << result.errors[0].message;
    EXPECT_EQ(describe(tree.destination()), before);
    EXPECT_TRUE(fs::exists(tree.source() / "a") && fs::exists(tree.source() / "b"));
}

// ---- Refusals ---------------------------------------------------------------------------------------

TEST(TransferTest, RefusesAFolderIntoItselfASourceOntoItselfAndGoesOnWithTheRest) {
    struct Case {
        const char* name;
        TransferOperation operation;
        std::string source;       // relative to the tree's source folder
        std::string destination;  // relative to the tree's root
        std::string message;
    };
    const std::vector<Case> cases{
        {"a folder into itself", TransferOperation::move, "d", "source/d",
         "“d” taşınamadı: bir klasör kendi içine taşınamaz."},
        {"a folder into its sub-folder", TransferOperation::copy, "d", "source/d/sub",
         "“d” kopyalanamadı: bir klasör kendi içine kopyalanamaz."},
        {"into its sub-folder through a link", TransferOperation::move, "d", "link-to-sub",
         "“d” taşınamadı: bir klasör kendi içine taşınamaz."},
        {"a file onto itself", TransferOperation::move, "f.txt", "source", "“f.txt” taşınamadı: zaten bu klasörde."},
        {"a copy onto itself", TransferOperation::copy, "f.txt", "source",
         "“f.txt” kopyalanamadı: kendi üzerine kopyalanamaz, zaten bu klasörde."},
        {"a source that is gone", TransferOperation::copy, "gone.txt", "destination",
         "“gone.txt” kopyalanamadı: artık yerinde yok."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        makeFolder(tree.source() / "d");
        makeFolder(tree.source() / "d" / "sub");
        writeFile(tree.source() / "f.txt", "f");
        writeFile(tree.source() / "other.txt", "other");
        fs::create_symlink(tree.source() / "d" / "sub", tree.root() / "link-to-sub");
        ScriptedObserver observer;
        const auto result = runTransfer(requestFor(c.operation, {tree.source() / c.source, tree.source() / "other.txt"},
                                                   tree.root() / c.destination),
                                        observer, nullptr);
        // The other source still goes, unless it is already there too.
        const bool alreadyThere = c.destination == "source";
        ASSERT_EQ(result.errors.size(), alreadyThere ? 2u : 1u) << errorsOf(result);
        EXPECT_EQ(result.errors[0].message, c.message);
        EXPECT_EQ(result.sources[0].state, SourceState::notDone);
        EXPECT_EQ(result.sources[1].state, alreadyThere ? SourceState::notDone : SourceState::done);
        if (!alreadyThere) { EXPECT_FALSE(fs::exists(fs::symlink_status(tree.root() / c.destination / c.source))); }
        for (const char* kept : {"d/sub", "f.txt"}) EXPECT_TRUE(fs::exists(tree.source() / kept)) << kept;
        EXPECT_EQ(leftovers(tree.root()), std::vector<std::string>{});
    }
}

// A copy whose paths grow past what the system takes at the destination says so, for the entry
// where it happens; what fits arrives.
// Each folder is reached through its parent's descriptor, so no path is ever too long for the kernel.
TEST(TransferTest, ATreeDeeperThanAPathCanNameArrivesWhole) {
    TempTree tree;
    const std::string longName(200, 'k');
    fs::path at = tree.source() / "d";
    makeFolder(at);
    std::uint64_t folders = 1;
    while (at.string().size() < 3800) {
        at /= longName;
        makeFolder(at);
        ++folders;
    }
    writeFile(at / "f.txt", "f");
    const fs::path deeper = tree.destination() / std::string(250, 'h');
    makeFolder(deeper);
    ScriptedObserver observer;
    const auto result =
        runTransfer(requestFor(TransferOperation::copy, {tree.source() / "d"}, deeper), observer, nullptr);
    EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::done}) << errorsOf(result);
    EXPECT_EQ(result.errors.size(), 0u) << errorsOf(result);
    EXPECT_EQ(result.filesDone, folders + 1);
    EXPECT_TRUE(fs::is_directory(deeper / "d" / longName));
}

TEST(TransferTest, ADestinationThatIsNoFolderStopsEverything) {
    TempTree tree;
    writeFile(tree.source() / "a.txt", "a");
    writeFile(tree.root() / "plain", "p");
    for (const char* destination : {"missing", "plain"}) {
        ScriptedObserver observer;
        const auto result =
            runTransfer(requestFor(TransferOperation::move, {tree.source() / "a.txt"}, tree.root() / destination),
                        observer, nullptr);
        EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::notDone});
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_NE(result.errors[0].message.find(destination), std::string::npos) << result.errors[0].message;
        EXPECT_TRUE(observer.reports.empty());
        EXPECT_EQ(readBytes(tree.source() / "a.txt"), "a");
    }
}

// ---- Cancel -----------------------------------------------------------------------------------------

// Cancels once some bytes of `big` (but not all of them) are written.
struct CancelInside {
    GCancellable* cancellable;
    std::string big;
    std::uint64_t bigSize;
    std::optional<std::uint64_t> start;  // the bytes done when the large file began
    bool cancelled = false;
    void operator()(const TransferProgress& progress) {
        if (cancelled || progress.currentFile != big) return;
        if (!start) start = progress.bytesDone;
        if (progress.bytesDone > *start && progress.bytesDone < *start + bigSize) {
            g_cancellable_cancel(cancellable);
            cancelled = true;
        }
    }
};

// `sources` as the request names them: a.txt, then the large one (alone or in a folder), then c.txt.
void expectCancelledInside(const fs::path& sourceFolder, const fs::path& destination, TransferOperation operation,
                           const std::string& big, const std::string& bigContent, bool inFolder) {
    GCancellable* cancellable = g_cancellable_new();
    ScriptedObserver observer;
    CancelInside cancel{cancellable, big, bigContent.size()};
    observer.onProgress = std::ref(cancel);
    const fs::path first = sourceFolder / "a.txt", large = inFolder ? sourceFolder / "folder" : fs::path(big),
                   last = sourceFolder / "c.txt";
    const auto result =
        runTransfer(requestFor(operation, {first, large, last}, destination), observer, cancelledBy(cancellable));
    g_object_unref(cancellable);

    EXPECT_TRUE(cancel.cancelled);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(errorsOf(result), "");
    EXPECT_EQ(statesOf(result),
              (std::vector<SourceState>{SourceState::done, SourceState::notDone, SourceState::notDone}));
    // Sources whole, nothing half-written, the finished first one in place.
    EXPECT_TRUE(readBytes(big) == bigContent) << "the source of the large file changed";
    EXPECT_EQ(readBytes(last), "c");
    EXPECT_EQ(fs::exists(first), operation == TransferOperation::copy);
    std::set<std::string> arrived;
    for (const auto& entry : fs::recursive_directory_iterator(destination)) arrived.insert(entry.path().filename());
    EXPECT_EQ(arrived, std::set<std::string>{"a.txt"});
    EXPECT_EQ(readBytes(destination / "a.txt"), "a");
}

TEST(TransferTest, ACancelInsideALargeCopyLeavesTheSourcesWholeAndNothingHalfWritten) {
    const std::string content = largeContent(64);
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "in a folder" : "alone");
        TempTree tree;
        writeFile(tree.source() / "a.txt", "a");
        writeFile(tree.source() / "c.txt", "c");
        fs::path big = tree.source() / "big.bin";
        if (inFolder) {
            makeFolder(tree.source() / "folder");
            writeFile(tree.source() / "folder" / "small", "s");
            big = tree.source() / "folder" / "big.bin";
        }
        writeFile(big, content);
        expectCancelledInside(tree.source(), tree.destination(), TransferOperation::copy, big, content, inFolder);
    }
}

TEST(TransferTest, ACancelFromAnotherThreadStopsTheWorker) {
    TempTree tree;
    const std::string content = largeContent(64);
    writeFile(tree.source() / "big.bin", content);
    GCancellable* cancellable = g_cancellable_new();
    std::promise<void> started;
    ScriptedObserver observer;
    bool signalled = false;
    observer.onProgress = [&](const TransferProgress& progress) {
        if (!signalled && progress.bytesDone > 0) {
            signalled = true;
            started.set_value();
        }
    };
    TransferResult result;
    std::thread worker([&] {
        result = runTransfer(requestFor(TransferOperation::copy, {tree.source() / "big.bin"}, tree.destination()),
                             observer, cancelledBy(cancellable));
    });
    // The copy may end before the cancel reaches it; either way nothing is half there.
    started.get_future().wait();
    g_cancellable_cancel(cancellable);
    worker.join();
    g_object_unref(cancellable);
    EXPECT_EQ(errorsOf(result), "");
    if (result.cancelled) {
        EXPECT_TRUE(fs::is_empty(tree.destination()));
    } else {
        EXPECT_TRUE(readBytes(tree.destination() / "big.bin") == content);
    }
    EXPECT_TRUE(readBytes(tree.source() / "big.bin") == content);
    EXPECT_EQ(leftovers(tree.root()), std::vector<std::string>{});
}

TEST(TransferTest, ACancelBeforeTheStartDoesNothing) {
    TempTree tree;
    writeFile(tree.source() / "a.txt", "a");
    GCancellable* cancellable = g_cancellable_new();
    g_cancellable_cancel(cancellable);
    ScriptedObserver observer;
    const auto result = runTransfer(requestFor(TransferOperation::move, {tree.source() / "a.txt"}, tree.destination()),
                                    observer, cancelledBy(cancellable));
    g_object_unref(cancellable);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::notDone});
    EXPECT_TRUE(fs::is_empty(tree.destination()));
    EXPECT_TRUE(fs::exists(tree.source() / "a.txt"));
}

// ---- Across file systems, and a full disk (a mount namespace of a forked child) --------------------

constexpr int skipStatus = 77;

// Runs `body` in a forked child with two fresh tmpfs file systems of the given sizes mounted on
// `first` and `second` in a mount namespace of its own, so this process's mounts are never touched
// and nothing stays mounted whatever the body does. Skips where the namespace cannot be made.
// Runs `mount` and then `body` in a forked child, in a mount namespace of its own, so this process's
// mounts are never touched and nothing stays mounted whatever the body does; `unmount` runs after the
// body. Skips where the namespace or the file systems cannot be made.
void inMountNamespace(
    const std::function<bool()>& mount, const std::function<void()>& body,
    const std::function<void()>& unmount = [] {}) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mount())
            ::_exit(skipStatus);
        body();
        unmount();
        std::fflush(nullptr);
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == skipStatus)
        GTEST_SKIP() << "no mount namespace with these file systems here (it needs root)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";
}

bool mountTmpfs(const fs::path& at, const std::string& size) {
    return ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// Two fresh tmpfs file systems of the given sizes on `first` and `second`.
void inTwoFileSystems(const std::string& firstSize, const std::string& secondSize,
                      const std::function<void(const fs::path& first, const fs::path& second)>& body) {
    TempTree tree;
    const fs::path first = tree.source(), second = tree.destination();
    inMountNamespace([&] { return mountTmpfs(first, firstSize) && mountTmpfs(second, secondSize); },
                     [&] { body(first, second); });
}

// Runs `command` through the shell, its output dropped: whether it succeeded.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// What `command` writes to its standard output (its errors dropped).
std::string outputOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>/dev/null").c_str(), "r"), ::pclose);
    std::string output;
    char buffer[4096];
    for (std::size_t read = 0; pipe && (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, read);
    return output;
}

// A new file system of 32 MiB made by `mkfs` (a command that takes the image's path) in `image`, on a
// loop device: the device's name, or nothing.
std::string attachedImage(const fs::path& image, const std::string& mkfs) {
    const std::string quoted = "'" + image.string() + "'";
    if (!run("truncate -s 32M " + quoted + " && " + mkfs + " " + quoted)) return "";
    const std::string loop = outputOf("losetup -f --show " + quoted);
    return loop.substr(0, loop.find('\n'));
}

// A tmpfs on `first`, and on `second` an exFAT file system (through exfat-fuse, on a loop device),
// where "Readme" and "README" are one name, as on the memory cards and disks people carry around.
void fromTmpfsToExfat(const std::function<void(const fs::path& first, const fs::path& second)>& body) {
    TempTree tree;
    const fs::path first = tree.source(), second = tree.destination();
    std::string loop;
    inMountNamespace(
        [&] {
            if (!mountTmpfs(first, "32m") || (loop = attachedImage(tree.root() / "exfat.img", "mkfs.exfat")).empty())
                return false;
            if (run("mount.exfat-fuse " + loop + " '" + second.string() + "'")) return true;
            run("losetup -d " + loop);
            return false;
        },
        [&] { body(first, second); }, [&] { run("umount '" + second.string() + "'; losetup -d " + loop); });
}

// A tmpfs on `first`, and on `second` a FAT file system, which keeps no modes, owners, links nor
// attributes: the kernel's where it has one, else fusefat's.
void fromTmpfsToFat(const std::function<void(const fs::path& first, const fs::path& second)>& body) {
    TempTree tree;
    const fs::path first = tree.source(), second = tree.destination(), image = tree.root() / "fat.img";
    std::string loop;
    inMountNamespace(
        [&] {
            if (!mountTmpfs(first, "32m") || (loop = attachedImage(image, "mkfs.vfat")).empty()) return false;
            if (::mount(loop.c_str(), second.c_str(), "vfat", 0, nullptr) == 0) return true;
            return run("fusefat -o rw+ '" + image.string() + "' '" + second.string() + "'");
        },
        [&] { body(first, second); }, [&] { run("umount '" + second.string() + "'; losetup -d " + loop); });
}

// Two fresh ext4 file systems, with their ACLs and extended attributes, on `first` and `second`.
void inTwoExt4FileSystems(const std::function<void(const fs::path& first, const fs::path& second)>& body) {
    TempTree tree;
    const fs::path first = tree.source(), second = tree.destination();
    std::string loops[2];
    inMountNamespace(
        [&] {
            for (int i = 0; i < 2; ++i) {
                loops[i] = attachedImage(tree.root() / ("ext4-" + std::to_string(i) + ".img"), "mkfs.ext4 -q -F");
                if (loops[i].empty() ||
                    ::mount(loops[i].c_str(), (i == 0 ? first : second).c_str(), "ext4", 0, nullptr) != 0)
                    return false;
            }
            return true;
        },
        [&] { body(first, second); },
        [&] {
            ::umount(first.c_str());
            ::umount(second.c_str());
            for (const auto& loop : loops) run("losetup -d " + loop);
        });
}

TEST(TransferAcrossFileSystemsTest, AMoveCopiesThenRemovesEachSource) {
    inTwoFileSystems("16m", "16m", [](const fs::path& first, const fs::path& second) {
        ASSERT_NE(statusOf(first).st_dev, statusOf(second).st_dev);
        makeFolder(first / "tree");
        plantTree(first / "tree");
        writeFile(first / "replaced.txt", "new");
        writeFile(second / "replaced.txt", "old");
        // A FIFO goes as a FIFO.
        makeFolder(first / "with-pipe");
        writeFile(first / "with-pipe" / "kept.txt", "kept");
        ASSERT_EQ(::mkfifo((first / "with-pipe" / "pipe").c_str(), 0644), 0);
        const auto before = describe(first / "tree");
        const auto pipeBefore = describe(first / "with-pipe");
        ScriptedObserver observer({{ConflictChoice::replace}});
        const auto result = runTransfer(
            requestFor(TransferOperation::move, {first / "tree", first / "replaced.txt", first / "with-pipe"}, second),
            observer, nullptr);
        EXPECT_EQ(statesOf(result), std::vector<SourceState>(3, SourceState::done));
        EXPECT_EQ(errorsOf(result), "");
        EXPECT_EQ(describe(second / "tree"), before);
        EXPECT_EQ(readBytes(second / "replaced.txt"), "new");
        EXPECT_EQ(describe(second / "with-pipe"), pipeBefore);
        EXPECT_TRUE(fs::is_empty(first));
        EXPECT_EQ(leftovers(second), std::vector<std::string>{});
    });
}

// A sparse file keeps its holes and hard-linked names stay one file, within a folder and across
// folders of one transfer, for small files (the engine's threads) and large ones alike; copied on
// one file system, and moved to another.
void expectHolesAndLinksKept(const fs::path& from, const fs::path& to, TransferOperation operation) {
    const fs::path d = from / "d";
    makeFolder(d);
    makeFolder(d / "a");
    makeFolder(d / "b");
    {
        std::ofstream sparse(d / "a" / "sparse.img", std::ios::binary);
        sparse << "start";
        sparse.seekp(256 << 20);
        sparse << "end";
    }
    writeFile(d / "a" / "small.txt", "small");
    writeFile(d / "a" / "large.bin", largeContent(2));
    for (const auto& [existing, name] :
         std::vector<std::pair<fs::path, fs::path>>{{d / "a" / "small.txt", d / "a" / "small-too.txt"},
                                                    {d / "a" / "small.txt", d / "b" / "small-elsewhere.txt"},
                                                    {d / "a" / "large.bin", d / "b" / "large-elsewhere.bin"}})
        fs::create_hard_link(existing, name);
    const auto before = describe(d);
    ScriptedObserver observer;
    const auto result = runTransfer(requestFor(operation, {d}, to), observer, nullptr);
    EXPECT_EQ(errorsOf(result), "");
    EXPECT_EQ(describe(to / "d"), before);
    EXPECT_LT(statusOf(to / "d" / "a" / "sparse.img").st_blocks * 512, 1 << 20) << "the holes were written out";
    const auto inode = [&](const char* path) { return statusOf(to / "d" / path).st_ino; };
    EXPECT_EQ(inode("a/small.txt"), inode("a/small-too.txt"));
    EXPECT_EQ(inode("a/small.txt"), inode("b/small-elsewhere.txt"));
    EXPECT_EQ(inode("a/large.bin"), inode("b/large-elsewhere.bin"));
    EXPECT_NE(inode("a/small.txt"), inode("a/large.bin"));
}

TEST(TransferTest, SparseFilesKeepTheirHolesAndHardLinksStayLinked) {
    TempTree tree;
    expectHolesAndLinksKept(tree.source(), tree.destination(), TransferOperation::copy);
}

TEST(TransferAcrossFileSystemsTest, AMoveKeepsHolesAndHardLinks) {
    inTwoFileSystems("32m", "32m", [](const fs::path& first, const fs::path& second) {
        expectHolesAndLinksKept(first, second, TransferOperation::move);
        EXPECT_TRUE(fs::is_empty(first));
    });
}

// Hard-linked names stay one file when some of them replace the person's files in a merge, whichever
// of the names comes first: a replacing name that was copied already, a new name after a replacing
// one, and two replacing names, with small files and a large one.
void expectLinksKeptWhenReplacing(const fs::path& from, const fs::path& to, TransferOperation operation) {
    const std::vector<std::pair<const char*, const char*>> linked{
        {"r1", "sub/n1"}, {"n2", "sub/r2"}, {"r3", "sub/r4"}, {"r5.bin", "sub/n5.bin"}};
    for (const fs::path& root : {from, to}) {
        makeFolder(root / "d");
        makeFolder(root / "d" / "sub");
    }
    for (const auto& [first, second] : linked) {
        writeFile(from / "d" / first, first == std::string("r5.bin") ? largeContent(2) : first);
        fs::create_hard_link(from / "d" / first, from / "d" / second);
        for (const fs::path name : {first, second})
            if (name.filename().string().starts_with('r')) writeFile(to / "d" / name, "old");
    }
    ScriptedObserver observer({{ConflictChoice::replace, true}});
    const auto result = runTransfer(requestFor(operation, {from / "d"}, to), observer, nullptr);
    EXPECT_EQ(errorsOf(result), "");
    EXPECT_EQ(leftovers(to), std::vector<std::string>{});
    for (const auto& [first, second] : linked) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        const struct stat one = statusOf(to / "d" / first), other = statusOf(to / "d" / second);
        EXPECT_EQ(one.st_ino, other.st_ino);
        EXPECT_EQ(one.st_nlink, 2u);
        EXPECT_NE(readBytes(to / "d" / first), "old");
    }
}

TEST(TransferTest, HardLinkedNamesStayOneFileWhenTheyReplaceFiles) {
    TempTree tree;
    expectLinksKeptWhenReplacing(tree.source(), tree.destination(), TransferOperation::copy);
}

TEST(TransferAcrossFileSystemsTest, AMoveKeepsHardLinksWhenTheyReplaceFiles) {
    inTwoFileSystems("32m", "32m", [](const fs::path& first, const fs::path& second) {
        expectLinksKeptWhenReplacing(first, second, TransferOperation::move);
        EXPECT_TRUE(fs::is_empty(first));
    });
}

// A folder's own sub-folder reached through a bind mount is the folder itself for the copy: refused,
// whether the mount shows the folder or the sub-folder.
TEST(TransferAcrossFileSystemsTest, AFolderIntoItsOwnSubFolderThroughABindMountIsRefused) {
    for (const bool ofTheSubFolder : {false, true}) {
        SCOPED_TRACE(ofTheSubFolder ? "the sub-folder mounted" : "the folder mounted");
        TempTree tree;
        const fs::path d = tree.source() / "d", view = tree.destination() / "view";
        makeFolder(d);
        makeFolder(d / "sub");
        writeFile(d / "a.txt", "a");
        makeFolder(view);
        const fs::path mounted = ofTheSubFolder ? d / "sub" : d, destination = ofTheSubFolder ? view : view / "sub";
        inMountNamespace(
            [&] { return ::mount(mounted.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) == 0; },
            [&] {
                for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
                    ScriptedObserver observer;
                    const auto result = runTransfer(requestFor(operation, {d}, destination), observer, nullptr);
                    ASSERT_EQ(result.errors.size(), 1u) << errorsOf(result);
                    EXPECT_EQ(result.errors[0].message,
                              "“d” " + std::string(operation == TransferOperation::copy
                                                       ? "kopyalanamadı: bir klasör kendi içine kopyalanamaz."
                                                       : "taşınamadı: bir klasör kendi içine taşınamaz."));
                    EXPECT_TRUE(fs::is_empty(d / "sub"));
                    EXPECT_EQ(readBytes(d / "a.txt"), "a");
                }
            },
            [&] { ::umount(view.c_str()); });
    }
}

// What appears at the source while a move runs is never removed with it: a file put into a folder
// that is already copied, and a file written to after its copy, stay at the source and are named;
// the rest goes.
TEST(TransferAcrossFileSystemsTest, AMoveRemovesOnlyWhatItCopied) {
    inTwoFileSystems("32m", "32m", [](const fs::path& first, const fs::path& second) {
        // Two folders with a large file each (copied on the engine's thread, one after the other).
        const std::string content = largeContent(2);
        makeFolder(first / "tree");
        for (const char* name : {"p", "q"}) {
            makeFolder(first / "tree" / name);
            writeFile(first / "tree" / name / "big.bin", content);
            writeFile(first / "tree" / name / "small.txt", name);
        }
        // As the walk enters the second folder, the first one is copied: a file is added to it, and
        // its large file written to.
        ScriptedObserver observer;
        std::optional<fs::path> firstFolder, changed;
        observer.onProgress = [&](const TransferProgress& progress) {
            const fs::path current(progress.currentFile);
            if (current.parent_path().parent_path() != first / "tree" || changed) return;
            if (!firstFolder) firstFolder = current.parent_path();
            if (current.parent_path() == *firstFolder) return;
            writeFile(*firstFolder / "important.txt", "new");
            std::ofstream(*firstFolder / "big.bin", std::ios::app) << "appended";
            changed = *firstFolder;
        };
        const auto result =
            runTransfer(requestFor(TransferOperation::move, {first / "tree"}, second), observer, nullptr);
        ASSERT_TRUE(changed);
        const fs::path other = first / "tree" / (changed->filename() == "p" ? "q" : "p");
        const std::string name = changed->filename();

        EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::partlyDone});
        ASSERT_EQ(result.errors.size(), 2u) << errorsOf(result);
        EXPECT_EQ(result.errors[0].message,
                  "“big.bin” taşınamadı: kopyalandıktan sonra değişti; yeni hâli kaynakta duruyor, hedefteki kopya "
                  "değişiklikten önceki hâli.");
        EXPECT_EQ(
            result.errors[1].message,
            "“" + name + "” taşınamadı: taşınırken içine yeni öğeler kondu; klasör onlarla birlikte kaynakta duruyor.");
        // Every byte is somewhere: the changed file and the new one at the source, the copies at the
        // destination, the untouched folder moved.
        EXPECT_EQ(readBytes(*changed / "important.txt"), "new");
        EXPECT_EQ(readBytes(*changed / "big.bin"), content + "appended");
        EXPECT_FALSE(fs::exists(*changed / "small.txt"));
        EXPECT_FALSE(fs::exists(other));
        EXPECT_TRUE(readBytes(second / "tree" / name / "big.bin") == content);
        for (const char* folder : {"p", "q"}) {
            EXPECT_EQ(readBytes(second / "tree" / folder / "small.txt"), folder);
            EXPECT_TRUE(readBytes(second / "tree" / folder / "big.bin").starts_with(content));
        }
        EXPECT_FALSE(fs::exists(second / "tree" / name / "important.txt"));
    });
}

// Names that a file system takes for one: the first of each pair arrives, the second is named and
// stays at the source, and nothing that arrived is removed for it, nor asked about, whatever the
// person answered before.
TEST(TransferAcrossFileSystemsTest, NamesTheTargetFoldIntoOneLoseNothing) {
    const std::string big = largeContent(2), other = largeContent(3);
    const std::string folded = "bu dosya sisteminde büyük/küçük harf ayrımı yok.";
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        for (const bool merge : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(operation)) + (merge ? ", merged into a folder there" : ", a new folder"));
            fromTmpfsToExfat([&](const fs::path& first, const fs::path& second) {
                makeFolder(first / "d");
                // Small files go through the engine's threads, large ones through its own thread.
                writeFile(first / "d" / "Readme", "first");
                writeFile(first / "d" / "README", "second");
                writeFile(first / "d" / "Big.bin", big);
                writeFile(first / "d" / "BIG.bin", other);
                if (merge) {
                    ASSERT_TRUE(fs::create_directory(second / "d"));
                    writeFile(second / "d" / "kept.txt", "kept");
                }
                const auto before = describe(first / "d");
                ScriptedObserver observer(std::vector<Conflict>{{ConflictChoice::replace, true}});
                const auto result = runTransfer(requestFor(operation, {first / "d"}, second), observer, nullptr);

                EXPECT_EQ(observer.questions.size(), merge ? 1u : 0u);
                EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::partlyDone});
                ASSERT_EQ(result.errors.size(), operation == TransferOperation::move && !merge ? 3u : 2u)
                    << errorsOf(result);
                std::set<std::string> named;
                for (std::size_t i = 0; i < 2; ++i) {
                    EXPECT_TRUE(result.errors[i].message.ends_with(folded)) << result.errors[i].message;
                    named.insert(result.errors[i].message.substr(0, result.errors[i].message.find(' ')));
                }
                // Which of a pair arrives is the order the folder is read in; the other is named.
                std::map<std::string, std::string> arrived;
                for (const auto& entry : fs::directory_iterator(second / "d"))
                    arrived[entry.path().filename()] = readBytes(entry.path());
                EXPECT_EQ(arrived.size(), merge ? 3u : 2u);
                const std::map<std::string, std::string> contents{{"Readme", "first"},
                                                                  {"README", "second"},
                                                                  {"Big.bin", big},
                                                                  {"BIG.bin", other},
                                                                  {"kept.txt", "kept"}};
                for (const auto& [name, content] : arrived) EXPECT_TRUE(content == contents.at(name)) << name;
                // The sources of the files not copied are all still there; a move left the folder.
                for (const char* pair : {"Readme", "Big.bin"}) {
                    std::string upper = pair;
                    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (upper == "BIG.BIN") upper = "BIG.bin";
                    const std::string notCopied = arrived.contains(pair) ? upper : pair;
                    EXPECT_TRUE(named.contains("“" + notCopied + "”")) << notCopied;
                    EXPECT_TRUE(fs::exists(first / "d" / notCopied)) << notCopied;
                }
                if (operation == TransferOperation::copy) { EXPECT_EQ(describe(first / "d"), before); }
                EXPECT_EQ(leftovers(second), std::vector<std::string>{});
            });
        }
    }
}

// ---- Metadata as `cp -a` keeps it, and a target that cannot keep it -----------------------------------

// A tree with what `cp -a` keeps beyond modes and times: access ACLs on a file and a folder, a
// folder's default ACL and what is made in it inherits, a file with none in a folder that has one,
// user attributes on a file and a folder (one of them empty), hard links of a small file (the engine's
// threads) and of a large one (its own thread), a file of another owner, and a link.
void plantAclTree(const fs::path& at) {
    makeFolder(at);
    writeFile(at / "a.txt", "alpha", 0640);
    writeFile(at / "theirs.txt", "theirs", 0644);
    writeFile(at / "big.bin", largeContent(2), 0644);
    makeFolder(at / "d", 0750);
    writeFile(at / "d" / "before.txt", "made before the folder's default ACL");
    const auto in = [&](const char* path) { return " '" + (at / path).string() + "'"; };
    ASSERT_TRUE(run("setfacl -m u:nobody:rw" + in("a.txt") + " && setfacl -m u:nobody:rx,g:nogroup:r" + in("d") +
                    " && setfacl -d -m u:nobody:rwx,g:nogroup:rx" + in("d")));
    writeFile(at / "d" / "inherits.txt", "takes the folder's default ACL");
    makeFolder(at / "d" / "sub");
    ASSERT_TRUE(run("setfattr -n user.note -v hello" + in("a.txt") + " && setfattr -n user.colour -v blue" + in("d") +
                    " && setfattr -n user.empty" + in("d/before.txt")));
    fs::create_hard_link(at / "a.txt", at / "d" / "sub" / "a-too.txt");
    fs::create_hard_link(at / "big.bin", at / "d" / "big-too.bin");
    ASSERT_EQ(::chown((at / "theirs.txt").c_str(), 65534, 65534), 0);
    fs::create_symlink("a.txt", at / "to-a");
    for (const char* path : {"a.txt", "theirs.txt", "d/before.txt", "d/sub", "d", "to-a", ""}) {
        const timespec times[2] = {{1'000'000'000, 123'456'789}, {1'000'000'000, 123'456'789}};
        ::utimensat(AT_FDCWD, (at / path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// What rsync would change to make `copy` what `reference` is, ACLs, attributes and hard links
// included: nothing when the two trees hold the same.
std::string differences(const fs::path& copy, const fs::path& reference) {
    return outputOf("rsync -aAXH --dry-run --itemize-changes --delete '" + reference.string() + "/' '" + copy.string() +
                    "/'");
}

// Onto a folder whose default ACL every new entry takes, a copy and a move arrive as the source is:
// its ACLs, the folders' default ones, attributes, hard links, owners, modes and times, and nothing of
// the destination's default ACL that the sources had not.
TEST(TransferAcrossFileSystemsTest, ACopyAndAMoveKeepTheAclsAndAttributesTheSourceHas) {
    if (!run("command -v rsync && command -v setfacl && command -v setfattr"))
        GTEST_SKIP() << "no rsync, setfacl or setfattr here";
    inTwoExt4FileSystems([](const fs::path& first, const fs::path& second) {
        for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
            SCOPED_TRACE(nameOf(operation));
            const fs::path source = first / nameOf(operation) / "tree", orv = second / nameOf(operation) / "orv",
                           exact = second / nameOf(operation) / "exact";
            makeFolder(source.parent_path());
            plantAclTree(source);
            for (const fs::path& folder : {orv, exact}) {
                fs::create_directories(folder);
                ASSERT_TRUE(run("setfacl -d -m u:daemon:rwx '" + folder.string() + "'"));
            }
            // rsync's own copy is the source exactly, as Debian 12's `cp -a` makes it: Debian 13's keeps in
            // a file of no ACL the entries the target folder's default ACL gave it.
            ASSERT_TRUE(run("rsync -aAXH '" + source.string() + "' '" + exact.string() + "/'"));
            ScriptedObserver observer;
            const auto result = runTransfer(requestFor(operation, {source}, orv), observer, nullptr);
            EXPECT_EQ(errorsOf(result), "");
            EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::done});
            EXPECT_TRUE(result.unkept.empty());
            EXPECT_EQ(differences(orv / "tree", exact / "tree"), "");
            // The comparison sees what a copy that keeps no ACL loses.
            ASSERT_TRUE(run("setfacl -b '" + (exact / "tree" / "a.txt").string() + "'"));
            EXPECT_NE(differences(orv / "tree", exact / "tree"), "");
            EXPECT_EQ(fs::exists(source), operation == TransferOperation::copy);
        }
    });
}

// Onto FAT, which keeps no modes, owners, links nor attributes: every file and folder arrives whole,
// the summary tells once what could not be kept and says that they arrived, and the link, which the
// file system refuses, is named and stays. fusefat loses what a folder holds when it renames the
// folder, as the engine renames each folder it has built: the folder that was lost is built again in
// place, and so is each later one, a folder inside them too.
TEST(TransferAcrossFileSystemsTest, OntoFatFilesArriveWholeWhatCannotBeKeptIsToldAndALinkIsNamed) {
    const std::string big = largeContent(2);
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(nameOf(operation));
        fromTmpfsToFat([&](const fs::path& first, const fs::path& second) {
            writeFile(first / "a.txt", "alpha", 0640);
            fs::create_hard_link(first / "a.txt", first / "a-too.txt");
            writeFile(first / "big.bin", big, 0600);
            makeFolder(first / "d", 0750);
            writeFile(first / "d" / "b.txt", "beta");
            makeFolder(first / "e", 0750);
            makeFolder(first / "e" / "inner", 0750);
            writeFile(first / "e" / "inner" / "c.txt", "gamma");
            writeFile(first / "e" / "big.bin", big);
            makeFolder(first / "empty", 0750);
            fs::create_symlink("a.txt", first / "to-a");
            ScriptedObserver observer;
            const auto result = runTransfer(requestFor(operation,
                                                       {first / "a.txt", first / "a-too.txt", first / "big.bin",
                                                        first / "d", first / "e", first / "empty", first / "to-a"},
                                                       second),
                                            observer, nullptr);

            const bool copy = operation == TransferOperation::copy;
            const std::string failure = std::string("“to-a” ") + (copy ? "kopyalanamadı" : "taşınamadı") +
                                        ": bu türden bir dosya kopyalanamıyor.";
            std::vector<std::string> told;
            for (const auto& error : result.errors) told.push_back(error.message);
            EXPECT_EQ(told, std::vector<std::string>{failure});
            std::vector<SourceState> states(6, SourceState::done);
            states.push_back(SourceState::notDone);
            EXPECT_EQ(statesOf(result), states);
            // A move takes one source after another: the second name is the file's only one when it goes.
            files::MetadataPieces unkept{files::MetadataPiece::permissions};
            if (copy) unkept.add(files::MetadataPiece::hardLinks);
            EXPECT_EQ(result.unkept, unkept);
            std::string text = copy ? "6 öğe kopyalandı, 1 öğe kopyalanmadı. " : "6 öğe taşındı, 1 öğe taşınmadı. ";
            text += failure + (copy ? " İzinler ve sabit bağlantılar (her ad ayrı bir dosya oldu)" : " İzinler");
            EXPECT_EQ(summary(result, operation, "/k/actions.log"), text + " hedefteki dosya sisteminde korunamadı.");

            EXPECT_EQ(readBytes(second / "a.txt"), "alpha");
            EXPECT_EQ(readBytes(second / "a-too.txt"), "alpha");
            EXPECT_TRUE(readBytes(second / "big.bin") == big);
            EXPECT_EQ(readBytes(second / "d" / "b.txt"), "beta");
            EXPECT_EQ(readBytes(second / "e" / "inner" / "c.txt"), "gamma");
            EXPECT_TRUE(readBytes(second / "e" / "big.bin") == big);
            EXPECT_TRUE(fs::is_directory(second / "empty"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(second / "to-a")));
            EXPECT_EQ(leftovers(second), std::vector<std::string>{});
            std::set<std::string> atSource, left{"to-a"};
            for (const auto& entry : fs::directory_iterator(first)) atSource.insert(entry.path().filename());
            if (copy) left = {"a.txt", "a-too.txt", "big.bin", "d", "e", "empty", "to-a"};
            EXPECT_EQ(atSource, left);
        });
    }
}

TEST(TransferAcrossFileSystemsTest, ACancelInsideAMoveLeavesEverySourceWhole) {
    const std::string content = largeContent(64);
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "in a folder" : "alone");
        inTwoFileSystems("160m", "160m", [&](const fs::path& first, const fs::path& second) {
            writeFile(first / "a.txt", "a");
            writeFile(first / "c.txt", "c");
            fs::path big = first / "big.bin";
            if (inFolder) {
                makeFolder(first / "folder");
                writeFile(first / "folder" / "small", "s");
                big = first / "folder" / "big.bin";
            }
            writeFile(big, content);
            expectCancelledInside(first, second, TransferOperation::move, big, content, inFolder);
            if (inFolder) { EXPECT_EQ(readBytes(first / "folder" / "small"), "s"); }
        });
    }
}

TEST(TransferAcrossFileSystemsTest, AFullDiskLosesNothingAndSaysSo) {
    const std::string content = largeContent(4);
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        for (const bool inFolder : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(operation)) + (inFolder ? ", in a folder" : ", alone"));
            inTwoFileSystems("16m", "1m", [&](const fs::path& first, const fs::path& second) {
                writeFile(first / "a.txt", "a");
                writeFile(first / "c.txt", "c");
                fs::path large = first / "big.bin";
                if (inFolder) {
                    makeFolder(first / "folder");
                    large = first / "folder";
                }
                const fs::path big = inFolder ? large / "big.bin" : large;
                writeFile(big, content);
                ScriptedObserver observer;
                const auto result = runTransfer(
                    requestFor(operation, {first / "a.txt", large, first / "c.txt"}, second), observer, nullptr);
                EXPECT_FALSE(result.cancelled);
                EXPECT_EQ(statesOf(result),
                          (std::vector<SourceState>{SourceState::done, SourceState::notDone, SourceState::notDone}));
                ASSERT_EQ(result.errors.size(), 1u) << errorsOf(result);
                const std::string verb = operation == TransferOperation::copy ? "kopyalanamadı" : "taşınamadı";
                EXPECT_EQ(result.errors[0].message,
                          "“big.bin” " + verb + ": hedefte yer kalmadı; kaynak yerinde duruyor.");
                EXPECT_FALSE(result.errors[0].detail.empty());
                EXPECT_TRUE(readBytes(big) == content) << "the source of the large file changed";
                EXPECT_EQ(readBytes(first / "c.txt"), "c");
                std::set<std::string> arrived;
                for (const auto& entry : fs::recursive_directory_iterator(second))
                    arrived.insert(entry.path().filename());
                EXPECT_EQ(arrived, std::set<std::string>{"a.txt"});
            });
        }
    }
}

// ---- What a cancel or a crash leaves --------------------------------------------------------------------

// Runs `body` in a forked child as the unprivileged user "nobody", who is given `root` and all in
// it; when the test itself runs unprivileged, as the test's own user.
void asUnprivilegedUser(const fs::path& root, const std::function<void()>& body) {
    constexpr uid_t nobody = 65534;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(root))
                ::lchown(entry.path().c_str(), nobody, nobody);
            if (::chown(root.c_str(), nobody, nobody) != 0 || ::chmod(root.c_str(), 0755) != 0 ||
                ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(skipStatus);
        }
        body();
        std::fflush(nullptr);
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == skipStatus) GTEST_SKIP() << "cannot become the user nobody here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";
}

// FIFOs, sockets and the devices the user may make arrive as `cp -a` makes them, with their modes and
// times; each entry that cannot be copied is named, and the rest of its folder arrives.
TEST(TransferTest, SpecialFilesArriveAsCpMakesThemAndEachOneNotCopiedIsNamed) {
    TempTree tree;
    const fs::path d = tree.source() / "d";
    makeFolder(d);
    writeFile(d / "kept.txt", "kept");
    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0640), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (d / "socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
    // A device node only root may make, and a file its own user may not read.
    const bool device = ::mknod((d / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    writeFile(d / "unreadable.txt", "secret", 0000);
    for (const char* name : {"kept.txt", "pipe", "socket"}) {
        const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ::utimensat(AT_FDCWD, (d / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    asUnprivilegedUser(tree.root(), [&] {
        auto expected = describe(d);
        expected.erase("device");
        expected.erase("unreadable.txt");
        ScriptedObserver observer;
        const auto result =
            runTransfer(requestFor(TransferOperation::copy, {d}, tree.destination()), observer, nullptr);
        EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::partlyDone});
        std::set<std::string> named;
        for (const auto& error : result.errors) named.insert(error.message);
        std::set<std::string> notCopied{"“unreadable.txt” kopyalanamadı: izin yok."};
        if (device) notCopied.insert("“device” kopyalanamadı: izin yok.");
        EXPECT_EQ(named, notCopied) << errorsOf(result);
        EXPECT_EQ(describe(tree.destination() / "d"), expected);
    });
}

// A cancel as the copy of 4,000 read-only folders ends, whenever it comes, leaves either the whole
// copy in place or nothing at all: never a hidden folder that its own user cannot remove.
TEST(TransferLeftoversTest, ALateCancelAmongReadOnlyFoldersLeavesNothingTheUserCannotRemove) {
    TempTree tree;
    asUnprivilegedUser(tree.root(), [&] {
        const fs::path many = tree.source() / "many";
        makeFolder(many);
        for (int outer = 0; outer < 40; ++outer) {
            const fs::path folder = many / std::to_string(outer);
            makeFolder(folder);
            for (int inner = 0; inner < 99; ++inner) makeFolder(folder / std::to_string(inner), 0555);
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        }
        const auto before = describe(many);
        for (const int delayMs : {0, 10, 40}) {
            SCOPED_TRACE("cancelled " + std::to_string(delayMs) + " ms after the last folder was reached");
            GCancellable* cancellable = g_cancellable_new();
            std::thread canceller;
            ScriptedObserver observer;
            observer.onProgress = [&](const TransferProgress& progress) {
                if (canceller.joinable() || progress.filesDone + 1 < progress.filesTotal) return;
                canceller = std::thread([&, delayMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    g_cancellable_cancel(cancellable);
                });
            };
            const auto result = runTransfer(requestFor(TransferOperation::copy, {many}, tree.destination()), observer,
                                            cancelledBy(cancellable));
            if (canceller.joinable()) canceller.join();
            g_object_unref(cancellable);

            EXPECT_EQ(leftovers(tree.destination()), std::vector<std::string>{});
            if (result.sources[0].state == SourceState::done) {
                EXPECT_EQ(describe(tree.destination() / "many"), before);
            } else {
                EXPECT_TRUE(fs::is_empty(tree.destination()));
            }
            removeBuilt(tree.destination() / "many");
            EXPECT_TRUE(fs::is_empty(tree.destination())) << "the user cannot remove the copy";
        }
    });
}

// An Orv killed in the middle of a copy leaves its temporary file; the next Orv's journal removes
// it, and nothing else: not what an Orv still at work has built, nor a path not of Orv's naming.
TEST(TransferLeftoversTest, TheNextOrvRemovesWhatAKilledOneLeftAndNothingElse) {
    TempTree tree;
    const fs::path journal = tree.root() / "journal";
    const std::string content = largeContent(64);
    writeFile(tree.source() / "big.bin", content);
    // Another Orv at work: its list is locked, and what it names stays.
    TemporariesJournal working(journal);
    TemporariesJournal::List held(&working);
    const fs::path inUse = tree.destination() / ".orv-transfer-in-use";
    makeFolder(inUse);
    held.made(inUse);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TemporariesJournal own(journal);
        ScriptedObserver observer;
        observer.onProgress = [](const TransferProgress& progress) {
            if (progress.bytesDone > 0) ::raise(SIGKILL);
        };
        runJournaledTransfer(requestFor(TransferOperation::copy, {tree.source() / "big.bin"}, tree.destination()),
                             observer, nullptr, own);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(leftovers(tree.destination()).size(), 2u) << "the killed copy left no temporary";

    // A list that names what is not Orv's, and one whose temporary folder holds a read-only one.
    writeFile(tree.destination() / "kept.txt", "kept");
    const fs::path readOnly = tree.destination() / ".orv-transfer-read-only";
    makeFolder(readOnly);
    makeFolder(readOnly / "inner");
    writeFile(readOnly / "inner" / "file", "f");
    ::chmod((readOnly / "inner").c_str(), 0555);
    std::ofstream(journal / "1-1.temporaries", std::ios::binary)
        << (tree.destination() / "kept.txt").string() << '\0' << readOnly.string() << '\0';

    TemporariesJournal(journal).removeAbandoned();
    EXPECT_EQ(leftovers(tree.destination()), std::vector<std::string>{inUse.string()});
    EXPECT_EQ(readBytes(tree.destination() / "kept.txt"), "kept");
    EXPECT_TRUE(readBytes(tree.source() / "big.bin") == content);
}

// ---- Many small files (copied on the engine's own threads) -----------------------------------------

// `folders` folders of `files` small files each below `at`, more than one batch a folder, with modes
// and old times of their own; one folder read-only with files in it, one nested, and beside them a
// file too large for the threads, a link and an empty folder.
void plantManyFiles(const fs::path& at, int folders, int files, std::size_t fileSize) {
    makeFolder(at);
    const mode_t modes[] = {0644, 0600, 0755, 0640};
    std::vector<fs::path> stamped;
    for (int folder = 0; folder < folders; ++folder) {
        const fs::path dir = at / ("f" + std::to_string(folder));
        makeFolder(dir);
        for (int file = 0; file < files; ++file) {
            const fs::path path = dir / (std::to_string(file) + ".txt");
            writeFile(path, std::string(fileSize, static_cast<char>('a' + (folder + file) % 26)), modes[file % 4]);
            stamped.push_back(path);
        }
        stamped.push_back(dir);
    }
    makeFolder(at / "f0" / "nested");
    writeFile(at / "f0" / "nested" / "deep.txt", "deep");
    writeFile(at / "large.bin", largeContent(2));
    fs::create_symlink("f0/0.txt", at / "link");
    makeFolder(at / "empty", 0700);
    stamped.insert(stamped.end(), {at / "f0" / "nested", at / "empty"});
    ::chmod((at / "f1").c_str(), 0555);
    for (const auto& path : stamped) {
        const timespec times[2] = {{1'100'000'000, 654'321'000}, {1'100'000'000, 654'321'000}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

TEST(TransferManySmallFilesTest, ArriveWithTheirModesAndTimesAndTheirFoldersToo) {
    TempTree tree;
    plantManyFiles(tree.source() / "many", 12, 150, 100);
    const auto before = describe(tree.source() / "many");
    ScriptedObserver observer;
    const auto result = runTransfer(requestFor(TransferOperation::copy, {tree.source() / "many"}, tree.destination()),
                                    observer, nullptr);

    EXPECT_EQ(errorsOf(result), "");
    EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::done});
    // A folder's time and mode survive the files its copy received after it was made.
    EXPECT_EQ(describe(tree.destination() / "many"), before);
    EXPECT_EQ(describe(tree.source() / "many"), before);
    EXPECT_EQ(result.filesDone, before.size() + 1);
    EXPECT_EQ(leftovers(tree.root()), std::vector<std::string>{});
    // Told on this thread alone, measured first, never backwards, and complete at the end.
    EXPECT_EQ(observer.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    ASSERT_FALSE(observer.reports.empty());
    EXPECT_EQ(observer.reports.front().filesTotal, before.size() + 1);
    EXPECT_EQ(observer.reports.front().bytesTotal, 12u * 150 * 100 + 4 + (2u << 20) + std::string("f0/0.txt").size());
    for (std::size_t i = 1; i < observer.reports.size(); ++i) {
        EXPECT_GE(observer.reports[i].bytesDone, observer.reports[i - 1].bytesDone);
        EXPECT_GE(observer.reports[i].filesDone, observer.reports[i - 1].filesDone);
    }
    EXPECT_LE(observer.reports.back().bytesDone, observer.reports.back().bytesTotal);
}

// Cancels as the walk enters the second folder of `many`, when the first one's files are with the
// threads and the other folders not yet reached.
void expectCancelledAmongSmallFiles(const fs::path& sourceFolder, const fs::path& destination,
                                    TransferOperation operation) {
    plantManyFiles(sourceFolder / "many", 6, 150, 100);
    writeFile(sourceFolder / "c.txt", "c");
    const auto before = describe(sourceFolder);
    GCancellable* cancellable = g_cancellable_new();
    ScriptedObserver observer;
    std::optional<fs::path> firstFolder;
    observer.onProgress = [&](const TransferProgress& progress) {
        const fs::path current(progress.currentFile);
        if (current.parent_path().parent_path() != sourceFolder / "many" || g_cancellable_is_cancelled(cancellable))
            return;
        if (!firstFolder) firstFolder = current.parent_path();
        else if (current.parent_path() != *firstFolder) g_cancellable_cancel(cancellable);
    };
    const auto result = runTransfer(requestFor(operation, {sourceFolder / "many", sourceFolder / "c.txt"}, destination),
                                    observer, cancelledBy(cancellable));
    const bool cancelled = g_cancellable_is_cancelled(cancellable);
    g_object_unref(cancellable);

    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(errorsOf(result), "");
    EXPECT_EQ(statesOf(result), (std::vector<SourceState>{SourceState::notDone, SourceState::notDone}));
    EXPECT_EQ(describe(sourceFolder), before);
    EXPECT_TRUE(fs::is_empty(destination));
    EXPECT_EQ(observer.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(TransferManySmallFilesTest, ACancelAmongThemLeavesTheSourcesWholeAndNothingBehind) {
    TempTree tree;
    expectCancelledAmongSmallFiles(tree.source(), tree.destination(), TransferOperation::copy);
}

TEST(TransferManySmallFilesTest, ACancelAmongThemInAMoveAcrossFileSystemsLeavesEverySourceWhole) {
    inTwoFileSystems("32m", "32m", [](const fs::path& first, const fs::path& second) {
        expectCancelledAmongSmallFiles(first, second, TransferOperation::move);
    });
}

// The first full-disk failure on one thread stops the others and the rest of the operation, and
// is told once.
TEST(TransferManySmallFilesTest, AFullDiskAmongThemLosesNothingAndSaysSoOnce) {
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(nameOf(operation));
        inTwoFileSystems("32m", "1m", [&](const fs::path& first, const fs::path& second) {
            plantManyFiles(first / "many", 8, 150, 4096);
            writeFile(first / "c.txt", "c");
            const auto before = describe(first);
            ScriptedObserver observer;
            const auto result =
                runTransfer(requestFor(operation, {first / "many", first / "c.txt"}, second), observer, nullptr);
            EXPECT_FALSE(result.cancelled);
            EXPECT_EQ(statesOf(result), (std::vector<SourceState>{SourceState::notDone, SourceState::notDone}));
            ASSERT_EQ(result.errors.size(), 1u) << errorsOf(result);
            const std::string verb = operation == TransferOperation::copy ? "kopyalanamadı" : "taşınamadı";
            EXPECT_TRUE(
                result.errors[0].message.ends_with("” " + verb + ": hedefte yer kalmadı; kaynak yerinde duruyor."))
                << result.errors[0].message;
            EXPECT_EQ(describe(first), before);
            EXPECT_TRUE(fs::is_empty(second));
        });
    }
}

// ---- Words -----------------------------------------------------------------------------------------

std::vector<ActionError> manyFailures(int count) {
    std::vector<ActionError> failures;
    for (int i = 1; i <= count; ++i) failures.push_back({"“" + std::to_string(i) + "” kopyalanamadı: izin yok.", ""});
    return failures;
}

TEST(TransferTest, TheSummarySaysWhatWasDoneAndWhatWasNot) {
    const auto outcome = [](const char* source, SourceState state) { return SourceOutcome{source, "", state}; };
    struct Case {
        TransferResult result;
        TransferOperation operation;
        std::string text;
    };
    const std::vector<Case> cases{
        {{{outcome("/k/a.txt", SourceState::done)}}, TransferOperation::copy, "“a.txt” kopyalandı."},
        // A lone source that failed is named once, by its failure.
        {{{outcome("/k/d", SourceState::notDone)}, {{"“d” taşınamadı: hedef salt okunur.", "Read-only file system"}}},
         TransferOperation::move,
         "“d” taşınamadı: hedef salt okunur."},
        {{{outcome("/k/a", SourceState::done), outcome("/k/b", SourceState::done),
           outcome("/k/c", SourceState::skipped), outcome("/k/d", SourceState::notDone)},
          {{"“d” taşınamadı: hedefte yer kalmadı; kaynak yerinde duruyor.", "No space left on device"}}},
         TransferOperation::move,
         "2 öğe taşındı, 1 öğe atlandı, 1 öğe taşınmadı. “d” taşınamadı: hedefte yer kalmadı; kaynak yerinde duruyor."},
        {{{outcome("/k/a", SourceState::done), outcome("/k/b", SourceState::notDone),
           outcome("/k/c", SourceState::notDone)},
          {{"“b” taşınamadı: hedefte yer kalmadı; kaynak yerinde duruyor.", "No space left on device"}}},
         TransferOperation::move,
         "1 öğe taşındı, 2 öğe taşınmadı (“c”). “b” taşınamadı: hedefte yer kalmadı; kaynak yerinde duruyor."},
        // The sources that a cancel or a full disk left, each named once, up to five.
        {{{outcome("/k/a", SourceState::partlyDone), outcome("/k/b", SourceState::notDone)}, {}, 3, 0, true},
         TransferOperation::copy,
         "1 öğe kısmen kopyalandı (“a”), 1 öğe kopyalanmadı (“b”). İşlem iptal edildi."},
        {{{outcome("/k/a", SourceState::done), outcome("/k/1", SourceState::notDone),
           outcome("/k/2", SourceState::notDone), outcome("/k/3", SourceState::notDone),
           outcome("/k/4", SourceState::notDone), outcome("/k/5", SourceState::notDone),
           outcome("/k/6", SourceState::notDone), outcome("/k/7", SourceState::notDone)},
          {},
          1,
          0,
          true},
         TransferOperation::move,
         "1 öğe taşındı, 7 öğe taşınmadı (“1”, “2”, “3”, “4”, “5” ve 2 öğe daha). İşlem iptal edildi."},
        // Each file not copied is named, up to five; the rest are counted, and their list is in the log.
        {{{outcome("/k/d", SourceState::partlyDone)}, manyFailures(3)},
         TransferOperation::copy,
         "“d” kısmen kopyalandı. “1” kopyalanamadı: izin yok. “2” kopyalanamadı: izin yok. "
         "“3” kopyalanamadı: izin yok."},
        {{{outcome("/k/d", SourceState::partlyDone)}, manyFailures(7)},
         TransferOperation::copy,
         "“d” kısmen kopyalandı. “1” kopyalanamadı: izin yok. “2” kopyalanamadı: izin yok. "
         "“3” kopyalanamadı: izin yok. “4” kopyalanamadı: izin yok. “5” kopyalanamadı: izin yok. "
         "2 sorun daha var; hepsinin listesi Orv'un kaydında: /k/actions.log."},
    };
    for (const auto& c : cases) EXPECT_EQ(summary(c.result, c.operation, "/k/actions.log"), c.text);
}

// ---- Another user swaps what a name holds -----------------------------------------------------------
//
// A shared folder's owner renames one of its folders away and puts a link to the person's own folder
// (or another folder, or a link instead of a file) in its place, at a chosen point of the work. Nothing
// of "elsewhere", the person's folder the link points to, is ever read, replaced or removed; the
// entry is named as changed, and what the name held before stays where it went.

// Answers every question with "replace" (a merge, for two folders), and calls the test at each point.
class SwappingObserver final : public TransferObserver {
public:
    void progress(const TransferProgress& progress) override {
        if (onProgress) onProgress(progress);
    }
    Conflict resolve(const ConflictQuestion& question) override {
        if (onQuestion) onQuestion(question);
        return {ConflictChoice::replace};
    }
    std::chrono::milliseconds progressInterval() const override { return std::chrono::milliseconds(0); }
    void reachedForTest(TransferStep step, const std::string& path) override {
        if (onStep) onStep(step, path);
    }

    std::function<void(const TransferProgress&)> onProgress;
    std::function<void(const ConflictQuestion&)> onQuestion;
    std::function<void(TransferStep, const std::string&)> onStep;
};

const std::string changedMeanwhile = "işlem sırasında değiştirildi";

// What another user does to the name `at`: its entry renamed to `at` + "-away", and in its place a
// link to `elsewhere` (a folder or a file there) or a new folder.
enum class Swap { folderForLink, fileForLink, folderForFolder };

void swapEntry(Swap swap, const fs::path& at, const fs::path& elsewhere) {
    fs::rename(at, at.string() + "-away");
    switch (swap) {
    case Swap::folderForLink: fs::create_directory_symlink(elsewhere, at); break;
    case Swap::fileForLink: fs::create_symlink(elsewhere / at.filename(), at); break;
    case Swap::folderForFolder:
        makeFolder(at);
        writeFile(at / "f", "another folder's");
        break;
    }
}

// The person's own folder the links point to, with names that a walk through a link would find.
void plantElsewhere(const fs::path& at) {
    makeFolder(at);
    writeFile(at / "f", "private");
    makeFolder(at / "deep");
    writeFile(at / "deep" / "g", "private g");
}

void expectUntouched(const fs::path& elsewhere, const std::map<std::string, std::string>& before,
                     const fs::path& destination) {
    EXPECT_EQ(describe(elsewhere), before) << "elsewhere was reached";
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        EXPECT_FALSE(readBytes(entry.path()).starts_with("private")) << entry.path() << " was read from elsewhere";
    }
}

void expectNamedAsChanged(const TransferResult& result, const std::string& name) {
    const bool named = std::any_of(result.errors.begin(), result.errors.end(), [&](const ActionError& error) {
        return error.message.find(changedMeanwhile) != std::string::npos &&
               error.message.find(shown(name)) != std::string::npos;
    });
    EXPECT_TRUE(named) << "“" << name << "” is not named as changed:\n" << errorsOf(result);
}

// Finding: while the question about sub/f of a merge into another user's folder is open, that user
// swaps sub for a link to the person's folder; "replace" then replaced the person's own f.
TEST(TransferSwapsTest, AReplaceInAMergeNeverReachesThroughAFolderSwappedForALink) {
    TempTree tree;
    const fs::path shared = tree.destination(), elsewhere = tree.root() / "private";
    plantElsewhere(elsewhere);
    makeFolder(tree.source() / "proj");
    makeFolder(tree.source() / "proj" / "sub");
    writeFile(tree.source() / "proj" / "sub" / "f", "new");
    makeFolder(shared / "proj");
    makeFolder(shared / "proj" / "sub");
    writeFile(shared / "proj" / "sub" / "f", "theirs", 0777);
    const auto before = describe(elsewhere);
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(nameOf(operation));
        SwappingObserver observer;
        observer.onQuestion = [&](const ConflictQuestion& question) {
            if (question.target.path == (shared / "proj" / "sub" / "f").string())
                swapEntry(Swap::folderForLink, shared / "proj" / "sub", elsewhere);
        };
        const auto result = runTransfer(requestFor(operation, {tree.source() / "proj"}, shared), observer, nullptr);
        expectUntouched(elsewhere, before, shared);
        EXPECT_EQ(readBytes(shared / "proj" / "sub-away" / "f"), "theirs");
        EXPECT_EQ(readBytes(tree.source() / "proj" / "sub" / "f"), "new") << "the source is kept";
        expectNamedAsChanged(result, "sub");
        fs::remove(shared / "proj" / "sub");
        fs::rename(shared / "proj" / "sub-away", shared / "proj" / "sub");
    }
}

// Finding: while the large file that comes first in another user's folder is moved to another file
// system, that user swaps the folder's sub for a link to the person's folder; the move copied the
// person's files and removed them from their folder.
TEST(TransferSwapsTest, AMoveAcrossFileSystemsNeverWalksIntoAFolderSwappedForALink) {
    inTwoFileSystems("64m", "64m", [](const fs::path& first, const fs::path& second) {
        const fs::path inbox = first / "shared" / "inbox", elsewhere = first / "private";
        makeFolder(first / "shared", 01777);
        makeFolder(inbox);
        writeFile(inbox / "big", largeContent(12));
        makeFolder(inbox / "sub");
        writeFile(inbox / "sub" / "f", "shared f");
        writeFile(inbox / "sub" / "g", "shared g");
        plantElsewhere(elsewhere);
        writeFile(elsewhere / "g", "private g");
        const auto before = describe(elsewhere);
        SwappingObserver observer;
        bool swapped = false;
        observer.onProgress = [&](const TransferProgress& progress) {
            if (!swapped && progress.currentFile == (inbox / "big").string()) {
                swapped = true;
                swapEntry(Swap::folderForLink, inbox / "sub", elsewhere);
            }
        };
        const auto result = runTransfer(requestFor(TransferOperation::move, {inbox}, second), observer, nullptr);
        ASSERT_TRUE(swapped);
        expectUntouched(elsewhere, before, second);
        EXPECT_EQ(readBytes(inbox / "sub-away" / "f"), "shared f");
        EXPECT_EQ(readBytes(inbox / "sub-away" / "g"), "shared g");
        EXPECT_EQ(readBytes(inbox / "big"), largeContent(12)) << "a move that is not whole keeps its source";
        expectNamedAsChanged(result, "sub");
        EXPECT_EQ(errorsOf(result).find("Not a directory"), std::string::npos) << errorsOf(result);
    });
}

// Links inside a moved tree that point out of it, to a folder and to a file: they arrive as links, and
// the move removes the links, never what they point to.
TEST(TransferSwapsTest, AMoveAcrossFileSystemsTakesLinksAsLinksAndLeavesWhatTheyPointTo) {
    inTwoFileSystems("16m", "16m", [](const fs::path& first, const fs::path& second) {
        const fs::path elsewhere = first / "private";
        plantElsewhere(elsewhere);
        makeFolder(first / "tree");
        fs::create_directory_symlink(elsewhere, first / "tree" / "to-folder");
        fs::create_symlink(elsewhere / "f", first / "tree" / "to-file");
        const auto before = describe(elsewhere);
        SwappingObserver observer;
        const auto result =
            runTransfer(requestFor(TransferOperation::move, {first / "tree"}, second), observer, nullptr);
        EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::done}) << errorsOf(result);
        expectUntouched(elsewhere, before, second);
        EXPECT_EQ(fs::read_symlink(second / "tree" / "to-folder"), elsewhere);
        EXPECT_EQ(fs::read_symlink(second / "tree" / "to-file"), elsewhere / "f");
        EXPECT_FALSE(fs::exists(fs::symlink_status(first / "tree")));
    });
}

// Every swap at every point of the work: a copy on one file system, a move to another.
struct SwapCase {
    TransferStep step;
    Swap swap;
};

const char* nameOf(TransferStep step) {
    switch (step) {
    case TransferStep::walk: return "walk";
    case TransferStep::copy: return "copy";
    case TransferStep::question: return "question";
    case TransferStep::removal: return "removal";
    }
    return "?";
}

const char* nameOf(Swap swap) {
    switch (swap) {
    case Swap::folderForLink: return "folder → link to elsewhere";
    case Swap::fileForLink: return "file → link to elsewhere";
    case Swap::folderForFolder: return "folder → another folder";
    }
    return "?";
}

// The source's tree/{a.txt, sub/{f, deep/g}} goes into `to`; at the case's step, the first time the
// engine reaches the swapped entry or one below it, the entry is swapped: sub, or sub/f for a file, at
// the source, or at the target for a question (where the target holds tree/sub/f already).
void expectSwapTold(const SwapCase& c, TransferOperation operation, const fs::path& from, const fs::path& to,
                    const fs::path& elsewhere) {
    SCOPED_TRACE(std::string(nameOf(operation)) + ", at " + nameOf(c.step) + ": " + nameOf(c.swap));
    for (const auto& root : {from, to}) fs::remove_all(root / "tree");
    fs::remove_all(elsewhere);
    plantElsewhere(elsewhere);
    makeFolder(from / "tree");
    writeFile(from / "tree" / "a.txt", "a");
    makeFolder(from / "tree" / "sub");
    writeFile(from / "tree" / "sub" / "f", "source f");
    makeFolder(from / "tree" / "sub" / "deep");
    writeFile(from / "tree" / "sub" / "deep" / "g", "source g");
    const bool atTarget = c.step == TransferStep::question;
    if (atTarget) {
        makeFolder(to / "tree");
        makeFolder(to / "tree" / "sub");
        writeFile(to / "tree" / "sub" / "f", "target f");
    }
    const fs::path side = atTarget ? to : from;
    const std::string at = (c.swap == Swap::fileForLink ? side / "tree" / "sub" / "f" : side / "tree" / "sub").string();
    const std::string heldBefore = readBytes(side / "tree" / "sub" / "f");
    const auto before = describe(elsewhere);
    SwappingObserver observer;
    bool done = false;
    observer.onStep = [&](TransferStep step, const std::string& path) {
        if (done || step != c.step || (path != at && !path.starts_with(at + "/"))) return;
        done = true;
        swapEntry(c.swap, at, elsewhere);
    };
    const auto result = runTransfer(requestFor(operation, {from / "tree"}, to), observer, nullptr);
    ASSERT_TRUE(done) << "the engine never reached the point";
    expectUntouched(elsewhere, before, to);
    expectNamedAsChanged(result, c.swap == Swap::fileForLink ? "f" : "sub");
    const fs::path away =
        c.swap == Swap::fileForLink ? side / "tree" / "sub" / "f-away" : side / "tree" / "sub-away" / "f";
    EXPECT_EQ(readBytes(away), heldBefore) << "what the name held before stays whole";
}

std::vector<SwapCase> swapCases(std::initializer_list<TransferStep> steps) {
    std::vector<SwapCase> cases;
    for (const auto step : steps)
        for (const auto swap : {Swap::folderForLink, Swap::fileForLink, Swap::folderForFolder})
            cases.push_back({step, swap});
    return cases;
}

TEST(TransferSwapsTest, ACopyTellsEverySwapAndReachesNothingElsewhere) {
    TempTree tree;
    for (const auto& c : swapCases({TransferStep::walk, TransferStep::copy, TransferStep::question}))
        expectSwapTold(c, TransferOperation::copy, tree.source(), tree.destination(), tree.root() / "elsewhere");
}

// The source the person picked, swapped once the scan has measured it: a rename on one file system
// and a copy alike look again before they touch it.
TEST(TransferSwapsTest, APickedFolderSwappedAfterTheScanIsNamedAndNeverFollowed) {
    TempTree tree;
    const fs::path picked = tree.source() / "tree", elsewhere = tree.root() / "elsewhere";
    for (const auto operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(nameOf(operation));
        fs::remove_all(tree.source());
        fs::remove_all(elsewhere);
        makeFolder(tree.source());
        plantElsewhere(elsewhere);
        makeFolder(picked);
        writeFile(picked / "f", "source f");
        const auto before = describe(elsewhere);
        SwappingObserver observer;
        observer.onStep = [&](TransferStep step, const std::string& path) {
            if (step == TransferStep::walk && path == picked.string())
                swapEntry(Swap::folderForLink, picked, elsewhere);
        };
        const auto result = runTransfer(requestFor(operation, {picked}, tree.destination()), observer, nullptr);
        expectUntouched(elsewhere, before, tree.destination());
        expectNamedAsChanged(result, "tree");
        EXPECT_EQ(statesOf(result), std::vector<SourceState>{SourceState::notDone});
        EXPECT_TRUE(fs::is_empty(tree.destination()));
        EXPECT_EQ(readBytes(tree.source() / "tree-away" / "f"), "source f");
    }
}

TEST(TransferSwapsTest, AMoveAcrossFileSystemsTellsEverySwapAndRemovesNothingElsewhere) {
    inTwoFileSystems("16m", "16m", [](const fs::path& first, const fs::path& second) {
        makeFolder(first / "shared", 01777);
        for (const auto& c :
             swapCases({TransferStep::walk, TransferStep::copy, TransferStep::question, TransferStep::removal}))
            expectSwapTold(c, TransferOperation::move, first / "shared", second, first / "elsewhere");
    });
}

// The folder swapped once everything in it has gone, just before it goes itself: its contents are told
// as moved, and only the folder as left.
TEST(TransferSwapsTest, AFolderSwappedAfterItsContentsWentIsToldAsLeftWithItsContentsMoved) {
    inTwoFileSystems("16m", "16m", [](const fs::path& first, const fs::path& second) {
        makeFolder(first / "tree");
        makeFolder(first / "tree" / "sub");
        writeFile(first / "tree" / "sub" / "f", "source f");
        plantElsewhere(first / "elsewhere");
        const auto before = describe(first / "elsewhere");
        const fs::path sub = first / "tree" / "sub";
        SwappingObserver observer;
        observer.onStep = [&](TransferStep step, const std::string& path) {
            if (step == TransferStep::removal && path == sub.string())
                swapEntry(Swap::folderForLink, sub, first / "elsewhere");
        };
        const auto result =
            runTransfer(requestFor(TransferOperation::move, {first / "tree"}, second), observer, nullptr);
        expectUntouched(first / "elsewhere", before, second);
        EXPECT_EQ(readBytes(second / "tree" / "sub" / "f"), "source f");
        EXPECT_TRUE(fs::is_empty(first / "tree" / "sub-away"));
        // "tree" is told as well: the swap's "sub-away" is new in it.
        ASSERT_EQ(result.errors.size(), 2u) << errorsOf(result);
        EXPECT_EQ(
            result.errors[0].message,
            "“sub” klasörünün içindekiler taşındı; klasör işlem sırasında değiştirildiği için kaynakta bırakıldı.");
        EXPECT_EQ(result.errors[1].message.rfind("“tree” taşınamadı: taşınırken içine yeni öğeler kondu", 0), 0u);
    });
}

// Where case does not count, the question names the file that is there as it is named there, and
// "keep both" gives the new one the next free name of its own.
TEST(TransferAcrossFileSystemsTest, OntoFatAQuestionNamesTheTakenFileByItsOwnName) {
    fromTmpfsToFat([](const fs::path& first, const fs::path& second) {
        writeFile(first / "Readme.txt", "yeni");
        std::ofstream(second / "README.txt") << "eski";  // FAT keeps no modes to set
        ScriptedObserver observer({{ConflictChoice::keepBoth}});
        const auto result =
            runTransfer(requestFor(TransferOperation::copy, {first / "Readme.txt"}, second), observer, nullptr);
        ASSERT_EQ(observer.questions.size(), 1u);
        EXPECT_EQ(observer.questions[0].target.path, (second / "README.txt").string());
        EXPECT_EQ(readBytes(second / "README.txt"), "eski");
        EXPECT_EQ(readBytes(second / "Readme 2.txt"), "yeni");
        EXPECT_TRUE(result.errors.empty()) << errorsOf(result);
    });
}

// A move onto FAT cancelled inside a folder that is built under its own name (fusefat's, where a
// folder renamed loses what it holds: every folder after the first): what the move put in that folder
// goes, what another program put there stays with the folder, and the source is whole. On the
// kernel's FAT the folder is built under a temporary name, which goes whole.
TEST(TransferAcrossFileSystemsTest, ACancelInAFolderBuiltInPlaceRemovesOnlyWhatTheMovePutThere) {
    fromTmpfsToFat([](const fs::path& first, const fs::path& second) {
        makeFolder(first / "d");
        writeFile(first / "d" / "b.txt", "beta");
        makeFolder(first / "e");
        writeFile(first / "e" / "a.txt", "alpha");
        makeFolder(first / "e" / "inner");
        writeFile(first / "e" / "inner" / "c.txt", "gamma");
        const auto before = describe(first / "e");
        GCancellable* cancellable = g_cancellable_new();
        SwappingObserver observer;
        bool inPlace = false;
        observer.onStep = [&](TransferStep step, const std::string& path) {
            if (step != TransferStep::copy || path != (first / "e" / "inner" / "c.txt").string()) return;
            inPlace = fs::is_directory(second / "e");
            if (inPlace) std::ofstream(second / "e" / "theirs.txt") << "theirs";  // FAT keeps no mode to give it
            g_cancellable_cancel(cancellable);
        };
        const auto result = runTransfer(requestFor(TransferOperation::move, {first / "d", first / "e"}, second),
                                        observer, cancelledBy(cancellable));
        g_object_unref(cancellable);

        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(readBytes(second / "d" / "b.txt"), "beta");
        EXPECT_FALSE(fs::exists(first / "d"));
        EXPECT_EQ(describe(first / "e"), before);
        std::vector<std::string> there;
        if (fs::exists(second / "e"))
            for (const auto& entry : fs::recursive_directory_iterator(second / "e"))
                there.push_back(entry.path().lexically_relative(second / "e"));
        EXPECT_EQ(there, inPlace ? std::vector<std::string>{"theirs.txt"} : std::vector<std::string>{});
        EXPECT_EQ(leftovers(second), std::vector<std::string>{});
    });
}

}  // namespace
}  // namespace orv::app
