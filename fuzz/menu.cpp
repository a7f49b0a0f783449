// The "Yeni dosya" submenu built from arbitrary template names: whatever names the templates folder
// lists (the input's bytes split at NUL, the one byte no file name can hold), building the menu never
// fails; its template items are the visible names given, in the Finder's order, the first 30 of
// them; and picking one sends a newFromTemplate action carrying its title unchanged, or nothing when
// the title is not UTF-8 and so cannot be written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extension/FinderSync.h"
#include "fuzz/FuzzSupport.h"
#include "link/OrvAction.h"
#include "platform/fake/FakePlatform.h"
#include "templates/Templates.h"

namespace {

using orv::fuzz::isValidUtf8;
using orv::fuzz::require;

// The templates folder's listing is whatever the input says; no other folder is ever listed.
class ListingFileManager final : public orv::FileManager {
public:
    std::string templatesFolder;
    std::vector<std::string> names;

    std::optional<std::vector<orv::FileURL>> mountedVolumeURLs(orv::VolumeEnumerationOptions) const override {
        return std::vector<orv::FileURL>{};
    }
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override {
        require(path == templatesFolder, "only the templates folder is listed");
        return names;
    }
    std::optional<bool> isDirectory(const orv::FileURL&) const override { return std::nullopt; }
};

struct World {
    World() {
        fake.setMainAppRunning(true);
        fake.targetFolder("/Users/user/Desktop");
        files.templatesFolder = orv::templatesDirectoryURL(platform).path();
        finder = orv::FinderSync::init(platform);
    }

    orv::fake::FakePlatform fake;
    ListingFileManager files;
    orv::Platform platform = [this] {
        const orv::Platform p = fake.platform();
        return orv::Platform{p.host,   p.workspace, p.notifications, p.pasteboard, files, p.applicationSupport,
                             p.bundle, p.mainQueue, p.collator,      p.symbols};
    }();
    std::shared_ptr<orv::FinderSync> finder;
};

std::vector<std::string> splitAtNul(std::string_view bytes) {
    std::vector<std::string> names;
    if (bytes.empty()) return names;
    for (std::size_t start = 0;;) {
        const auto end = bytes.find('\0', start);
        names.emplace_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    world.files.names = splitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    world.fake.clearEffects();

    const orv::Menu menu = world.finder->menuForMenuKind(orv::menu_kind::contextualMenuForContainer);
    require(!menu.items.empty() && menu.items[0].submenu.has_value(), "the container menu opens with Yeni dosya");
    const auto& items = menu.items[0].submenu->items;
    require(items.size() >= 10, "the ten built-in kinds come first");
    std::vector<const orv::MenuItem*> templateItems;
    for (std::size_t i = 11; i < items.size(); ++i) templateItems.push_back(&items[i]);
    require(items.size() == 10 || items[10].isSeparator, "a separator comes before the templates");

    // Which visible names the menu may hold, and how often each.
    std::map<std::string, std::size_t> left;
    std::size_t visible = 0;
    for (const auto& name : world.files.names)
        if (!name.starts_with('.')) ++left[name], ++visible;
    require(templateItems.size() == std::min<std::size_t>(visible, orv::maxTemplateItems),
            "every visible name is offered, up to the cap");
    require((visible == 0) == (items.size() == 10), "no separator without templates");

    const auto& collator = world.platform.collator;
    for (std::size_t i = 0; i < templateItems.size(); ++i) {
        const auto& item = *templateItems[i];
        require(item.tag == orv::command_tag::newFromTemplate && item.action == orv::MenuItem::Action::handle,
                "a template item is a handle: item with tag 1000");
        auto it = left.find(item.title);
        require(it != left.end() && it->second > 0, "a title is one of the names given, unchanged");
        if (--it->second == 0) left.erase(it);
        if (i > 0)
            require(collator.localizedStandardCompare(templateItems[i - 1]->title, item.title) <= 0,
                    "titles are sorted");
    }
    // The cap keeps the names that sort first.
    if (!templateItems.empty())
        for (const auto& [name, count] : left)
            require(collator.localizedStandardCompare(templateItems.back()->title, name) <= 0,
                    "no name left out sorts before a name kept");

    for (const auto* item : templateItems) {
        world.fake.clearEffects();
        world.finder->handle(*item);
        const auto posted = world.fake.posted();
        if (!isValidUtf8(item->title)) {
            require(world.fake.effects().empty(), "a title that is not UTF-8 sends nothing");
            continue;
        }
        require(posted.size() == 1, "picking a template sends one action");
        const auto action = orv::decodeText(posted[0].object);
        require(action == orv::OrvAction{.kind = orv::OrvAction::Kind::newFromTemplate,
                                         .path = "/Users/user/Desktop",
                                         .template_ = item->title},
                "the action carries the title as the template");
    }
    return 0;
}
