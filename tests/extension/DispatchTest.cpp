// Carrying out a chosen item: which tag, with which targeted folder and selection, has which effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "extension/FinderSync.h"
#include "link/ActionDelivery.h"
#include "platform/fake/FakePlatform.h"

namespace orv {
namespace {

using fake::FakePlatform;

// One row of the table: what the fake is given before handle runs, and what handle must have done
// when it returns. The test looks at action first and at pasteboard only when action is absent, so
// a row fills in one of them at most. A row with neither claims that nothing at all happened.
struct DispatchCase {
    const char* name;
    // The tag alone chooses the command. The title reaches the result only under tag 1000, where
    // it becomes the template's name; "Kes" or "Word belgesi" in the other rows leaves no trace in
    // the JSON.
    CommandTag tag;
    std::string title;
    std::optional<std::string> targeted;
    std::vector<std::string> selected;
    // These must be listed in selected as well. A path that is only in selected counts as a plain
    // file, as "/Users/user/Desktop/notes" does in terminalFileFallsBack.
    std::vector<std::string> folders;  // selected paths the platform reports as folders
    // The one action posted (JSON), or the pasteboard text, or neither.
    std::optional<std::string> action;
    // The exact text, with one path per line and no newline after the last. Rows that stop before
    // this field leave it nullopt.
    std::optional<std::string> pasteboard;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DispatchCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const DispatchCase& test, std::ostream* out) { *out << test.name; }

// The table below copies this string while it is itself being initialised, and objects in one
// source file are initialised from top to bottom, so this has to stay above it.
const std::string desktop = "/Users/user/Desktop";

// The rows pin these rules. A terminal opens in the selection only if that is exactly one folder
// without a dotted ending; otherwise it opens in the targeted folder, and with none it does
// nothing. Moving and copying need a selection but can do without a target; new files and
// templates need the target and ignore the selection. From tag 100 on, the file kind is the tag
// less 100, so 109 gives 9 and 1001 gives 901, with 1000 alone set aside for templates. Tags 0, 7,
// 99 and the negative ones do nothing.
const DispatchCase dispatchCases[] = {
    {"cutAlone", 1, "Kes", std::nullopt, {}, {}, R"({"kind":"cut"})"},
    {"cutIgnoresContext", 1, "Kes", desktop, {"/Users/user/Desktop/a.txt"}, {}, R"({"kind":"cut"})"},
    {"pasteAlone", 2, "Yapıştır", std::nullopt, {}, {}, R"({"kind":"paste"})"},
    {"pasteIgnoresContext", 2, "Yapıştır", desktop, {"/Users/user/Desktop/a.txt"}, {}, R"({"kind":"paste"})"},

    {"copyPathsInSelectionOrder",
     3,
     "",
     desktop,
     {"/b/2.txt", "/a/1.txt", "/c dir/3"},
     {},
     std::nullopt,
     "/b/2.txt\n/a/1.txt\n/c dir/3"},
    {"copyTargetedWithoutSelection", 3, "", desktop, {}, {}, std::nullopt, desktop},
    {"copyNothing", 3, "", std::nullopt, {}, {}, std::nullopt, std::nullopt},

    {"terminalInSelectedFolder",
     4,
     "",
     desktop,
     {"/Users/user/Projects"},
     {"/Users/user/Projects"},
     R"({"kind":"terminal","path":"/Users/user/Projects"})"},
    {"terminalInSelectedFolderWithoutTarget",
     4,
     "",
     std::nullopt,
     {"/srv/Projects"},
     {"/srv/Projects"},
     R"({"kind":"terminal","path":"/srv/Projects"})"},
    {"terminalPackageFallsBack",
     4,
     "",
     desktop,
     {"/Applications/Safari.app"},
     {"/Applications/Safari.app"},
     R"({"kind":"terminal","path":"/Users/user/Desktop"})"},
    {"terminalDottedFolderFallsBack",
     4,
     "",
     desktop,
     {"/Users/user/site.old"},
     {"/Users/user/site.old"},
     R"({"kind":"terminal","path":"/Users/user/Desktop"})"},
    {"terminalFileFallsBack",
     4,
     "",
     desktop,
     {"/Users/user/Desktop/notes"},
     {},
     R"({"kind":"terminal","path":"/Users/user/Desktop"})"},
    {"terminalTwoFoldersFallBack",
     4,
     "",
     desktop,
     {"/Users/user/A", "/Users/user/B"},
     {"/Users/user/A", "/Users/user/B"},
     R"({"kind":"terminal","path":"/Users/user/Desktop"})"},
    {"terminalNowhere", 4, "", std::nullopt, {"/Users/user/Desktop/notes"}, {}, std::nullopt},
    {"terminalNothingAtAll", 4, "", std::nullopt, {}, {}, std::nullopt},

    {"moveWithTarget",
     5,
     "",
     "/Users/user/Downloads",
     {"/Users/user/Downloads/a.txt", "/Users/user/Downloads/b.png"},
     {},
     R"({"kind":"moveTo","path":"/Users/user/Downloads","paths":["/Users/user/Downloads/a.txt","/Users/user/Downloads/b.png"]})"},
    {"copyWithoutTarget",
     6,
     "",
     std::nullopt,
     {"/Volumes/Backup/photo.jpg"},
     {},
     R"({"kind":"copyTo","paths":["/Volumes/Backup/photo.jpg"]})"},
    {"moveNeedsSelection", 5, "", desktop, {}, {}, std::nullopt},
    {"copyNeedsSelection", 6, "", desktop, {}, {}, std::nullopt},

    {"newFileFirstKind",
     100,
     "Metin belgesi",
     desktop,
     {},
     {},
     R"({"kind":"newFile","path":"/Users/user/Desktop","fileKind":0})"},
    {"newFileIgnoresSelection",
     102,
     "Word belgesi",
     desktop,
     {"/x"},
     {},
     R"({"kind":"newFile","path":"/Users/user/Desktop","fileKind":2})"},
    {"newFileLastKind", 109, "", desktop, {}, {}, R"({"kind":"newFile","path":"/Users/user/Desktop","fileKind":9})"},
    {"newFileBeyondTheMenus",
     150,
     "",
     desktop,
     {},
     {},
     R"({"kind":"newFile","path":"/Users/user/Desktop","fileKind":50})"},
    {"newFileAfterTemplateTag",
     1001,
     "",
     desktop,
     {},
     {},
     R"({"kind":"newFile","path":"/Users/user/Desktop","fileKind":901})"},
    {"newFileNeedsTarget", 100, "", std::nullopt, {"/x"}, {}, std::nullopt},
    {"templateWithTarget",
     1000,
     "Rapor.docx",
     desktop,
     {"/Users/user/Desktop/a.txt"},
     {},
     R"({"kind":"newFromTemplate","path":"/Users/user/Desktop","template":"Rapor.docx"})"},
    {"templateNamedLikeAKind",
     1000,
     "Markdown",
     desktop,
     {},
     {},
     R"({"kind":"newFromTemplate","path":"/Users/user/Desktop","template":"Markdown"})"},
    {"templateNeedsTarget", 1000, "Rapor.docx", std::nullopt, {}, {}, std::nullopt},

    {"tagZero", 0, "Yeni dosya", desktop, {"/x"}, {}, std::nullopt},
    {"tagNegative", -1, "", desktop, {"/x"}, {}, std::nullopt},
    {"tagSeven", 7, "", desktop, {"/x"}, {}, std::nullopt},
    {"tagNinetyNine", 99, "", desktop, {"/x"}, {}, std::nullopt},
    {"tagMinimum", std::numeric_limits<CommandTag>::min(), "", desktop, {"/x"}, {}, std::nullopt},
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

// Calls handle directly with an item made by hand, so tags that no menu offers, such as 150 or the
// smallest CommandTag, can be tried too. Each row gets a platform and an extension of its own.
TEST_P(Dispatch, TagAndContextGiveTheirEffect) {
    const auto& c = GetParam();
    FakePlatform fake;
    // With the main application running, the action is posted before handle returns. Otherwise it
    // would wait for a launch and a delay, and the checks below would find no post yet.
    fake.setMainAppRunning(true);
    auto extension = FinderSync::init(fake.platform());
    // init registers folders with the host; clearing here makes the counts below cover handle
    // alone.
    fake.clearEffects();
    fake.targetFolder(c.targeted);
    fake.selectItems(c.selected);
    // Every selected path is marked as a file first and the folders are marked again afterwards.
    // The other way round, "/Users/user/Projects" would end up as a file and the terminal rows
    // would fall back to the target.
    for (const auto& path : c.selected) fake.markFile(path);
    for (const auto& path : c.folders) fake.markFolder(path);

    extension->handle(MenuItem{.title = c.title, .action = MenuItem::Action::handle, .tag = c.tag});

    auto effects = fake.effects();
    if (c.action) {
        auto posted = fake.posted();
        // Both counts together say that the one effect is the post, with nothing beside it. They
        // are assertions that stop the test because posted[0] is read next.
        ASSERT_EQ(effects.size(), 1u);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, "app.orv.mac.action");
        // Comparing parsed JSON leaves the order of keys and the spacing free, while the order of
        // the entries in "paths" still counts.
        EXPECT_EQ(nlohmann::json::parse(posted[0].object), nlohmann::json::parse(*c.action));
    } else if (c.pasteboard) {
        // The order matters as well: the pasteboard is cleared first and then given its text, as
        // two separate effects.
        EXPECT_EQ(effects,
                  (std::vector<fake::Effect>{fake::PasteboardCleared{}, fake::PasteboardStringSet{*c.pasteboard}}));
    } else {
        // For copyNothing this also rules out clearing the pasteboard without writing to it.
        EXPECT_TRUE(effects.empty());
    }
}

// The row's name becomes part of the test's name, as in
// Tags/Dispatch.TagAndContextGiveTheirEffect/cutAlone, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Tags, Dispatch, ::testing::ValuesIn(dispatchCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The first copy puts the desktop's path on the pasteboard; the second has neither selection nor
// target. The path survives only if handle finds out that there is nothing to copy before it
// clears anything.
TEST(DispatchCopyPath, NothingToCopyKeepsTheEarlierContents) {
    FakePlatform fake;
    auto extension = FinderSync::init(fake.platform());
    fake.targetFolder(desktop);
    extension->handle(MenuItem{.tag = command_tag::copyPath});

    fake.targetFolder(std::nullopt);
    fake.selectNothing();
    extension->handle(MenuItem{.tag = command_tag::copyPath});

    EXPECT_EQ(fake.pasteboardText(), desktop);
}

// The one selected path would be the terminal's folder if it were known to be one. As the platform
// cannot tell, it is treated like a file and the targeted folder is used.
TEST(DispatchTerminal, AnUnreadableDirectoryFlagCountsAsNoFolder) {
    FakePlatform fake;
    fake.setMainAppRunning(true);
    auto extension = FinderSync::init(fake.platform());
    fake.targetFolder(desktop);
    fake.selectItems({"/Users/user/Gone"});
    fake.markUnreadable("/Users/user/Gone");

    extension->handle(MenuItem{.tag = command_tag::terminal});

    auto posted = fake.posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posted[0].object),
              nlohmann::json::parse(R"({"kind":"terminal","path":"/Users/user/Desktop"})"));
}

// Here the host reports no selection, where the table's rows give an empty list. Moving must then
// post nothing, so the single post expected is the terminal's, in the targeted folder.
TEST(DispatchSelection, NoSelectionAtAllCountsAsEmpty) {
    FakePlatform fake;
    fake.setMainAppRunning(true);
    auto extension = FinderSync::init(fake.platform());
    fake.targetFolder(desktop);
    fake.selectNothing();

    extension->handle(MenuItem{.tag = command_tag::moveTo});
    extension->handle(MenuItem{.tag = command_tag::terminal});

    auto posted = fake.posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posted[0].object),
              nlohmann::json::parse(R"({"kind":"terminal","path":"/Users/user/Desktop"})"));
}

// The main application asks the host what a cut or a paste concerns, about the one post it got: the
// host keeps the context each was picked with under its own post's serial, even when the person has
// moved on before the post is made (a second after the main application's launch).
TEST(DispatchCutAndPaste, TheHostKeepsEachPicksContextUnderItsPostsSerial) {
    // The main application is not marked as running here, so each of the three picks waits for a
    // launch of its own before it is posted.
    FakePlatform fake;
    auto extension = FinderSync::init(fake.platform());
    fake.targetFolder(desktop);
    fake.selectItems({desktop + "/a.txt", desktop + "/Klasör"});
    extension->handle(MenuItem{.tag = command_tag::cut});
    fake.targetFolder("/Users/user/Documents");
    fake.selectNothing();
    extension->handle(MenuItem{.tag = command_tag::paste});
    extension->handle(MenuItem{.tag = command_tag::terminal});
    // Changed after the last pick and before any post: a context read at posting time would show
    // "/elsewhere" instead of what was picked.
    fake.selectItems({"/elsewhere"});
    EXPECT_TRUE(fake.keptContexts().empty()) << "nothing is kept before its post";

    // The launches are numbered in the order of the picks. Completing one is not enough for its
    // post, which comes once the main queue has moved on by launchPostDelay.
    fake.completeLaunch(0);
    fake.completeLaunch(1);
    fake.completeLaunch(2);
    fake.mainQueue().advanceBy(launchPostDelay);
    const auto posted = fake.posted();
    ASSERT_EQ(posted.size(), 3u);
    // Three posts leave two contexts. The cut keeps the desktop and its two items, the paste keeps
    // Documents with an empty selection, and each is tied to the serial of its own post.
    EXPECT_EQ(fake.keptContexts(), (std::vector<FakePlatform::KeptContext>{
                                       {posted[0].serial, desktop, {desktop + "/a.txt", desktop + "/Klasör"}},
                                       {posted[1].serial, "/Users/user/Documents", {}},
                                   }))
        << "a terminal, which names its folder, keeps nothing";
}

}  // namespace
}  // namespace orv
