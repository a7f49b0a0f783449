// The built GNOME Files module, loaded as GNOME Files loads it, with the real extension library: the
// menus its provider gives for a folder's background and for selected files, the locations it leaves
// alone, the templates it lists and tells GNOME Files about, and what picking an item posts to the
// main application on a private bus.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gio/gunixmounts.h>
#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/end-to-end/AppsTestSupport.h"
#include "tests/nautilus/NautilusTestSupport.h"

namespace orv::test {
namespace {

using linux_platform::GObjectPtr;

// The core's menus without the commands that GNOME Files' own menus offer beside them ("Yapıştır";
// "Kes", "Şuraya taşı…", "Şuraya kopyala…").
const std::vector<std::string> containerTitles{"Yeni dosya", "Yolu kopyala", "Burada terminal aç"};
const std::vector<std::string> itemsTitles{"Yolu kopyala", "Burada terminal aç"};
const std::vector<std::string> kindTitles{"Metin belgesi",      "Markdown",    "Word belgesi", "Excel tablosu",
                                          "Zengin metin (RTF)", "CSV tablosu", "JSON",         "HTML",
                                          "Python betiği",      "Kabuk betiği"};

// The test plays GNOME Files: it owns the process's shared session-bus connection, which the module
// uses as it finds it, and it chooses that the bus going away at a test's end does not end it.
class ModuleTest : public PrivateBusTest {
protected:
    ModuleTest() {
        fileManagerBus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (fileManagerBus) g_dbus_connection_set_exit_on_close(fileManagerBus.get(), FALSE);
        folder.addFile("shown/a.txt");
        folder.addFolder("shown/sub");
        std::filesystem::remove_all(testHome() / "Library");
        observation = observer.addObserver(actionNotificationName(),
                                           [this](const std::string& object) { posted.push_back(decodeText(object)); });
    }
    ~ModuleTest() override {
        provider.reset();
        std::filesystem::remove_all(testHome() / "Library");
    }

    std::string shown() const { return (folder.path() / "shown").string(); }

    MenuItems background(NautilusFileInfo* folderInfo) const {
        return MenuItems(nautilus_menu_provider_get_background_items(provider.get(), folderInfo));
    }
    MenuItems selection(const std::vector<NautilusFileInfo*>& files) const {
        const FileList list(files);
        return MenuItems(nautilus_menu_provider_get_file_items(provider.get(), list.get()));
    }

    // Counts the provider's "items-updated" signals while it lives.
    struct ItemsUpdated {
        explicit ItemsUpdated(NautilusMenuProvider* watched) : provider(watched) {
            handler = g_signal_connect(
                provider, "items-updated",
                G_CALLBACK(+[](NautilusMenuProvider*, gpointer counter) { ++*static_cast<int*>(counter); }), &count);
        }
        ~ItemsUpdated() { g_signal_handler_disconnect(provider, handler); }
        ItemsUpdated(const ItemsUpdated&) = delete;
        ItemsUpdated& operator=(const ItemsUpdated&) = delete;
        NautilusMenuProvider* provider;
        gulong handler = 0;
        int count = 0;
    };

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
    for (const auto& title : {"Yolu kopyala", "Burada terminal aç"}) EXPECT_TRUE(menu.submenu(title).empty()) << title;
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
    for (const std::string uri : {"trash:///", "recent:///", "starred:///", "x-nautilus-search://0/",
                                  "sftp://host/home", "smb://server/share", "network:///"}) {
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

// The actions cannot hold a path that is not text, and the clipboard's text would name another file:
// such a folder, or a selection that holds such a file, gets no menu at all.
TEST_F(ModuleTest, OffersNothingWherePathsAreNotText) {
    const std::string notText = shown() + "/caf\xe9";
    const auto folderNotText = localFile(notText, true);
    const auto fileNotText = localFile(notText + ".txt");
    const auto inFolderNotText = localFile(notText + "/a.txt");
    const auto a = localFile(shown() + "/a.txt");
    EXPECT_TRUE(background(folderNotText.get()).empty());
    EXPECT_TRUE(selection({folderNotText.get()}).empty());
    EXPECT_TRUE(selection({fileNotText.get()}).empty());
    EXPECT_TRUE(selection({a.get(), fileNotText.get()}).empty());
    EXPECT_TRUE(selection({inFolderNotText.get()}).empty());
    // Text that is not ASCII is text.
    const auto turkish = localFile(shown() + "/Şubat", true);
    EXPECT_EQ(background(turkish.get()).labels(), containerTitles);
}

// GNOME Files has told the module each selected item's type: a single selected folder opens the
// terminal in itself by that word, never by a look at the disk (which a hung network mount stalls).
TEST_F(ModuleTest, TheTerminalOpensInTheFolderThatGnomeFilesReportsSelected) {
    startMainApplication();
    struct Case {
        std::string name;
        bool reportedAsFolder;
        std::string opensIn;
    };
    const std::vector<Case> cases{
        {"sub", true, shown() + "/sub"},
        {"sub", false, shown()},            // a folder on the disk that GNOME Files calls a file
        {"gone", true, shown() + "/gone"},  // GNOME Files' folder, gone from the disk since
        {"a.txt", false, shown()},
    };
    std::vector<OrvAction> expected;
    for (const auto& c : cases) {
        const auto item = localFile(shown() + "/" + c.name, c.reportedAsFolder);
        const MenuItems menu = selection({item.get()});
        nautilus_menu_item_activate(menu.item("Burada terminal aç"));
        expected.push_back({.kind = OrvAction::Kind::terminal, .path = c.opensIn});
    }
    EXPECT_EQ(waitForPosts(expected.size()), expected);
}

// As GNOME Files greys its own "New Folder…" where the folder cannot be written.
TEST_F(ModuleTest, WhereTheFolderIsNotWritableTheNewFileItemsAreGreyed) {
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Not.md"};
    for (const bool writable : {true, false}) {
        const auto here = localFile(shown(), true, writable);
        const MenuItems menu = background(here.get());
        EXPECT_EQ(menu.labels(), containerTitles);
        EXPECT_EQ(booleanProperty(menu.item("Yeni dosya"), "sensitive"), writable);
        const MenuItems kinds = menu.submenu("Yeni dosya");
        for (const auto& title : {"Metin belgesi", "Kabuk betiği", "Not.md"})
            EXPECT_EQ(booleanProperty(kinds.item(title), "sensitive"), writable) << title;
        for (const auto& title : {"Yolu kopyala", "Burada terminal aç"})
            EXPECT_TRUE(booleanProperty(menu.item(title), "sensitive")) << title;
    }
}

// The templates folder lies below the home folder of GNOME Files' own process ($HOME, as GLib gives
// it), whatever the user database says; each title shows as it is, though GTK reads "_" as the mark of
// a keyboard shortcut, and a pick names the template as it is.
TEST_F(ModuleTest, ListsTheTemplatesOfTheProcesssHomeWithTheirTitlesAsTheyAre) {
    ASSERT_EQ(std::string(g_get_home_dir()), testHome().string());
    std::filesystem::create_directories(templatesFolder());
    for (const auto* name : {"Haftalık_rapor.docx", "Not__eski_.md"}) std::ofstream{templatesFolder() / name};
    startMainApplication();
    const auto here = localFile(shown(), true);
    const MenuItems menu = background(here.get());
    const MenuItems kinds = menu.submenu("Yeni dosya");
    const auto labels = kinds.labels();
    ASSERT_EQ(labels.size(), kindTitles.size() + 1 + 2);
    EXPECT_EQ(std::vector<std::string>(labels.end() - 2, labels.end()),
              (std::vector<std::string>{"Haftalık__rapor.docx", "Not____eski__.md"}));
    nautilus_menu_item_activate(kinds.item("Haftalık__rapor.docx"));
    nautilus_menu_item_activate(kinds.item("Not____eski__.md"));
    const std::vector<OrvAction> expected{
        {.kind = OrvAction::Kind::newFromTemplate, .path = shown(), .template_ = "Haftalık_rapor.docx"},
        {.kind = OrvAction::Kind::newFromTemplate, .path = shown(), .template_ = "Not__eski_.md"},
    };
    EXPECT_EQ(waitForPosts(expected.size()), expected);
}

// GNOME Files keeps a folder's menu until the folder or the selection changes: the module tells it
// when the templates folder's names change, so that the next right-click on the same background
// lists them.
TEST_F(ModuleTest, TellsGnomeFilesWhenTheTemplatesChange) {
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Not.md"};
    provider = newProvider();  // watching the folder as it is
    const auto here = localFile(shown(), true);
    ItemsUpdated updated(provider.get());
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels().back(), "Not.md");

    std::ofstream{templatesFolder() / "Sunum.key"};
    ASSERT_TRUE(runMainContextUntil([&] { return updated.count > 0; }));
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels().back(), "Sunum.key");

    const int before = updated.count;
    std::filesystem::rename(templatesFolder() / "Sunum.key", templatesFolder() / "Ara.key");
    ASSERT_TRUE(runMainContextUntil([&] { return updated.count > before; }));
    const auto labels = background(here.get()).submenu("Yeni dosya").labels();
    EXPECT_EQ(std::vector<std::string>(labels.end() - 2, labels.end()),
              (std::vector<std::string>{"Ara.key", "Not.md"}));

    const int beforeRemoval = updated.count;
    std::filesystem::remove(templatesFolder() / "Ara.key");
    std::filesystem::remove(templatesFolder() / "Not.md");
    ASSERT_TRUE(runMainContextUntil([&] { return updated.count > beforeRemoval; }));
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels(), kindTitles);
}

// A new user has no templates folder: making it later, with a template in it, counts as a change.
TEST_F(ModuleTest, ATemplatesFolderMadeLaterCountsAsAChange) {
    const auto here = localFile(shown(), true);
    ItemsUpdated updated(provider.get());
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels(), kindTitles);
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Not.md"};
    ASSERT_TRUE(runMainContextUntil([&] { return updated.count > 0; }));
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels().back(), "Not.md");
}

// Templates left where Orv kept them on Linux before are offered while the XDG data folder has no
// templates folder; once it has one, only its own are, and the module tells GNOME Files so.
TEST_F(ModuleTest, TemplatesOfTheFormerFolderAreOfferedUntilTheNewOneIsMade) {
    std::filesystem::create_directories(formerTemplatesFolder());
    std::ofstream{formerTemplatesFolder() / "Eski.md"};
    provider = newProvider();
    const auto here = localFile(shown(), true);
    ItemsUpdated updated(provider.get());
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels().back(), "Eski.md");

    std::ofstream{formerTemplatesFolder() / "Fatura.md"};
    ASSERT_TRUE(runMainContextUntil([&] { return updated.count > 0; })) << "a change in the former folder";
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels().back(), "Fatura.md");

    const int before = updated.count;
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Yeni.md"};
    ASSERT_TRUE(runMainContextUntil([&] { return updated.count > before; })) << "the new folder made";
    const auto labels = background(here.get()).submenu("Yeni dosya").labels();
    EXPECT_EQ(labels.back(), "Yeni.md");
    EXPECT_EQ(
        std::count(labels.begin(), labels.end(), "Eski.md") + std::count(labels.begin(), labels.end(), "Fatura.md"), 0);
}

// "/" is always monitored and holds every local path GNOME Files shows, so the module lists and
// watches no mounts: nothing of it runs on GNOME Files' thread when a mount comes or goes.
TEST_F(ModuleTest, ServesEveryLocalFolderWithoutWatchingTheMounts) {
    GObjectPtr<GUnixMountMonitor> mounts(g_unix_mount_monitor_get());
    EXPECT_FALSE(g_signal_has_handler_pending(mounts.get(),
                                              g_signal_lookup("mounts-changed", G_TYPE_UNIX_MOUNT_MONITOR), 0, FALSE));
    for (const std::string& path :
         std::vector<std::string>{"/", "/media/usb/Belgeler", "/run/media/user/disk", shown()}) {
        const auto there = localFile(path, true);
        EXPECT_EQ(background(there.get()).labels(), containerTitles) << path;
    }
}

// GNOME Files' library keeps every submenu item it is given: a menu asked for again, for the same
// folder or the same selection, is the same items, between menus of the other kind too; another
// folder or selection gets items of its own (the earlier ones act on theirs, below).
TEST_F(ModuleTest, AMenuAskedForAgainIsTheSameItems) {
    const auto here = localFile(shown(), true);
    const auto a = localFile(shown() + "/a.txt");
    const auto sub = localFile(shown() + "/sub", true);
    const MenuItems first = background(here.get());
    const MenuItems files = selection({a.get()});
    const MenuItems again = background(here.get());
    EXPECT_EQ(again.items(), first.items());
    EXPECT_EQ(again.submenu("Yeni dosya").items(), first.submenu("Yeni dosya").items());
    EXPECT_EQ(selection({a.get()}).items(), files.items());
    EXPECT_NE(selection({sub.get()}).items(), files.items());
    EXPECT_NE(selection({a.get(), sub.get()}).items(), files.items());
    EXPECT_NE(background(sub.get()).items(), first.items());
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
    nautilus_menu_item_activate(bothMenu.item("Burada terminal aç"));
    nautilus_menu_item_activate(backgroundMenu.item("Burada terminal aç"));

    const std::vector<OrvAction> expected{
        {.kind = OrvAction::Kind::terminal, .path = sub},
        {.kind = OrvAction::Kind::terminal, .path = shown()},
        {.kind = OrvAction::Kind::newFile, .path = shown(), .fileKind = 1},
        {.kind = OrvAction::Kind::terminal, .path = shown()},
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
    nautilus_menu_item_activate(menu.item("Burada terminal aç"));
    EXPECT_EQ(waitForPosts(1), (std::vector<OrvAction>{{.kind = OrvAction::Kind::terminal, .path = shown()}}));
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
