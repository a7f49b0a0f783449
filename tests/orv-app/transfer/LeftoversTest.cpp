// The journal's move records: a move's record is on the disk while it runs and gone when it is over;
// an Orv that starts reads each record that no Orv holds, tells what of its sources is still there
// (counting what a folder still holds, through no link), and removes the record.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/glib/TransferGLib.h"
#include "tests/orv-app/files/FilesTestSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

using files::test::entries;
using files::test::readBytes;

TEST(MoveRecordTest, AMoveIsOnTheDiskWhileItRunsAndGoneOnceItIsOver) {
    test::TemporaryFolder folder;
    const fs::path journal = folder.path() / "journal";
    TemporariesJournal working(journal.string());
    const std::string source = folder.addFile("Belgeler/a.txt").string();
    {
        const TemporariesJournal::Move move(&working, {source}, (folder.path() / "Masaüstü").string());
        const auto files = entries(journal);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].ends_with(".move")) << files[0];
        EXPECT_EQ(readBytes(journal / files[0]), (folder.path() / "Masaüstü").string() + '\0' + source + '\0');
        // Held by the Orv that moves: another start leaves it alone and says nothing of it.
        EXPECT_TRUE(TemporariesJournal(journal.string()).removeAbandoned().empty());
        EXPECT_EQ(entries(journal).size(), 1u);
    }
    EXPECT_TRUE(entries(journal).empty());
}

// Records as a killed Orv leaves them: whole, unlocked.
TEST(MoveRecordTest, TheNextStartTellsWhatIsStillAtTheSourcesOfARecordNobodyHolds) {
    test::TemporaryFolder folder;
    const fs::path journal = folder.path() / "journal";
    const fs::path sources = folder.path() / "Belgeler";
    const std::string target = folder.addFolder("Masaüstü").string();
    folder.addFile("Belgeler/kalan.txt");
    folder.addFile("Belgeler/Proje/a.txt");
    folder.addFile("Belgeler/Proje/alt/b.txt");
    // A link in a remaining folder is one item; what it points to is not counted.
    fs::create_directory_symlink(folder.path(), sources / "Proje" / "bağ");
    folder.addFolder("Belgeler/Boş");
    fs::create_directories(journal);
    const auto record = [&](const std::string& name, const std::vector<std::string>& paths) {
        std::ofstream out(journal / name, std::ios::binary);
        out << target << '\0';
        for (const auto& path : paths) out << (sources / path).string() << '\0';
    };
    record("1-1.move", {"taşındı.txt", "kalan.txt", "Proje", "Boş"});
    record("1-2.move", {"taşındı.txt"});  // everything arrived: nothing to tell

    const auto interrupted = TemporariesJournal(journal.string()).removeAbandoned();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].destinationFolder, target);
    EXPECT_EQ(interrupted[0].sources.size(), 4u);
    ASSERT_EQ(interrupted[0].remaining.size(), 3u);
    const std::pair<std::string, std::uint64_t> expected[] = {{"kalan.txt", 1}, {"Proje", 5}, {"Boş", 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(interrupted[0].remaining[i].source, (sources / expected[i].first).string());
        EXPECT_EQ(interrupted[0].remaining[i].items, expected[i].second) << expected[i].first;
    }
    EXPECT_TRUE(entries(journal).empty()) << "each record is read once";
    EXPECT_TRUE(fs::exists(sources / "kalan.txt")) << "nothing at the sources is touched";
}

// At a start, away from the main thread: what it finds comes on the main loop, and nothing comes after
// a cancel (whoever asked may be gone).
TEST(MoveRecordTest, AStartReadsTheRecordsOnAThreadAndTellsThemOnTheMainLoopUnlessCancelled) {
    test::TemporaryFolder folder;
    const fs::path journal = folder.path() / "journal";
    const std::string source = folder.addFile("Belgeler/kalan.txt").string();
    fs::create_directories(journal);
    std::ofstream(journal / "1-1.move", std::ios::binary) << folder.path().string() << '\0' << source << '\0';

    GCancellable* cancelled = g_cancellable_new();
    bool toldAfterTheCancel = false;
    removeAbandonedMeanwhile(std::make_shared<TemporariesJournal>(journal.string()), cancelled,
                             [&](std::vector<InterruptedMove>) { toldAfterTheCancel = true; });
    g_cancellable_cancel(cancelled);

    std::optional<std::vector<InterruptedMove>> found;
    std::thread::id foundOn;
    removeAbandonedMeanwhile(std::make_shared<TemporariesJournal>(journal.string()), nullptr,
                             [&](std::vector<InterruptedMove> moves) {
                                 found = std::move(moves);
                                 foundOn = std::this_thread::get_id();
                             });
    EXPECT_FALSE(found) << "it does not wait for the disk";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!found && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(foundOn, std::this_thread::get_id());
    // The first start took the record, or the second did: it is told once at most.
    EXPECT_LE(found->size(), 1u);
    for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, false);
    EXPECT_FALSE(toldAfterTheCancel);
    EXPECT_TRUE(entries(journal).empty());
    g_object_unref(cancelled);
}

}  // namespace
}  // namespace orv::app
