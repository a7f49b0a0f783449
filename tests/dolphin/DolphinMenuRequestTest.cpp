// Which menu Dolphin's items get, and for what: the folder a window shows tells a background from a
// selected folder, which Dolphin hands over alike.
#include <gtest/gtest.h>

#include "hosts/dolphin/DolphinMenuRequest.h"

namespace orv::test {
namespace {

using dolphin::DolphinItem;
using dolphin::menuRequest;

// Calls the functions that decide Dolphin's menu directly with plain values, so no Dolphin, window
// or real file is needed and the paths can be invented. A request comes from a host, the items and
// the folder shown, and holds the menu's kind, the targeted folder and the selection, or is empty
// where no menu is due. The host made here serves the root folder, so the absolute paths in the
// cases lie within what it serves. The last tests cover what is left out of the menu and how a
// title is written for Qt.
module_common::FileManagerHost servingRoot() {
    module_common::FileManagerHost host;
    host.setDirectoryURLs({FileURL::fileURLWithPath("/", true)});
    return host;
}

// An item's path is optional, for items without a local one. These helpers always give a path, so
// the cases that lack one build the item themselves.
DolphinItem folder(const std::string& path) { return {path, true}; }
DolphinItem file(const std::string& path) { return {path, false}; }

TEST(DolphinMenuRequestTest, TheShownFolderAloneIsTheBackgroundAndAnyOtherItemsAreASelection) {
    const auto host = servingRoot();
    struct Case {
        const char* what;
        std::vector<DolphinItem> items;
        std::optional<std::string> shown;
        MenuKind kind;
        std::string targeted;
        std::vector<std::string> selected;
    };
    // A lone folder whose path equals the shown one is the background: it is the target itself and
    // nothing is selected. Otherwise the target is the folder that holds the items, not the one
    // shown: for Belgeler/Proje/Alt in a window showing Belgeler it is Belgeler/Proje.
    const std::vector<Case> cases{
        {"the background",
         {folder("/home/a/Belgeler")},
         "/home/a/Belgeler",
         menu_kind::contextualMenuForContainer,
         "/home/a/Belgeler",
         {}},
        {"the background of /", {folder("/")}, "/", menu_kind::contextualMenuForContainer, "/", {}},
        {"a selected folder",
         {folder("/home/a/Belgeler/Proje")},
         "/home/a/Belgeler",
         menu_kind::contextualMenuForItems,
         "/home/a/Belgeler",
         {"/home/a/Belgeler/Proje"}},
        {"a folder of an expanded folder in the details view",
         {folder("/home/a/Belgeler/Proje/Alt")},
         "/home/a/Belgeler",
         menu_kind::contextualMenuForItems,
         "/home/a/Belgeler/Proje",
         {"/home/a/Belgeler/Proje/Alt"}},
        {"a selected file",
         {file("/home/a/Belgeler/rapor.txt")},
         "/home/a/Belgeler",
         menu_kind::contextualMenuForItems,
         "/home/a/Belgeler",
         {"/home/a/Belgeler/rapor.txt"}},
        {"a file where the window does not say what it shows",
         {file("/home/a/rapor.txt")},
         std::nullopt,
         menu_kind::contextualMenuForItems,
         "/home/a",
         {"/home/a/rapor.txt"}},
        {"a file of /", {file("/vmlinuz")}, "/", menu_kind::contextualMenuForItems, "/", {"/vmlinuz"}},
        {"items in Dolphin's order",
         {file("/x/c"), folder("/x/a"), file("/x/b")},
         "/x",
         menu_kind::contextualMenuForItems,
         "/x",
         {"/x/c", "/x/a", "/x/b"}},
    };
    for (const auto& c : cases) {
        const auto request = menuRequest(host, c.items, c.shown);
        // The assertion ends the test on an empty request, which the lines below would otherwise
        // dereference.
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(request->kind, c.kind) << c.what;
        EXPECT_EQ(request->context.targeted, FileURL::fileURLWithPath(c.targeted, true)) << c.what;
        std::vector<std::string> selected;
        for (const auto& url : request->context.selected) selected.push_back(url.path());
        // Vectors compare in order, so c, a, b must come back as c, a, b and not sorted.
        EXPECT_EQ(selected, c.selected) << c.what;
    }
}

// The selection's URLs carry Dolphin's word on which items are folders: the terminal opens in a lone
// selected folder by it, and nothing asks the disk.
TEST(DolphinMenuRequestTest, SelectedItemsAreFoldersWhereDolphinListsThemAsFolders) {
    const auto request = menuRequest(servingRoot(), {folder("/x/a"), file("/x/b")}, "/x");
    ASSERT_TRUE(request);
    ASSERT_EQ(request->context.selected.size(), 2u);
    EXPECT_TRUE(request->context.selected[0].hasDirectoryPath());
    EXPECT_FALSE(request->context.selected[1].hasDirectoryPath());
    // The target is derived from the items' paths, /x here, and must be marked as a folder
    // although no item said so.
    EXPECT_TRUE(request->context.targeted->hasDirectoryPath());
}

TEST(DolphinMenuRequestTest, NothingWhereTheItemsHaveNoOneLocalFolderOrTheWindowCannotTellABackground) {
    const auto host = servingRoot();
    struct Case {
        const char* what;
        std::vector<DolphinItem> items;
        std::optional<std::string> shown;
    };
    // One item without a local path voids the whole request instead of being skipped. Items in /x
    // and /y have no single folder to target, and / has no folder above it. A lone folder with no
    // shown folder could be background or selection, whereas a lone file in that state still gets
    // its menu.
    const std::vector<Case> cases{
        {"no items", {}, "/x"},
        {"an item without a local path (the trash, a remote share)", {{std::nullopt, true}}, std::nullopt},
        {"a local item beside one without", {file("/x/a"), {std::nullopt, false}}, "/x"},
        {"items of several folders (search results)", {file("/x/a"), file("/y/b")}, "/x"},
        {"a lone folder where the window does not tell what it shows", {folder("/x/a")}, std::nullopt},
        {"/ selected", {folder("/")}, "/x"},
        {"a relative path", {file("x/a")}, "x"},
    };
    for (const auto& c : cases) EXPECT_FALSE(menuRequest(host, c.items, c.shown)) << c.what;

    // A host given no directories yields nothing for either kind: first the background of /x, then
    // a selected file in it.
    module_common::FileManagerHost servingNothing;
    EXPECT_FALSE(menuRequest(servingNothing, {folder("/x")}, "/x"));
    EXPECT_FALSE(menuRequest(servingNothing, {file("/x/a")}, "/x"));
}

TEST(DolphinMenuRequestTest, LeavesOutWhatDolphinsOwnMenusShow) {
    using dolphin::dolphinsOwnCommands;
    // The flag tells whether Dolphin shows its own copy and move commands. Without it only cut is
    // left out of a selection's menu; with it moveTo and copyTo go as well.
    EXPECT_EQ(dolphinsOwnCommands(menu_kind::contextualMenuForItems, false), std::vector<CommandTag>{command_tag::cut});
    EXPECT_EQ(dolphinsOwnCommands(menu_kind::contextualMenuForItems, true),
              (std::vector<CommandTag>{command_tag::cut, command_tag::moveTo, command_tag::copyTo}));
    // On a background the flag changes nothing: paste alone is left out either way.
    for (const bool copyMove : {false, true})
        EXPECT_EQ(dolphinsOwnCommands(menu_kind::contextualMenuForContainer, copyMove),
                  std::vector<CommandTag>{command_tag::paste});
}

TEST(DolphinMenuRequestTest, ActionTextShowsEveryAmpersandAsItIs) {
    using dolphin::actionText;
    EXPECT_EQ(actionText("Yolu kopyala"), "Yolu kopyala");
    EXPECT_EQ(actionText("A & B.txt"), "A && B.txt");
    // Qt takes a single ampersand as the mark of a shortcut and a doubled one as the character
    // itself. Each is doubled on its own, even beside another, so the three here become six.
    EXPECT_EQ(actionText("&&x&"), "&&&&x&&");
    // An underscore marks a shortcut in GTK's menus but not in Qt's, so it stays single.
    EXPECT_EQ(actionText("Haftalık_rapor.docx"), "Haftalık_rapor.docx");
}

}  // namespace
}  // namespace orv::test
