// Without a display, every copy or move action ends with a clear message and does no work: the
// chooser cannot be shown, and a paste's questions could not be asked.
#include "apps/orv-app/windows/WindowTransferActions.h"

#include <gtest/gtest.h>

#include <optional>

namespace orv::app {
namespace {

TEST(WithoutADisplay, everyCallEndsWithAClearMessageAndNoWork) {
    g_unsetenv("DISPLAY");
    g_unsetenv("WAYLAND_DISPLAY");
    bool ran = false;
    WindowTransferActions actions([&](const TransferRequest&, TransferObserver&, GCancellable*) {
        ran = true;
        return TransferResult{};
    });

    std::optional<TransferEnd> chosen, pasted;
    actions.chooseAndTransfer(TransferOperation::copy, {"/k/a.txt"}, std::nullopt,
                              [&](const TransferEnd& end) { chosen = end; });
    actions.transfer(TransferOperation::move, {"/k/a.txt"}, "/h", [&](const TransferEnd& end) { pasted = end; });
    // Never from within the call: the caller goes on first.
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(pasted);
    while (!chosen || !pasted) g_main_context_iteration(nullptr, true);

    EXPECT_FALSE(ran);
    for (const auto& [end, nothing] :
         {std::pair{*chosen, "Hiçbir şey kopyalanmadı."}, std::pair{*pasted, "Hiçbir şey taşınmadı."}}) {
        EXPECT_FALSE(end.cancelled);
        ASSERT_TRUE(end.failure);
        EXPECT_EQ(end.failure->message.rfind("Pencere gösterilemiyor: bir ekran yok", 0), 0u) << end.failure->message;
        EXPECT_NE(end.failure->message.find(nothing), std::string::npos) << end.failure->message;
    }
}

}  // namespace
}  // namespace orv::app
