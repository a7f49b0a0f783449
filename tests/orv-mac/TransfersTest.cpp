// Copy and move on the Mac without Cocoa: the engine on a queue of its own over temporary folders,
// the windows and the main thread as the test drives them.
#include "apps/orv-mac/Transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "apps/orv-app/transfer/Leftovers.h"
#include "tests/orv-mac/MacFakes.h"

namespace orv::mac_app::test {
namespace {

using app::ConflictChoice;
using app::TransferEnd;
using app::TransferOperation;

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no particular order, so they are sorted to be
    // comparable with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
}

// How a call ended, once it has.
struct Ending {
    std::optional<TransferEnd> end;
    app::TransferActions::Done recorder() {
        // The callback keeps a pointer to this object, so an Ending must stay in place until its
        // transfer has ended or can no longer report.
        return [this](const TransferEnd& ended) { end = ended; };
    }
};

class MacTransfersTest : public testing::Test {
protected:
    MacTransfersTest() {
        fs::create_directories(source);
        fs::create_directories(target);
    }

    bool finish(Ending& ending) {
        // Runs main thread work until the ending is recorded, and gives false if that takes longer
        // than the queue's default wait of 20 seconds.
        return queues.runUntil([&] { return ending.end.has_value(); });
    }

    TemporaryFolder home;
    const fs::path source = home.path() / "Belgeler", target = home.path() / "Yedek";
    // Kept beside the source and target folders, so the journal's own files never show up in their
    // listings.
    const std::string journalFolder = (home.path() / "journal").string();
    FakeQueues queues;
    FakeTransferWindows windows;
    // Declared last so that it is destroyed first: the queues join their threads when they go, and
    // an engine that waits for a cancel ends only because the transfers cancelled it before. It is
    // optional so that a test can swap the engine or destroy it midway.
    std::optional<QueuedTransfers> transfers{std::in_place, windows, queues,
                                             journaledEngine(std::make_shared<app::TemporariesJournal>(journalFolder)),
                                             "/Users/ayse/Library/Logs/Orv/actions.log"};
};

TEST_F(MacTransfersTest, WorkThatEndsWithinASecondShowsNoWindow) {
    write(source / "a.txt", "bir");
    Ending ending;
    transfers->transfer(TransferOperation::move, {(source / "a.txt").string()}, target.string(), ending.recorder());
    ASSERT_TRUE(finish(ending));

    EXPECT_FALSE(ending.end->failure);
    EXPECT_EQ(ending.end->done, std::vector<std::string>{(source / "a.txt").string()});
    EXPECT_EQ(read(target / "a.txt"), "bir");
    EXPECT_FALSE(fs::exists(source / "a.txt"));
    ASSERT_EQ(windows.windows.size(), 1u);
    // The window exists from the start but shows its progress only from a task handed over for
    // later. The test never calls letTimePass(), so that second has not passed, however long the
    // work really took.
    EXPECT_EQ(windows.windows[0]->shown, 0);
    EXPECT_FALSE(windows.windows[0]->open);
    EXPECT_EQ(names(journalFolder), std::vector<std::string>{}) << "the journal keeps nothing of a finished move";
}

TEST_F(MacTransfersTest, TheChooserStartsWhereAskedAndItsCancelIsNoFailure) {
    write(source / "a.txt", "bir");
    Ending cancelled, chosen;
    transfers->chooseAndTransfer(TransferOperation::copy, {(source / "a.txt").string()}, source.string(),
                                 cancelled.recorder());
    transfers->chooseAndTransfer(TransferOperation::copy, {(source / "a.txt").string()}, std::nullopt,
                                 chosen.recorder());
    // Both choosers are open at once, and each answer must reach the ending of its own call.
    ASSERT_EQ(windows.choosing.size(), 2u);
    EXPECT_EQ(windows.choosing[0].startIn, source.string());
    EXPECT_EQ(windows.choosing[1].startIn, std::nullopt);
    EXPECT_EQ(windows.choosing[0].operation, TransferOperation::copy);

    std::move(windows.choosing[0].chosen)(std::nullopt);
    // The ending is there without running the main queue: cancelling the chooser starts no work
    // apart, so there is nothing to wait for.
    ASSERT_TRUE(cancelled.end);
    EXPECT_TRUE(cancelled.end->cancelled);
    EXPECT_FALSE(cancelled.end->failure);
    EXPECT_TRUE(windows.windows.empty());

    std::move(windows.choosing[1].chosen)(target.string());
    ASSERT_TRUE(finish(chosen));
    EXPECT_FALSE(chosen.end->failure);
    EXPECT_EQ(read(target / "a.txt"), "bir");
    EXPECT_EQ(read(source / "a.txt"), "bir");
}

TEST_F(MacTransfersTest, AsksATakenNameOnTheWindowAndAnAnswerForAllAnswersTheRest) {
    write(source / "a.txt", "yeni a");
    write(source / "b.txt", "yeni b");
    write(target / "a.txt", "eski a");
    write(target / "b.txt", "eski b");
    Ending ending;
    transfers->transfer(TransferOperation::copy, {(source / "a.txt").string(), (source / "b.txt").string()},
                        target.string(), ending.recorder());
    ASSERT_EQ(windows.windows.size(), 1u);
    // The list shares ownership of what was seen, so this reference stays good after the window
    // itself has been closed and destroyed.
    WindowSeen& window = *windows.windows[0];
    ASSERT_TRUE(queues.runUntil([&] { return !window.questions.empty(); }));
    EXPECT_EQ(window.questions[0].target.path, (target / "a.txt").string());
    // "yeni a" is 6 bytes, while the file in its way is also 6 bytes long; the path above tells
    // which one is the target.
    EXPECT_EQ(window.questions[0].source.size, 6u);

    // The true applies the answer to later conflicts too, so b.txt becomes "b 2.txt" with no
    // second question and both old files keep their bytes.
    FakeTransferWindows::answer(window, app::Conflict{ConflictChoice::keepBoth, true});
    ASSERT_TRUE(finish(ending));
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_FALSE(ending.end->failure);
    EXPECT_EQ(names(target), (std::vector<std::string>{"a 2.txt", "a.txt", "b 2.txt", "b.txt"}));
    EXPECT_EQ(read(target / "a.txt"), "eski a");
    EXPECT_EQ(read(target / "b 2.txt"), "yeni b");
}

TEST_F(MacTransfersTest, CancelInTheQuestionStopsTheMoveAndLosesNothing) {
    write(source / "a.txt", "yeni a");
    write(source / "c.txt", "c");
    write(target / "a.txt", "eski a");
    Ending ending;
    transfers->transfer(TransferOperation::move, {(source / "a.txt").string(), (source / "c.txt").string()},
                        target.string(), ending.recorder());
    WindowSeen& window = *windows.windows[0];
    ASSERT_TRUE(queues.runUntil([&] { return !window.questions.empty(); }));
    // Looked at while the question is open: the engine is waiting for the answer, so the move
    // cannot finish and clear its record first.
    const auto journaled = names(journalFolder);
    EXPECT_TRUE(std::ranges::any_of(journaled, [](const std::string& name) { return name.ends_with(".move"); }))
        << "the move is on the record while it works, for a kill in the middle";
    // No answer means cancel. The window is told at once, before the engine has stopped.
    FakeTransferWindows::answer(window, std::nullopt);
    EXPECT_TRUE(window.cancelling);
    ASSERT_TRUE(finish(ending));

    EXPECT_TRUE(ending.end->cancelled);
    // Unlike a cancelled chooser, a move stopped midway carries both the cancelled flag and a
    // failure that names what was left.
    ASSERT_TRUE(ending.end->failure) << "what was not moved is told";
    EXPECT_NE(ending.end->failure->message.find("“c.txt”"), std::string::npos) << ending.end->failure->message;
    EXPECT_EQ(names(source), (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(names(target), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(read(target / "a.txt"), "eski a");
    EXPECT_FALSE(window.open);
    EXPECT_EQ(names(journalFolder), std::vector<std::string>{});
}

// A stand-in for the engine that tells where it stands and then works until it is cancelled.
app::TransferResult workUntilCancelled(const app::TransferRequest& request, app::TransferObserver& observer,
                                       const app::Cancelled& cancelled) {
    observer.progress({request.sources[0], 512, 2048, 0, 1});
    while (!cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app::TransferResult result;
    result.cancelled = true;
    result.sources = {{request.sources[0], "", app::SourceState::notDone}};
    return result;
}

TEST_F(MacTransfersTest, LongWorkShowsItsWindowAfterASecondAndItsCancelStopsIt) {
    transfers.emplace(windows, queues, workUntilCancelled, "/Users/ayse/Library/Logs/Orv/actions.log");
    Ending ending;
    transfers->transfer(TransferOperation::copy, {"/Users/ayse/büyük.iso"}, "/Volumes/Yedek", ending.recorder());
    WindowSeen& window = *windows.windows[0];
    EXPECT_EQ(window.destinationFolder, "/Volumes/Yedek");
    // The condition never holds, so this simply runs main thread work for 200 ms; its false result
    // is expected and ignored.
    queues.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(window.shown, 0) << "the progress is taken, and shows nowhere yet";

    queues.letTimePass();
    ASSERT_TRUE(queues.runUntil([&] { return window.shown > 0; }));
    ASSERT_TRUE(window.latest);
    EXPECT_EQ(window.latest->bytesDone, 512u);
    EXPECT_EQ(window.latest->currentFile, "/Users/ayse/büyük.iso");
    queues.letTimePass();
    // The engine reported progress once only, so a second showing must come from the delayed task
    // having scheduled itself again.
    ASSERT_TRUE(queues.runUntil([&] { return window.shown > 1; })) << "the time left is said again";

    window.cancel();
    EXPECT_TRUE(window.cancelling);
    ASSERT_TRUE(finish(ending));
    EXPECT_TRUE(ending.end->cancelled);
    EXPECT_FALSE(window.open);
}

TEST_F(MacTransfersTest, GoneInTheMiddleItCancelsTheWorkAndTellsNothing) {
    transfers.emplace(windows, queues, workUntilCancelled, "/Users/ayse/Library/Logs/Orv/actions.log");
    Ending ending;
    transfers->transfer(TransferOperation::move, {"/Users/ayse/büyük.iso"}, "/Volumes/Yedek", ending.recorder());
    // Destroyed while the engine is still working on its own thread: this closes the window and
    // cancels the work without waiting for an ending.
    transfers.reset();
    EXPECT_FALSE(windows.windows[0]->open);
    // Delayed tasks handed over before the destruction become due now and run below, so they must
    // cope with the transfers being gone.
    queues.letTimePass();
    EXPECT_FALSE(queues.runUntil([&] { return ending.end.has_value(); }, std::chrono::milliseconds(200)));
}

}  // namespace
}  // namespace orv::mac_app::test
