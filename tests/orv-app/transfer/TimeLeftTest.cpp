// The time left of a copy: estimated from the rate of the last few seconds, and said in Turkish.
#include "apps/orv-app/transfer/TimeLeft.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orv::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint64_t MB = 1000 * 1000;

struct Sample {
    int atMs;
    std::uint64_t bytesDone;
};

struct EstimateCase {
    const char* name;
    std::vector<Sample> samples;
    std::uint64_t total;
    std::optional<seconds> expected;
};

void PrintTo(const EstimateCase& tested, std::ostream* out) { *out << tested.name; }

class TimeLeftEstimateTest : public testing::TestWithParam<EstimateCase> {};

TEST_P(TimeLeftEstimateTest, estimatesFromTheLatestRate) {
    const auto start = TimeLeftEstimate::Clock::time_point{} + seconds(100);
    TimeLeftEstimate estimate;
    for (const auto& sample : GetParam().samples)
        estimate.add(start + milliseconds(sample.atMs), sample.bytesDone, GetParam().total);
    EXPECT_EQ(estimate.timeLeft(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLeftEstimateTest,
    testing::Values(EstimateCase{"noSample", {}, 100 * MB, std::nullopt},
                    EstimateCase{"lessThanASecondMeasured", {{0, 0}, {900, 9 * MB}}, 100 * MB, std::nullopt},
                    // 10 MB/s, 80 MB left.
                    EstimateCase{"steadyRate", {{0, 0}, {1000, 10 * MB}, {2000, 20 * MB}}, 100 * MB, seconds(8)},
                    // A part of a second left counts as a whole one: the work never runs past "0".
                    EstimateCase{"roundsUp", {{0, 0}, {1000, 10 * MB}}, 10 * MB + 1, seconds(1)},
                    // Nothing moved over the whole window: no rate to go by.
                    EstimateCase{
                        "standingStill", {{0, 50 * MB}, {3000, 50 * MB}, {6000, 50 * MB}}, 100 * MB, std::nullopt},
                    // Slow at first (1 MB/s for 10 s), then fast (10 MB/s for 10 s): only the last seconds count.
                    EstimateCase{"followsTheLatestSeconds",
                                 {{0, 0}, {5000, 5 * MB}, {10000, 10 * MB}, {15000, 60 * MB}, {20000, 110 * MB}},
                                 210 * MB,
                                 seconds(10)},
                    EstimateCase{"doneBeyondTheScan", {{0, 0}, {1000, 12 * MB}}, 10 * MB, seconds(0)}),
    [](const testing::TestParamInfo<EstimateCase>& tested) { return tested.param.name; });

TEST(TimeLeftEstimate, forgetsTheRateWhenTheWorkStoodStill) {
    const auto start = TimeLeftEstimate::Clock::time_point{} + seconds(100);
    TimeLeftEstimate estimate;
    estimate.add(start, 0, 100 * MB);
    estimate.add(start + seconds(2), 20 * MB, 100 * MB);
    ASSERT_EQ(estimate.timeLeft(), seconds(8));
    // A question was open for a minute; the rate across it would say 0.3 MB/s.
    estimate.restart();
    estimate.add(start + seconds(62), 20 * MB, 100 * MB);
    EXPECT_EQ(estimate.timeLeft(), std::nullopt);
    estimate.add(start + seconds(64), 60 * MB, 100 * MB);
    EXPECT_EQ(estimate.timeLeft(), seconds(2));
}

TEST(TimeLeftText, saysTheTimeInSteadySteps) {
    const std::vector<std::pair<std::optional<seconds>, const char*>> cases = {
        {std::nullopt, "Kalan süre hesaplanıyor…"},
        {seconds(0), "Birkaç saniye kaldı"},
        {seconds(5), "Birkaç saniye kaldı"},
        {seconds(6), "Yaklaşık 10 saniye kaldı"},
        {seconds(41), "Yaklaşık 45 saniye kaldı"},
        {seconds(56), "Yaklaşık 1 dakika kaldı"},  // not "60 saniye"
        {seconds(61), "Yaklaşık 2 dakika kaldı"},
        {seconds(3600), "Yaklaşık 1 saat kaldı"},
        {seconds(3601), "Yaklaşık 1 saat 1 dakika kaldı"},
        {seconds(2 * 3600 + 15 * 60), "Yaklaşık 2 saat 15 dakika kaldı"},
    };
    for (const auto& [left, text] : cases) EXPECT_EQ(timeLeftText(left), text) << (left ? left->count() : -1);
}

}  // namespace
}  // namespace orv::app
