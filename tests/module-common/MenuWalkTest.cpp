// The one walk of the extension's menus onto a toolkit's items, which the GLib libraries' modules and
// Dolphin's plugin share, through a toolkit that writes down what it is asked to make.
#include "hosts/module-common/MenuWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/CommandTag.h"

namespace orv::test {
namespace {

using module_common::folderCountsWritable;
using module_common::walkMenu;

// Each item one line, "name: title [icon] (greyed) > child names; picked: tag title".
struct RecordingToolkit {
    using Item = std::size_t;

    Item separator(const std::string& name) { return add(name + ": —"); }
    Item item(const std::string& name, const std::string& title, const std::string& icon) {
        return add(name + ": " + title + (icon.empty() ? "" : " [" + icon + "]"));
    }
    void grey(Item item) { lines[item] += " (greyed)"; }
    void setSubmenu(Item item, const std::vector<Item>& children) {
        lines[item] += " >";
        for (Item child : children) lines[item] += " " + lines[child].substr(0, lines[child].find(':'));
    }
    void carryOut(Item item, const MenuItem& picked) {
        EXPECT_FALSE(picked.submenu) << lines[item];
        lines[item] += "; picked: " + std::to_string(picked.tag) + " " + picked.title;
    }

    Item add(std::string line) {
        lines.push_back(std::move(line));
        return lines.size() - 1;
    }
    std::vector<std::string> lines;
};

MenuItem handled(std::string title, CommandTag tag, std::string symbol = {}) {
    MenuItem item{.title = std::move(title), .action = MenuItem::Action::handle, .tag = tag};
    if (!symbol.empty()) item.image = Image{std::move(symbol), std::nullopt};
    return item;
}

TEST(MenuWalkTest, MakesSeparatorsTitlesIconsSubmenusAndPicksAndGreysWhatCreatesWhereTheFolderIsNotWritable) {
    MenuItem newFile{.title = "Yeni dosya", .image = Image{"doc.badge.plus", std::nullopt}};
    newFile.submenu = Menu{"", {handled("Metin_belgesi & not", command_tag::newFileBase), handled("Boş", 101)}};
    const Menu menu{"",
                    {handled("Yolu kopyala", command_tag::copyPath, "doc.on.clipboard"), MenuItem::separatorItem(),
                     newFile, handled("Bilinmeyen", command_tag::copyPath, "no.such.symbol")}};
    for (const bool writable : {true, false}) {
        RecordingToolkit toolkit;
        const auto items = walkMenu(toolkit, menu, "m", writable);
        const std::string greyed = writable ? "" : " (greyed)";
        // Each item is made before its submenu's, which it is given once they are.
        EXPECT_EQ(toolkit.lines, (std::vector<std::string>{
                                     "m-0: Yolu kopyala [edit-copy]; picked: 3 Yolu kopyala",
                                     "m-1: —",
                                     "m-2: Yeni dosya [document-new]" + greyed + " > m-2-0 m-2-1",
                                     "m-2-0: Metin_belgesi & not" + greyed + "; picked: 100 Metin_belgesi & not",
                                     "m-2-1: Boş" + greyed + "; picked: 101 Boş",
                                     "m-3: Bilinmeyen; picked: 3 Bilinmeyen",
                                 }));
        EXPECT_EQ(items, (std::vector<std::size_t>{0, 1, 2, 5}));
    }
}

TEST(MenuWalkTest, OnlyTheContainerMenuAsksWhetherItsFolderIsWritable) {
    int asked = 0;
    const auto readOnly = [&] {
        ++asked;
        return false;
    };
    EXPECT_FALSE(folderCountsWritable(menu_kind::contextualMenuForContainer, readOnly));
    EXPECT_EQ(asked, 1);
    // The items menu creates nothing in the folder.
    EXPECT_TRUE(folderCountsWritable(menu_kind::contextualMenuForItems, readOnly));
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace orv::test
