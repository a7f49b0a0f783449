// What the Finder's answer to Orv's script means for a cut or a paste.
#include "apps/orv-mac/Finder.h"

#include <gtest/gtest.h>

namespace orv::mac_app {
namespace {

TEST(FinderContext, IsTheInsertionLocationThenTheSelectionEachAPathOfThisMac) {
    // The first URL is the insertion location and the rest are the selection. Each URL is decoded
    // exactly once, so "%2525" ends as "%25" and not as "%", while "$(x)" stays literal. The slash
    // that ends a folder's URL is dropped, and the host "localhost" counts as this Mac.
    const auto context = pickedContext(std::vector<std::string>{
        "file:///Users/ay%C5%9Fe/Belgeler/", "file:///Users/ay%C5%9Fe/Belgeler/a.txt",
        "file://localhost/Users/ay%C5%9Fe/Belgeler/Proje%20$(x)%2525/", "file:///Volumes/Yedek/"});
    ASSERT_TRUE(std::holds_alternative<PickedContext>(context));
    EXPECT_EQ(std::get<PickedContext>(context),
              (PickedContext{"/Users/ayşe/Belgeler",
                             {"/Users/ayşe/Belgeler/a.txt", "/Users/ayşe/Belgeler/Proje $(x)%25", "/Volumes/Yedek"}}));
    // No window, no desktop, nothing selected.
    EXPECT_EQ(std::get<PickedContext>(pickedContext(std::vector<std::string>{""})), PickedContext{});
    // A front window that shows no folder of this Mac's.
    EXPECT_EQ(std::get<PickedContext>(pickedContext(std::vector<std::string>{"afp://sunucu/Ortak/"})), PickedContext{});
}

TEST(FinderContext, RefusesASelectionWithAnItemOfNoFileSystemOfThisMac) {
    // Each URL fails differently: another scheme, an encoded NUL, an escape cut short, an escape
    // that is not hex, and a bare path. One such item refuses the whole selection though the item
    // before it is good, whereas a foreign insertion location alone gives just an empty context.
    for (const char* url : {"afp://sunucu/Ortak/", "file:///a%00b", "file:///a%2", "file:///a%zz", "/Users/a"}) {
        const auto context = pickedContext(std::vector<std::string>{"file:///Users/a/", "file:///Users/a/b", url});
        ASSERT_TRUE(std::holds_alternative<app::ActionError>(context)) << url;
        EXPECT_NE(std::get<app::ActionError>(context).message.find(url), std::string::npos);
    }
}

TEST(FinderContext, AFailureIsToldInThePersonsWordsWithAppleScriptsForTheLog) {
    const struct {
        ScriptResult result;
        const char* told;
    } cases[] = {
        {ScriptError{notPermittedError, "Not authorized to send Apple events to Finder."},
         "Sistem Ayarları › Gizlilik ve Güvenlik › Otomasyon"},
        {ScriptError{timedOutError, "Finder got an error: AppleEvent timed out."}, "Finder zamanında yanıt vermedi"},
        {ScriptError{notRunningError, "Finder got an error: Application isn’t running."}, "Finder çalışmıyor"},
        {ScriptError{-10000, "Finder got an error: AppleEvent handler failed."}, "Finder'da seçilenler okunamadı"},
        {std::vector<std::string>{}, "Finder'da seçilenler okunamadı"},
    };
    // An empty list counts as a failure because even a Finder with nothing to show answers with
    // one entry, the empty string. Error -10000 has no words of its own and shares the general
    // message with it.
    for (const auto& c : cases) {
        const auto context = pickedContext(c.result);
        ASSERT_TRUE(std::holds_alternative<app::ActionError>(context)) << c.told;
        const auto& failure = std::get<app::ActionError>(context);
        EXPECT_NE(failure.message.find(c.told), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find("hiçbir şey yapılmadı"), std::string::npos) << failure.message;
        // The empty list carries no script error, so there is no detail to compare in that case.
        if (const auto* error = std::get_if<ScriptError>(&c.result)) {
            EXPECT_EQ(failure.detail, "AppleScript error " + std::to_string(error->number) + ": " + error->message);
        }
    }
}

}  // namespace
}  // namespace orv::mac_app
