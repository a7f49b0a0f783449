// Delivery of actions to the main application on the fake platform, whose main queue runs on a
// virtual clock: when the post is made, what it carries, and when the main application is launched.
#include "link/ActionDelivery.h"

#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fake/FakePlatform.h"

namespace orv::fake {

void PrintTo(const NotificationPosted& post, std::ostream* os) {
    *os << post.name << " " << post.object << " at " << post.at.time_since_epoch().count() << "ns";
}
void PrintTo(const LaunchRequested& launch, std::ostream* os) {
    *os << "launch " << launch.url.locationText() << (launch.activates ? " activating" : " in the background");
}

}  // namespace orv::fake

namespace orv {
namespace {

using namespace std::chrono_literals;
using fake::LaunchRequested;
using fake::NotificationPosted;
using testing::ElementsAre;

constexpr MonotonicClock::duration oneTick{1};

// The action notification made at `at`, its object the JSON text `json` whole (compared as JSON:
// key order and escapes are the writer's).
MATCHER_P2(IsActionPost, json, at, "the action notification carrying " + std::string(json)) {
    return arg.name == "app.orv.mac.action" && arg.at == at && nlohmann::json::accept(arg.object) &&
           nlohmann::json::parse(arg.object) == nlohmann::json::parse(json);
}

class ActionDeliveryTest : public testing::Test {
protected:
    fake::FakePlatform fake;
    Platform platform = fake.platform();
    const OrvAction terminal{.kind = OrvAction::Kind::terminal, .path = "/Users/user/Projects"};
    static constexpr const char* terminalJson = R"({"kind":"terminal","path":"/Users/user/Projects"})";
    const OrvAction cut{.kind = OrvAction::Kind::cut};
    static constexpr const char* cutJson = R"({"kind":"cut"})";
    const LaunchRequested launchInBackground{FileURL::fileURLWithPath("/Applications/Orv.app", true), false};
};

TEST_F(ActionDeliveryTest, RunningApplicationGetsOnePostBeforeSendReturnsAndNoLaunch) {
    fake.setMainAppRunning(true);
    fake.mainQueue().advanceBy(3s);
    const auto sentAt = fake.mainQueue().now();

    sendAction(platform, terminal);

    EXPECT_THAT(fake.posted(), ElementsAre(IsActionPost(terminalJson, sentAt)));
    EXPECT_EQ(fake.effects().size(), 1U) << "no launch";
    EXPECT_EQ(fake.runningChecks(), 1U);
    EXPECT_EQ(fake.mainQueue().pendingTaskCount(), 0U);
}

// The completion may come on the sending thread or another, with or without an error; the post
// is made one second after it either way.
struct Completion {
    const char* name;
    std::function<void(fake::FakePlatform&, std::size_t)> complete;
};

const Completion completions[] = {
    {"succeeded", [](fake::FakePlatform& f, std::size_t i) { f.completeLaunch(i); }},
    {"failed", [](fake::FakePlatform& f,
                  std::size_t i) { f.completeLaunch(i, make_error_code(std::errc::no_such_file_or_directory)); }},
    {"succeeded on another thread", [](fake::FakePlatform& f, std::size_t i) { f.completeLaunchOnAnotherThread(i); }},
    {"failed on another thread",
     [](fake::FakePlatform& f, std::size_t i) {
         f.completeLaunchOnAnotherThread(i, make_error_code(std::errc::operation_not_permitted));
     }},
};

TEST_F(ActionDeliveryTest, ApplicationNotRunningIsLaunchedInTheBackgroundAndPostedASecondAfterCompletion) {
    for (const auto& completion : completions) {
        SCOPED_TRACE(completion.name);
        fake::FakePlatform f;
        {
            // The caller's record is gone long before the post.
            const OrvAction borrowed = terminal;
            sendAction(f.platform(), borrowed);
        }
        EXPECT_EQ(f.launches(), std::vector{launchInBackground});
        EXPECT_EQ(f.runningChecks(), 1U);

        // However late the completion comes, nothing is posted before it.
        f.mainQueue().advanceBy(30s);
        EXPECT_TRUE(f.posted().empty());
        const auto completedAt = f.mainQueue().now();
        completion.complete(f, 0);
        EXPECT_TRUE(f.posted().empty());

        f.mainQueue().advanceBy(launchPostDelay - oneTick);
        EXPECT_TRUE(f.posted().empty()) << "not a tick early";
        f.mainQueue().advanceBy(oneTick);
        EXPECT_THAT(f.posted(), ElementsAre(IsActionPost(terminalJson, completedAt + 1s)));

        f.mainQueue().advanceBy(1h);
        EXPECT_EQ(f.posted().size(), 1U);
        EXPECT_EQ(f.launches().size(), 1U);
    }
}

// Each post waits a second after its own completion, and none goes before one sent earlier: the
// second action, whose launch completes first, follows the first one out.
TEST_F(ActionDeliveryTest, TwoSendsMakeTwoLaunchesAndTwoPostsInTheOrderSentEachASecondOrMoreAfterItsCompletion) {
    sendAction(platform, terminal);
    sendAction(platform, cut);
    EXPECT_EQ(fake.launches(), (std::vector{launchInBackground, launchInBackground}));

    const auto start = fake.mainQueue().now();
    fake.completeLaunch(1);
    fake.mainQueue().advanceBy(500ms);
    fake.completeLaunchOnAnotherThread(0);
    fake.mainQueue().advanceBy(1s - oneTick);
    EXPECT_TRUE(fake.posted().empty()) << "the cut waits for the terminal sent before it";
    fake.mainQueue().advanceBy(oneTick);

    EXPECT_THAT(fake.posted(),
                ElementsAre(IsActionPost(terminalJson, start + 1500ms), IsActionPost(cutJson, start + 1500ms)));
    EXPECT_EQ(fake.runningChecks(), 2U);
}

// "Kes", then a quick "Yapıştır" once the main application runs: the paste finds the cut still
// waiting for its launch and goes out right after it, never before; later sends post at once again.
TEST_F(ActionDeliveryTest, ASendThatFindsAnEarlierOneWaitingForItsLaunchIsPostedRightAfterIt) {
    const OrvAction paste{.kind = OrvAction::Kind::paste};
    sendAction(platform, cut);
    fake.completeLaunch(0);
    fake.mainQueue().advanceBy(400ms);
    fake.setMainAppRunning(true);
    sendAction(platform, paste);
    EXPECT_TRUE(fake.posted().empty());

    fake.mainQueue().advanceBy(600ms);
    const auto due = fake.mainQueue().now();
    EXPECT_THAT(fake.posted(), ElementsAre(IsActionPost(cutJson, due), IsActionPost(R"({"kind":"paste"})", due)));

    sendAction(platform, terminal);
    EXPECT_EQ(fake.posted().size(), 3U) << "posted at once once nothing waits";
    EXPECT_EQ(fake.launches().size(), 1U);
}

// The sender hears each post's serial when that post is made, not before: a second after the launch,
// or at once, and in the order of the posts.
TEST_F(ActionDeliveryTest, EachSenderHearsTheSerialOfItsOwnPostWhenItIsMade) {
    std::vector<std::pair<const char*, std::uint32_t>> heard;
    auto hear = [&heard](const char* which) {
        return [&heard, which](std::uint32_t serial) { heard.emplace_back(which, serial); };
    };
    sendAction(platform, cut, hear("cut"));
    fake.completeLaunch(0);
    fake.setMainAppRunning(true);
    sendAction(platform, terminal, hear("terminal"));
    fake.mainQueue().advanceBy(1s - oneTick);
    EXPECT_TRUE(heard.empty()) << "no serial before the post";

    fake.mainQueue().advanceBy(oneTick);
    sendAction(platform, {.kind = OrvAction::Kind::paste}, hear("paste"));
    const auto posted = fake.posted();
    ASSERT_EQ(posted.size(), 3U);
    EXPECT_EQ(heard, (std::vector<std::pair<const char*, std::uint32_t>>{
                         {"cut", posted[0].serial}, {"terminal", posted[1].serial}, {"paste", posted[2].serial}}));
}

TEST_F(ActionDeliveryTest, BundleOutsideAnApplicationStillLaunchesThreeLevelsUpAndPosts) {
    const std::pair<const char*, const char*> bundles[] = {
        {"/Users/user/Build/Products/Debug/OrvFinderExtension.appex", "/Users/user/Build"},
        {"/Library/OrvFinderExtension.appex", "/"},
        {"/OrvFinderExtension.appex", "/"},
    };
    for (const auto& [bundle, folder] : bundles) {
        SCOPED_TRACE(bundle);
        fake::FakePlatform f;
        f.setMainBundle(bundle);
        sendAction(f.platform(), cut);
        EXPECT_EQ(f.launches(), std::vector{(LaunchRequested{FileURL::fileURLWithPath(folder, true), false})});

        f.completeLaunch(0, make_error_code(std::errc::no_such_file_or_directory));
        f.mainQueue().advanceBy(launchPostDelay);
        EXPECT_THAT(f.posted(), ElementsAre(IsActionPost(cutJson, MonotonicClock::time_point{} + 1s)));
    }
}

TEST_F(ActionDeliveryTest, WhenWritingFailsNothingIsCheckedLaunchedOrPosted) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "not running");
        fake::FakePlatform f;
        f.setMainAppRunning(running);
        sendAction(f.platform(), {.kind = OrvAction::Kind::terminal, .path = "/Users/\xff"});
        f.mainQueue().advanceBy(1h);
        EXPECT_EQ(f.runningChecks(), 0U);
        EXPECT_TRUE(f.effects().empty());
        EXPECT_EQ(f.mainQueue().pendingTaskCount(), 0U);
    }
}

}  // namespace
}  // namespace orv
