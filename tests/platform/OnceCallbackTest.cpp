// A callback called exactly once: it moves and never copies, may hold what cannot be copied, and a
// call uses it up.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "platform/OnceCallback.h"

namespace orv {
namespace {

static_assert(!std::is_copy_constructible_v<OnceCallback<void(int)>>);
static_assert(std::is_nothrow_move_constructible_v<OnceCallback<void(int)>>);

TEST(OnceCallbackTest, HoldsWhatCannotBeCopiedAndIsUsedUpByItsCall) {
    std::string told;
    OnceCallback<void(std::string)> tell =
        [&told, owned = std::make_unique<std::string>("kopyalandı: ")](std::string what) { told = *owned + what; };
    OnceCallback<void(std::string)> moved = std::move(tell);
    EXPECT_FALSE(tell);
    ASSERT_TRUE(moved);
    std::move(moved)("a.txt");
    EXPECT_EQ(told, "kopyalandı: a.txt");
    EXPECT_FALSE(moved) << "a second call has nothing to call";

    OnceCallback<OnceCallback<void()>()> job = [&told] { return OnceCallback<void()>([&told] { told = "sonra"; }); };
    std::move(job)()();
    EXPECT_EQ(told, "sonra");
}

}  // namespace
}  // namespace orv
