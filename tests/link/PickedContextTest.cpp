// What a host keeps for the main application's questions about its cuts and pastes: each post's
// context under its serial, given once, for a bounded number of posts.
#include "link/PickedContext.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

FileURL folder(const std::string& path) { return FileURL::fileURLWithPath(path, true); }

TEST(PickedContexts, GivesEachPostsContextOnceAndKeepsOnlyTheLatestPosts) {
    PickedContexts contexts;
    contexts.keep(7, folder("/home/ayse/Belgeler"), {FileURL::fileURLWithPath("/home/ayse/Belgeler/a.txt", false)});
    contexts.keep(9, std::nullopt, {});
    EXPECT_EQ(contexts.take(8), std::nullopt) << "a serial nothing was posted under";
    EXPECT_EQ(contexts.take(9), (PickedContext{std::nullopt, {}}));
    EXPECT_EQ(contexts.take(7), (PickedContext{"/home/ayse/Belgeler", {"/home/ayse/Belgeler/a.txt"}}));
    EXPECT_EQ(contexts.take(7), std::nullopt) << "asked for already";

    for (std::uint32_t serial = 1; serial <= PickedContexts::capacity + 1; ++serial)
        contexts.keep(serial, folder("/p" + std::to_string(serial)), {});
    EXPECT_EQ(contexts.take(1), std::nullopt) << "the oldest gives way";
    EXPECT_EQ(contexts.take(2), (PickedContext{"/p2", {}}));
    contexts.keep(3, folder("/again"), {});
    EXPECT_EQ(contexts.take(3), (PickedContext{"/again", {}})) << "a serial used again holds the latest post";
    EXPECT_EQ(contexts.take(3), std::nullopt);
}

}  // namespace
}  // namespace orv
