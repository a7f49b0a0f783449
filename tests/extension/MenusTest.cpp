// The menus of every kind: titles, tags, images, order, actions, key equivalents, and the templates.
#include <filesystem>
#include <fstream>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extension/FinderSync.h"
#include "platform/fake/FakePlatform.h"
#include "templates/Templates.h"

namespace orv {
namespace {

using fake::FakePlatform;
using ::testing::ElementsAreArray;

// One line per entry: "title | tag | image | action", or "---" for a separator.
std::vector<std::string> describe(const Menu& menu) {
    // Key equivalents and submenus do not show up in these lines; the tests that care about them
    // check them on the items themselves.
    std::vector<std::string> lines;
    for (const auto& item : menu.items) {
        // A separator has no title or action worth printing, so it is dealt with before those are
        // read.
        if (item.isSeparator) {
            lines.push_back("---");
            continue;
        }
        lines.push_back(item.title + " | " + std::to_string(item.tag) + " | " +
                        (item.image ? item.image->systemSymbolName : "-") + " | " +
                        (item.action == MenuItem::Action::handle ? "handle:" : "-"));
    }
    return lines;
}

// The tag is 100 plus the position in this list, which is what handle later turns back into the
// file kind. These entries carry no image, unlike the same kinds in the toolbar menu.
const std::vector<std::string> kindLines = {
    "Metin belgesi | 100 | - | handle:",
    "Markdown | 101 | - | handle:",
    "Word belgesi | 102 | - | handle:",
    "Excel tablosu | 103 | - | handle:",
    "Zengin metin (RTF) | 104 | - | handle:",
    "CSV tablosu | 105 | - | handle:",
    "JSON | 106 | - | handle:",
    "HTML | 107 | - | handle:",
    "Python betiği | 108 | - | handle:",
    "Kabuk betiği | 109 | - | handle:",
};

// Gives each test a home folder of its own under the temporary directory and makes the fake
// platform report it as the user's, so that the templates come from real files there and not from
// the home of whoever runs the tests.
class MenusTest : public ::testing::Test {
protected:
    MenusTest() {
        // The process id and the test's name keep tests apart that run at the same time.
        home_ =
            std::filesystem::temp_directory_path() / ("orv-menus-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears away what an interrupted run may have left under the same name. The folder is not
        // created again here, so a test starts without a templates folder until it calls
        // addTemplates.
        std::filesystem::remove_all(home_);
        fake_.setUserEntry(UserEntry{home_.string()});
    }
    ~MenusTest() override { std::filesystem::remove_all(home_); }

    // Creates the templates folder if need be and puts a file of one byte in it for each name.
    // Files from earlier calls in the same test stay.
    void addTemplates(const std::vector<std::string>& names) {
        auto folder = home_ / "Library/Application Support/Orv/Templates";
        std::filesystem::create_directories(folder);
        for (const auto& name : names) std::ofstream(folder / name).put('x');
    }

    // Makes a new extension for each call and lets it go once the menu is returned, so every menu
    // reflects the templates and symbols of that moment.
    Menu menu(MenuKind kind) { return FinderSync::init(fake_.platform())->menuForMenuKind(kind); }

    FakePlatform fake_;
    std::filesystem::path home_;
};

TEST_F(MenusTest, EachKindHasItsCommandsInOrder) {
    std::vector<std::string> toolbar;
    const char* toolbarTitles[] = {"Metin belgesi", "Markdown", "Word belgesi", "Excel tablosu", "Zengin metin (RTF)",
                                   "CSV tablosu",   "JSON",     "HTML",         "Python betiği", "Kabuk betiği"};
    // The toolbar has the kinds directly in its menu instead of in a submenu, each with a prefix
    // and an image: k = 2 gives "Yeni: Word belgesi | 102 | doc.badge.plus | handle:".
    for (int k = 0; k < 10; ++k)
        toolbar.push_back(std::string("Yeni: ") + toolbarTitles[k] + " | " + std::to_string(100 + k) +
                          " | doc.badge.plus | handle:");
    toolbar.insert(
        toolbar.end(),
        {"---", "Yolu kopyala | 3 | doc.on.clipboard | handle:", "Burada terminal aç | 4 | terminal | handle:"});

    // The last two kinds, 4 and the largest value, are none of the named ones and must give an
    // empty menu rather than fail.
    const struct {
        MenuKind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {menu_kind::contextualMenuForItems,
         {"Kes | 1 | scissors | handle:", "Şuraya taşı… | 5 | folder | handle:",
          "Şuraya kopyala… | 6 | plus.rectangle.on.folder | handle:", "Yolu kopyala | 3 | doc.on.clipboard | handle:",
          "Burada terminal aç | 4 | terminal | handle:"}},
        {menu_kind::contextualMenuForContainer,
         {"Yeni dosya | 0 | doc.badge.plus | -", "Yapıştır | 2 | doc.on.doc | handle:",
          "Yolu kopyala | 3 | doc.on.clipboard | handle:", "Burada terminal aç | 4 | terminal | handle:"}},
        {menu_kind::contextualMenuForSidebar,
         {"Yolu kopyala | 3 | doc.on.clipboard | handle:", "Burada terminal aç | 4 | terminal | handle:"}},
        {menu_kind::toolbarItemMenu, toolbar},
        {4, {}},
        {std::numeric_limits<MenuKind>::max(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Menu m = menu(c.kind);
        EXPECT_EQ(m.title, "");
        EXPECT_THAT(describe(m), ElementsAreArray(c.lines));
        for (const auto& item : m.items) {
            EXPECT_EQ(item.keyEquivalent, "");
            // Only the entry that opens the list of kinds has a submenu. It is also the one with
            // tag 0 and no action, so choosing it does nothing by itself.
            EXPECT_EQ(item.submenu.has_value(), item.title == "Yeni dosya");
        }
    }
}

TEST_F(MenusTest, NewFileSubmenuWithoutTemplatesHoldsTheTenKindsAlone) {
    // The order matters: the first round runs with no templates folder, the second with one that
    // holds only a hidden file. Neither may leave a separator at the end with nothing below it.
    for (bool folderExists : {false, true}) {
        if (folderExists) addTemplates({".DS_Store"});
        auto item = menu(menu_kind::contextualMenuForContainer).items.at(0);
        ASSERT_TRUE(item.submenu);
        EXPECT_EQ(item.submenu->title, "Yeni dosya");
        EXPECT_THAT(describe(*item.submenu), ElementsAreArray(kindLines));
    }
}

TEST_F(MenusTest, TemplatesFollowASeparatorInListingOrder) {
    addTemplates({"Rapor.docx", "Markdown", "a.txt", ".gizli"});
    // The submenu is copied out, because the menu it belongs to is gone at the end of this
    // statement.
    auto submenu = *menu(menu_kind::contextualMenuForContainer).items.at(0).submenu;

    auto expected = kindLines;
    // The hidden file is left out, and "a.txt" comes before "Markdown", which plain byte order
    // would reverse. All templates share tag 1000 and are told apart by title; the tag also keeps
    // the template "Markdown" apart from the kind of that name, which has 101.
    expected.insert(
        expected.end(),
        {"---", "a.txt | 1000 | - | handle:", "Markdown | 1000 | - | handle:", "Rapor.docx | 1000 | - | handle:"});
    EXPECT_THAT(describe(submenu), ElementsAreArray(expected));
    for (const auto& item : submenu.items) EXPECT_EQ(item.keyEquivalent, "");
}

TEST_F(MenusTest, AtMostThirtyTemplates) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("Şablon " + std::to_string(i) + ".txt");
    addTemplates(names);
    auto submenu = *menu(menu_kind::contextualMenuForContainer).items.at(0).submenu;
    // Ten kinds, one separator and thirty templates make 41.
    ASSERT_EQ(submenu.items.size(), 41u);
    // The numbers in the names are ordered by value, so the thirtieth of 0 to 39 is 29. Sorted
    // character by character, 10 to 19 would come before 2 and the thirtieth would be "Şablon
    // 35.txt".
    EXPECT_EQ(submenu.items.back().title, "Şablon 29.txt");
}

TEST_F(MenusTest, OnlyTheContainerMenuListsTheTemplates) {
    addTemplates({"a.txt"});
    for (MenuKind kind :
         {menu_kind::contextualMenuForItems, menu_kind::contextualMenuForSidebar, menu_kind::toolbarItemMenu})
        for (const auto& item : menu(kind).items) EXPECT_NE(item.tag, 1000);
}

// A symbol the system lacks costs an item its image and nothing more: the item keeps its place,
// and the one for new files keeps its submenu of ten kinds.
TEST_F(MenusTest, AMissingSymbolLeavesOnlyThatItemWithoutImage) {
    fake_.removeSymbol("doc.badge.plus");
    fake_.removeSymbol("scissors");

    auto items = menu(menu_kind::contextualMenuForItems).items;
    EXPECT_FALSE(items.at(0).image);
    EXPECT_EQ(items.at(1).image, (Image{"folder", std::nullopt}));

    auto container = menu(menu_kind::contextualMenuForContainer);
    EXPECT_FALSE(container.items.at(0).image);
    EXPECT_EQ(container.items.at(0).submenu->items.size(), 10u);
    for (const auto& item : menu(menu_kind::toolbarItemMenu).items) {
        // In the toolbar menu the kinds, from tag 100 on, all use the removed symbol, while tags 3
        // and 4 keep theirs. The separator is excluded by name because it never has an image,
        // whatever its tag.
        EXPECT_EQ(item.image.has_value(), item.tag < 100 && !item.isSeparator) << item.title;
    }
}

}  // namespace
}  // namespace orv
