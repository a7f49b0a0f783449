// The built GNOME Files module, loaded as GNOME Files loads it, with the real extension library: the
// menus its provider gives for a folder's background and for selected files, the locations it leaves
// alone, and what picking an item posts to the main application on a private bus.
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/apps/AppsTestSupport.h"
#include "tests/nautilus/NautilusTestSupport.h"

namespace orv::test {
namespace {

using linux_platform::GObjectPtr;

const std::vector<std::string> containerTitles{"Yeni dosya", "Yapıştır", "Yolu kopyala", "Burada terminal aç"};
const std::vector<std::string> itemsTitles{"Kes", "Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"};
const std::vector<std::string> kindTitles{"Metin belgesi", "Markdown",      "Word belgesi", "Excel tablosu",
                                          "Zengin metin (RTF)", "CSV tablosu", "JSON", "HTML",
                                          "Python betiği", "Kabuk betiği"};

// The test plays GNOME Files: it owns the process's shared session-bus connection, which the module
// uses as it finds it, and it chooses that the bus going away at a test's end does not end it.
class ModuleTest : public PrivateBusTest {
protected:
    ModuleTest() {
        fileManagerBus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (fileManagerBus) g_dbus_connection_set_exit_on_close(fileManagerBus.get(), FALSE);
        folder.addFile("shown/a.txt");
        folder.addFolder("shown/sub");
        observation = observer.addObserver(actionNotificationName(), [this](const std::string& object) {
            posted.push_back(decodeText(object));
        });
    }
    ~ModuleTest() override { provider.reset(); }

    std::string shown() const { return (folder.path() / "shown").string(); }

    MenuItems background(NautilusFileInfo* folderInfo) const {
        return MenuItems(nautilus_menu_provider_get_background_items(provider.get(), folderInfo));
    }
    MenuItems selection(const std::vector<NautilusFileInfo*>& files) const {
        const FileList list(files);
        return MenuItems(nautilus_menu_provider_get_file_items(provider.get(), list.get()));
    }

    // The actions posted so far, once `count` have arrived (or the wait has given up).
    const std::vector<OrvAction>& waitForPosts(std::size_t count) {
        runMainContextUntil([&] { return posted.size() >= count; });
        return posted;
    }

    GObjectPtr<GDBusConnection> fileManagerBus;
    GObjectPtr<NautilusMenuProvider> provider = newProvider();
    GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter observer{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    std::vector<OrvAction> posted;
};

TEST_F(ModuleTest, BackgroundMenuIsTheContainerMenuWithItsNewFileSubmenu) {
    const auto here = localFile(shown(), true);
    const MenuItems menu = background(here.get());
    EXPECT_EQ(menu.labels(), containerTitles);
    EXPECT_EQ(menu.submenu("Yeni dosya").labels(), kindTitles);
    for (const auto& title : {"Yapıştır", "Yolu kopyala", "Burada terminal aç"}) EXPECT_TRUE(menu.submenu(title).empty()) << title;
    EXPECT_EQ(stringProperty(menu.item("Yeni dosya"), "icon"), "document-new");
    EXPECT_EQ(stringProperty(menu.item("Burada terminal aç"), "icon"), "utilities-terminal");
}

TEST_F(ModuleTest, SelectionMenuIsTheItemsMenu) {
    const auto a = localFile(shown() + "/a.txt");
    const auto sub = localFile(shown() + "/sub", true);
    EXPECT_EQ(selection({a.get()}).labels(), itemsTitles);
    EXPECT_EQ(selection({sub.get(), a.get()}).labels(), itemsTitles);
}

TEST_F(ModuleTest, EveryItemHasAnIdentifierUniqueInItsMenuThatCanNameAnAction) {
    const auto here = localFile(shown(), true);
    const auto a = localFile(shown() + "/a.txt");
    const std::regex actionName("[A-Za-z0-9-]+");
    const MenuItems container = background(here.get());
    const MenuItems kinds = container.submenu("Yeni dosya");
    const MenuItems items = selection({a.get()});
    for (const auto& menu : {container.items(), kinds.items(), items.items()}) {
        std::set<std::string> names;
        for (auto* item : menu) {
            const std::string name = stringProperty(item, "name");
            EXPECT_TRUE(std::regex_match(name, actionName)) << name;
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
}

TEST_F(ModuleTest, OffersNothingOutsideLocalFolders) {
    for (const std::string uri : {"trash:///", "recent:///", "starred:///", "x-nautilus-search://0/", "sftp://host/home",
                                  "smb://server/share", "network:///"}) {
        const auto there = fileAt(uri, true);
        EXPECT_TRUE(background(there.get()).empty()) << uri;
    }
    const auto trashed = fileAt("trash:///a.txt");
    const auto recent = fileAt("recent:///0123");
    const auto remote = fileAt("sftp://host/home/a.txt");
    const auto local = localFile(shown() + "/a.txt");
    // A search lists files of several folders: no one folder is shown, and the selection has none.
    const auto elsewhere = localFile(folder.path().string() + "/b.txt");
    EXPECT_TRUE(selection({trashed.get()}).empty());
    EXPECT_TRUE(selection({recent.get()}).empty());
    EXPECT_TRUE(selection({remote.get()}).empty());
    EXPECT_TRUE(selection({local.get(), trashed.get()}).empty());
    EXPECT_TRUE(selection({local.get(), elsewhere.get()}).empty());
    EXPECT_TRUE(selection({}).empty());
}

// Each picked item goes to the main application with the folder and selection of its own menu.
TEST_F(ModuleTest, PickedItemsPostTheirActionsWithTheirMenusContext) {
    startMainApplication();
    const std::string sub = shown() + "/sub", a = shown() + "/a.txt";
    const auto here = localFile(shown(), true);
    const auto subInfo = localFile(sub, true);
    const auto aInfo = localFile(a);

    const MenuItems backgroundMenu = background(here.get());
    const MenuItems subMenu = selection({subInfo.get()});
    const MenuItems bothMenu = selection({aInfo.get(), subInfo.get()});
    // Built after the others: a later menu does not change what an earlier one's items act on.
    const MenuItems aMenu = selection({aInfo.get()});

    nautilus_menu_item_activate(subMenu.item("Burada terminal aç"));
    nautilus_menu_item_activate(aMenu.item("Burada terminal aç"));
    nautilus_menu_item_activate(backgroundMenu.submenu("Yeni dosya").item("Markdown"));
    nautilus_menu_item_activate(backgroundMenu.item("Yapıştır"));
    nautilus_menu_item_activate(bothMenu.item("Şuraya taşı…"));
    nautilus_menu_item_activate(bothMenu.item("Kes"));
    nautilus_menu_item_activate(backgroundMenu.item("Burada terminal aç"));

    const std::vector<OrvAction> expected{
        {.kind = OrvAction::Kind::terminal, .path = sub},
        {.kind = OrvAction::Kind::terminal, .path = shown()},
        {.kind = OrvAction::Kind::newFile, .path = shown(), .fileKind = 1},
        {.kind = OrvAction::Kind::paste},
        {.kind = OrvAction::Kind::moveTo, .path = shown(), .paths = std::vector<std::string>{a, sub}},
        {.kind = OrvAction::Kind::cut},
        {.kind = OrvAction::Kind::terminal, .path = shown()},
    };
    EXPECT_EQ(waitForPosts(expected.size()), expected);
}

TEST_F(ModuleTest, TheNewFileItemAndCopyPathPostNothing) {
    startMainApplication();
    const auto here = localFile(shown(), true);
    const MenuItems menu = background(here.get());
    nautilus_menu_item_activate(menu.item("Yeni dosya"));
    // Without a display the clipboard is out of reach; copying still posts nothing.
    nautilus_menu_item_activate(menu.item("Yolu kopyala"));
    nautilus_menu_item_activate(menu.item("Yapıştır"));
    EXPECT_EQ(waitForPosts(1), std::vector<OrvAction>{{.kind = OrvAction::Kind::paste}});
    runMainContextFor(std::chrono::milliseconds(200));
    EXPECT_EQ(posted.size(), 1u);
}

// The module is loaded through a link; the main application lies three levels above the bundle that
// holds the module's real file, and is launched from there when it is not running.
TEST_F(ModuleTest, LaunchesTheMainApplicationFromTheBundleThatHoldsTheModule) {
    const auto sub = localFile(shown() + "/sub", true);
    const MenuItems menu = selection({sub.get()});
    nautilus_menu_item_activate(menu.item("Burada terminal aç"));
    const auto lines = waitForLogLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(decodeText(lines[0]), (OrvAction{.kind = OrvAction::Kind::terminal, .path = shown() + "/sub"}));
}

}  // namespace
}  // namespace orv::test
