// The menus the host asks for: built anew as plain values on every request.
#include <array>

#include "extension/FinderSync.h"
#include "templates/Templates.h"

namespace orv {

namespace {

// The position is the kind: index 3 is "Excel tablosu", whose items carry tag 103, so reordering
// the titles would make an item create a different kind than it shows. Fewer titles than
// newFileKindCount would still compile and leave null pointers at the end.
constexpr std::array<const char*, newFileKindCount> newFileKindTitles = {
    "Metin belgesi", "Markdown", "Word belgesi", "Excel tablosu", "Zengin metin (RTF)",
    "CSV tablosu",   "JSON",     "HTML",         "Python betiği", "Kabuk betiği",
};

constexpr const char* newFileTitle = "Yeni dosya";
constexpr const char* newFileSymbol = "doc.badge.plus";
constexpr const char* toolbarKindPrefix = "Yeni: ";

struct Command {
    const char* title;
    CommandTag tag;
    const char* symbol;
};
constexpr Command cut{"Kes", command_tag::cut, "scissors"};
constexpr Command paste{"Yapıştır", command_tag::paste, "doc.on.doc"};
constexpr Command copyPath{"Yolu kopyala", command_tag::copyPath, "doc.on.clipboard"};
constexpr Command terminal{"Burada terminal aç", command_tag::terminal, "terminal"};
constexpr Command moveTo{"Şuraya taşı…", command_tag::moveTo, "folder"};
constexpr Command copyTo{"Şuraya kopyala…", command_tag::copyTo, "plus.rectangle.on.folder"};

MenuItem handleItem(std::string title, CommandTag tag, std::optional<Image> image) {
    return MenuItem{
        .title = std::move(title), .action = MenuItem::Action::handle, .tag = tag, .image = std::move(image)};
}

}  // namespace

// A kind above 9 makes at() throw std::out_of_range; so does a negative one, which the cast turns
// into a huge index.
std::string newFileKindTitle(NewFileKind k) { return newFileKindTitles.at(static_cast<std::size_t>(k)); }

// Without the symbol the item carries no image at all, unlike toolbarItemImage, which falls back
// to an empty one.
std::optional<Image> FinderSync::menuImage(std::string_view symbol) const {
    if (!platform_.symbols.hasSystemSymbol(symbol)) return std::nullopt;
    return Image{std::string(symbol), std::nullopt};
}

MenuItem FinderSync::commandItem(std::string title, CommandTag tag, std::string_view symbol) const {
    return handleItem(std::move(title), tag, menuImage(symbol));
}

Menu FinderSync::menuForMenuKind(MenuKind kind) const {
    Menu menu;
    auto add = [&](const Command& c) { menu.items.push_back(commandItem(c.title, c.tag, c.symbol)); };
    switch (kind) {
    case menu_kind::contextualMenuForItems:
        add(cut);
        add(moveTo);
        add(copyTo);
        break;
    case menu_kind::contextualMenuForContainer:
        menu.items.push_back(newFileMenuItem());
        add(paste);
        break;
    // Leaving the switch instead of returning gives the sidebar the two closing items and nothing
    // else.
    case menu_kind::contextualMenuForSidebar: break;
    case menu_kind::toolbarItemMenu:
        // Kind 4 becomes "Yeni: Zengin metin (RTF)" with tag 104, from which handle subtracts
        // newFileBase to get the kind back.
        for (NewFileKind k = 0; k < newFileKindCount; ++k)
            menu.items.push_back(
                commandItem(toolbarKindPrefix + newFileKindTitle(k), command_tag::newFileBase + k, newFileSymbol));
        menu.items.push_back(MenuItem::separatorItem());
        break;
    // Returning here skips the closing pair, so an unknown kind gets no items.
    default: return menu;
    }
    // Every menu the extension fills closes with these two.
    add(copyPath);
    add(terminal);
    return menu;
}

MenuItem FinderSync::newFileMenuItem() const {
    MenuItem item{.title = newFileTitle, .image = menuImage(newFileSymbol)};
    Menu submenu{.title = newFileTitle};
    for (NewFileKind k = 0; k < newFileKindCount; ++k)
        submenu.items.push_back(handleItem(newFileKindTitle(k), command_tag::newFileBase + k, std::nullopt));
    auto names = templateNames(platform_);
    // Added only when names follow, so the submenu never ends in a separator.
    if (!names.empty()) submenu.items.push_back(MenuItem::separatorItem());
    // All templates share one tag and handle sends the item's title as the template, so the title
    // must stay the bare name, with no prefix or shortening.
    for (auto& name : names)
        submenu.items.push_back(handleItem(std::move(name), command_tag::newFromTemplate, std::nullopt));
    item.submenu = std::move(submenu);
    return item;
}

}  // namespace orv
