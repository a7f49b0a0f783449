// How a copy or move's end is told: nothing when everything asked for was done, otherwise the
// engine's summary (naming the first failure's file) and the system.s words for the log.
#include "apps/orv-app/shell/TransferActions.h"

#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/Messages.h"
#include "tests/orv-app/shell/ShellFakes.h"

#include <gtest/gtest.h>

namespace orv::app {
namespace {

SourceOutcome outcome(const char* source, SourceState state) { return {source, "", state}; }

TEST(TransferEnd, nothingToTellWhenEverySourceIsDoneOrLeftOutByThePerson) {
    TransferResult result;
    result.sources = {outcome("/k/a.txt", SourceState::done), outcome("/k/b.txt", SourceState::skipped),
                      // a folder in which the person skipped names
                      outcome("/k/Proje", SourceState::partlyDone)};
    const TransferEnd end = transferEnd(result, TransferOperation::copy, "/k/actions.log");
    EXPECT_FALSE(end.cancelled);
    EXPECT_FALSE(end.failure);
}

// What a target could not keep is told once, as a notice: everything arrived, and it says so.
TEST(TransferEnd, whatTheTargetCouldNotKeepIsANoticeNotAFailure) {
    TransferResult result;
    result.sources = {outcome("/k/a.txt", SourceState::done)};
    result.unkept = {files::MetadataPiece::permissions, files::MetadataPiece::owner};
    const TransferEnd end = transferEnd(result, TransferOperation::move, "/k/actions.log");
    ASSERT_TRUE(end.failure);
    EXPECT_TRUE(end.failure->notice);
    EXPECT_EQ(end.failure->message, "“a.txt” taşındı. İzinler ve sahipler hedefteki dosya sisteminde korunamadı.");
    EXPECT_EQ(end.done, std::vector<std::string>{"/k/a.txt"});
    // With a failure, it is a line of the failure's summary.
    result.sources.push_back(outcome("/k/b.txt", SourceState::notDone));
    result.errors = {{"“b.txt” taşınamadı: izin yok.", "Permission denied"}};
    const TransferEnd failed = transferEnd(result, TransferOperation::move, "/k/actions.log");
    ASSERT_TRUE(failed.failure);
    EXPECT_FALSE(failed.failure->notice);
    EXPECT_EQ(failed.failure->message,
              "1 öğe taşındı, 1 öğe taşınmadı. “b.txt” taşınamadı: izin yok. İzinler ve sahipler hedefteki dosya "
              "sisteminde korunamadı.");
}

TEST(TransferEnd, aFailureIsToldWithItsFileAndGioWords) {
    TransferResult result;
    result.sources = {outcome("/k/a.txt", SourceState::done), outcome("/k/b.txt", SourceState::notDone),
                      outcome("/k/c.txt", SourceState::notDone)};
    result.errors = {
        {"“b.txt” kopyalanamadı: izin yok.", "Error opening file /k/b.txt: Permission denied"},
        {"“c.txt” kopyalanamadı: bir klasör kendi içine kopyalanamaz.", ""},
        {"“c.txt” kopyalanamadı: hedefte yer kalmadı; kaynak yerinde duruyor.", "No space left on device"}};
    const TransferEnd end = transferEnd(result, TransferOperation::copy, "/k/actions.log");
    EXPECT_FALSE(end.cancelled);
    ASSERT_TRUE(end.failure);
    EXPECT_EQ(end.failure->message, summary(result, TransferOperation::copy, "/k/actions.log"));
    EXPECT_NE(end.failure->message.find("“b.txt” kopyalanamadı: izin yok."), std::string::npos) << end.failure->message;
    // The log gets each failure, with the system's words where there are some (Orv's own refusals
    // have none).
    EXPECT_EQ(end.failure->detail,
              "“b.txt” kopyalanamadı: izin yok. (Error opening file /k/b.txt: Permission denied)\n"
              "“c.txt” kopyalanamadı: bir klasör kendi içine kopyalanamaz.\n"
              "“c.txt” kopyalanamadı: hedefte yer kalmadı; kaynak yerinde duruyor. (No space left on device)");
}

TEST(TransferEnd, aCancelInTheMiddleSaysWhatWasDoneBeforeIt) {
    TransferResult result;
    result.cancelled = true;
    result.sources = {outcome("/k/a.txt", SourceState::done), outcome("/k/Proje", SourceState::partlyDone)};
    const TransferEnd end = transferEnd(result, TransferOperation::move, "/k/actions.log");
    EXPECT_TRUE(end.cancelled);
    ASSERT_TRUE(end.failure);
    EXPECT_EQ(end.failure->message, "1 öğe taşındı, 1 öğe kısmen taşındı (“Proje”). İşlem iptal edildi.");
    EXPECT_EQ(end.failure->detail, "");
    EXPECT_EQ(end.done, std::vector<std::string>{"/k/a.txt"}) << "the folder left in part is not done";
}

TEST(TransferEnd, aCancelAfterTheLastFileHasNothingToTell) {
    TransferResult result;
    result.cancelled = true;
    result.sources = {outcome("/k/a.txt", SourceState::done)};
    const TransferEnd end = transferEnd(result, TransferOperation::copy, "/k/actions.log");
    EXPECT_TRUE(end.cancelled);
    EXPECT_FALSE(end.failure);
}

// A move an earlier Orv did not see to its end is told as a failed move: what stays at each source, by
// name, a folder with what it still holds, and past five, how many more.
TEST(InterruptedMove, IsToldWithWhatStaysAtItsSources) {
    InterruptedMove move{"/k/Yedek", {}, {{"/k/Proje", 12}, {"/k/a.txt", 1}}};
    for (const char* name : {"b", "c", "d", "e", "f"}) move.remaining.push_back({std::string("/k/") + name, 1});
    test::NotingTeller teller;
    tellInterruptedMove(teller, move);
    ASSERT_EQ(teller.told.size(), 1u);
    EXPECT_EQ(teller.told[0].first, OrvAction::Kind::moveTo);
    EXPECT_EQ(
        teller.told[0].second.message,
        "“Yedek” klasörüne taşıma yarıda kaldı: Orv taşırken kapandı. Kaynakta kalanlar: “Proje” (içindekilerle "
        "12 öğe), “a.txt”, “b”, “c”, “d” ve 2 öğe daha. Hedefe varan kopyalar eksiksiz; kalanlar yerinde duruyor.");
    EXPECT_NE(teller.told[0].second.detail.find("/k/f (1 items)"), std::string::npos) << "the log has them all";
}

}  // namespace
}  // namespace orv::app
