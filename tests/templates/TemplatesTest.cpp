// The templates listing on real temporary folders, with the fake platform's user database.
#include "templates/Templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/FakePlatform.h"
#include "tests/platform/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The fake platform is the Mac's.
constexpr const char* macTemplates = "Library/Application Support/Orv/Templates";

// Each test gets its own temporary home and its own fake platform, so files, user entry and
// collation locale set by one test do not reach the next. The user entry names the temporary home,
// which is what makes the listing look there and not in a real home.
class TemplatesTest : public ::testing::Test {
protected:
    TemplatesTest() { fake.setUserEntry(UserEntry{home.path().string()}); }

    // Has to match the path the listing builds below the home; with another path the files added
    // here would not be found.
    fs::path templatesFolder() const { return home.path() / macTemplates; }
    // The tests add files without making the templates folder first, so they rely on addFile to
    // make missing parent folders.
    void addTemplate(const std::string& name) const { home.addFile(templatesFolder() / name); }
    void addTemplates(const Names& names) const {
        for (const auto& name : names) addTemplate(name);
    }
    Names names() { return templateNames(fake.platform()); }

    test::TemporaryFolder home;
    fake::FakePlatform fake;
};

// The order matters: the first listing needs the folder to be absent, and the second needs a plain
// file in its place. Both failures give an empty list, not an error.
TEST_F(TemplatesTest, NothingWhenTheFolderCannotBeListed) {
    EXPECT_EQ(names(), Names{}) << "no templates folder";

    home.addFile(templatesFolder());
    EXPECT_EQ(names(), Names{}) << "a plain file where the folder should be";
    EXPECT_FALSE(fs::is_directory(templatesFolder())) << "the folder is never created";
}

// The two hidden files from the first step are still there in the second. The expected order also
// shows that case does not decide: by bytes "README" would come before "not.hidden.txt".
TEST_F(TemplatesTest, HiddenNamesAreDroppedAndOnlyALeadingDotHides) {
    addTemplates({".DS_Store", ".gitkeep"});
    EXPECT_EQ(names(), Names{});

    addTemplates({".sablon.txt", "not.hidden.txt", "Fatura.xlsx", "README"});
    EXPECT_EQ(names(), (Names{"Fatura.xlsx", "not.hidden.txt", "README"}));
}

TEST_F(TemplatesTest, FoldersAndLinksCountLikeFiles) {
    addTemplates({".DS_Store", "c.txt", "b.docx"});
    home.addFolder(templatesFolder() / "Alt");
    EXPECT_EQ(names(), (Names{"Alt", "b.docx", "c.txt"}));

    // An entry counts by its own name, whatever it points to. A check that follows links would
    // lose "dangling link", whose target does not exist.
    fs::create_symlink(templatesFolder() / "c.txt", templatesFolder() / "a link");
    fs::create_symlink(templatesFolder() / "gone", templatesFolder() / "dangling link");
    // The nested file makes "Paket.bundle" a folder; only that top name is expected, neither
    // "Contents" nor "x", since the listing does not descend.
    home.addFile(templatesFolder() / "Paket.bundle" / "Contents" / "x");
    EXPECT_EQ(names(), (Names{"a link", "Alt", "b.docx", "c.txt", "dangling link", "Paket.bundle"}));
}

// Numbers must compare by value before the cut. Compared as text, the first thirty would be 1, 10
// to 19, 2, 20 to 29, 3 and 30 to 36, which loses 4 to 9. The two checks together also pin the cap
// at 30, so changing it means changing the numbers here.
TEST_F(TemplatesTest, KeepsTheThirtyThatSortFirst) {
    Names all;
    for (int n = 40; n >= 1; --n) all.push_back("Şablon " + std::to_string(n) + ".txt");
    addTemplates(all);

    Names expected;
    for (int n = 1; n <= 30; ++n) expected.push_back("Şablon " + std::to_string(n) + ".txt");
    const auto listed = names();
    EXPECT_EQ(listed.size(), maxTemplateItems);
    EXPECT_EQ(listed, expected);
}

// A list kept from the first call would lack "a.txt" in the second.
TEST_F(TemplatesTest, EveryCallListsTheFolderAnew) {
    addTemplate("b.txt");
    EXPECT_EQ(names(), Names{"b.txt"});
    addTemplate("a.txt");
    EXPECT_EQ(names(), (Names{"a.txt", "b.txt"}));
}

// Without a locale "ç" is a "c" with an accent, so "çam" precedes "cz" because "a" precedes "z".
// In Turkish "ç" and "ş" are letters of their own after "c" and "s", so "cz" and "sz" come first.
// 2 stays before 10 in both.
TEST_F(TemplatesTest, OrderFollowsTheCollationLocale) {
    addTemplates({"dal.txt", "çam.txt", "cz.txt", "Şablon 10.txt", "Şablon 2.txt", "sz.txt", "Tablo.txt"});
    const struct {
        const char* locale;
        Names expected;
    } cases[] = {
        {"", {"çam.txt", "cz.txt", "dal.txt", "Şablon 2.txt", "Şablon 10.txt", "sz.txt", "Tablo.txt"}},
        {"tr", {"cz.txt", "çam.txt", "dal.txt", "sz.txt", "Şablon 2.txt", "Şablon 10.txt", "Tablo.txt"}},
    };
    for (const auto& c : cases) {
        // The same fake serves both rounds, so the order has to follow a locale changed between
        // two calls.
        fake.setCollationLocale(c.locale);
        EXPECT_EQ(names(), c.expected) << "locale \"" << c.locale << "\"";
    }
}

TEST_F(TemplatesTest, ListsBelowTheProcessHomeWithoutAUserEntry) {
    // Replaces the entry set by the fixture; with it in place the process home would not be
    // consulted.
    fake.setUserEntry(std::nullopt);
    fake.setProcessHome(home.path().string());
    addTemplate("c.txt");
    EXPECT_EQ(names(), Names{"c.txt"});
}

// Two application support folders, as the Linux platform gives them: its own, then the former one.
class TwoFolders final : public ApplicationSupport {
public:
    TwoFolders(const fs::path& first, const fs::path& second)
        : folders_{FileURL::fileURLWithPath(first.string(), true), FileURL::fileURLWithPath(second.string(), true)} {}
    // The order of the list is the order of preference.
    std::vector<FileURL> applicationSupportDirectories() const override { return folders_; }

private:
    std::vector<FileURL> folders_;
};

// Whether a folder can be listed decides, not whether it yields names: an empty first folder, or
// one with hidden names only, ends the search. The two lists are not merged.
TEST(TemplatesInTwoFolders, TheFirstFolderThatCanBeListedIsTheOneRead) {
    const struct {
        const char* what;
        std::optional<Names> first;  // none: no templates folder there
        std::optional<Names> second;
        Names expected;
    } cases[] = {
        {"neither folder", std::nullopt, std::nullopt, {}},
        {"only the former", std::nullopt, Names{"Eski.md", "Alt.txt"}, {"Alt.txt", "Eski.md"}},
        {"only the first", Names{"Yeni.md"}, std::nullopt, {"Yeni.md"}},
        {"both: never the former's", Names{"Yeni.md"}, Names{"Eski.md"}, {"Yeni.md"}},
        {"the first empty: it holds no template, the former is not read", Names{}, Names{"Eski.md"}, {}},
        {"the first hidden names only", Names{".gitkeep"}, Names{"Eski.md"}, {}},
    };
    for (const auto& c : cases) {
        test::TemporaryFolder home;
        const TwoFolders support(home.path() / ".local/share", home.path() / "Library/Application Support");
        const auto folders = templatesDirectoryURLs(support);
        // Stops the test before the indexing below if the count is wrong.
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[0].path(), (home.path() / ".local/share/Orv/Templates").string()) << c.what;
        EXPECT_EQ(folders[1].path(), (home.path() / "Library/Application Support/Orv/Templates").string()) << c.what;
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& names = i == 0 ? c.first : c.second;
            // No value leaves the folder absent, while an empty list still creates it below; the
            // cases depend on that difference.
            if (!names) continue;
            const auto folder = home.addFolder(fs::path(folders[i].path()).lexically_relative(home.path()));
            for (const auto& name : *names) home.addFile(folder / name);
        }
        fake::FakePlatform fake;
        const Platform p = fake.platform();
        // Everything but the application support comes from the fake. The members are given by
        // position, so a change to their order in Platform must be repeated here.
        const Platform platform{p.host,  p.workspace, p.notifications, p.pasteboard, p.fileManager,
                                support, p.bundle,    p.mainQueue,     p.collator,   p.symbols};
        EXPECT_EQ(templateNames(platform), c.expected) << c.what;
        // The single URL is the first folder in all cases, even when the names were read from the
        // second.
        EXPECT_EQ(templatesDirectoryURL(platform), folders[0]) << c.what;
    }
}

// Something exists at the first path but cannot be listed, so it is passed over like a missing
// folder.
TEST(TemplatesInTwoFolders, AFirstThatIsNotAFolderLeavesTheFormerRead) {
    test::TemporaryFolder home;
    const TwoFolders support(home.path() / "new", home.path() / "old");
    home.addFile("new/Orv/Templates");
    home.addFile("old/Orv/Templates/Eski.md");
    fake::FakePlatform fake;
    const Platform p = fake.platform();
    const Platform platform{p.host,  p.workspace, p.notifications, p.pasteboard, p.fileManager,
                            support, p.bundle,    p.mainQueue,     p.collator,   p.symbols};
    EXPECT_EQ(templateNames(platform), Names{"Eski.md"});
}

// Only paths are computed here, none of these folders is created. A user entry without a home
// falls back to the process home just as a missing entry does, and a trailing slash on the home
// must not be doubled.
TEST(TemplatesDirectoryURL, RealHomeFirstThenTheProcessHome) {
    const std::string processHome = "/Users/user/Library/Containers/app.orv.mac.finder/Data";
    const struct {
        const char* what;
        std::optional<UserEntry> entry;
        std::string path;
    } cases[] = {
        {"home from the user database", UserEntry{"/Users/ayse"},
         "/Users/ayse/Library/Application Support/Orv/Templates"},
        {"home with a trailing slash", UserEntry{"/Users/ayse/"},
         "/Users/ayse/Library/Application Support/Orv/Templates"},
        {"no user entry", std::nullopt, processHome + "/Library/Application Support/Orv/Templates"},
        {"no pw_dir", UserEntry{std::nullopt}, processHome + "/Library/Application Support/Orv/Templates"},
        {"empty pw_dir, used as it is", UserEntry{""}, "/Library/Application Support/Orv/Templates"},
    };
    for (const auto& c : cases) {
        fake::FakePlatform fake;
        fake.setProcessHome(processHome);
        fake.setUserEntry(c.entry);
        const auto url = templatesDirectoryURL(fake.platform());
        EXPECT_EQ(url.path(), c.path) << c.what;
        EXPECT_TRUE(url.hasDirectoryPath()) << c.what;
    }
}

}  // namespace
}  // namespace orv
