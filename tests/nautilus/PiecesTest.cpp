// The pieces of the GNOME Files module on their own: which paths the host serves, how a menu becomes
// GNOME Files' items (titles, separators, submenus, greyed items, what an item carries out), and the
// extension without a bus.
#include <errno.h>

#include <functional>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "extension/CommandTag.h"
#include "hosts/module-common/FileManagerHost.h"
#include "hosts/nautilus/NautilusExtension.h"
#include "hosts/nautilus/NautilusLibrary.h"
#include "hosts/nautilus/NautilusMenus.h"
#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/end-to-end/AppsTestSupport.h"
#include "tests/nautilus/NautilusTestSupport.h"

namespace orv::test {
namespace {

using module_common::FileManagerHost;
using nautilus::MenuContext;

TEST(FileManagerHostTest, ServesTheMonitoredFoldersAndWhatLiesBelowThem) {
    FileManagerHost host;
    host.setDirectoryURLs({FileURL::fileURLWithPath("/media/disk", true), FileURL::fileURLWithPath("/srv", true)});
    EXPECT_EQ(host.directories(), (std::vector<std::string>{"/media/disk", "/srv"}));
    struct Case {
        const char* path;
        bool served;
    };
    for (const Case c : {Case{"/media/disk", true}, Case{"/media/disk/a/b", true}, Case{"/srv/x", true},
                         Case{"/media/diskette", false}, Case{"/media", false}, Case{"/", false}, Case{"/home", false}})
        EXPECT_EQ(host.serves(c.path), c.served) << c.path;

    host.setDirectoryURLs({FileURL::fileURLWithPath("/")});
    EXPECT_TRUE(host.serves("/"));
    EXPECT_TRUE(host.serves("/home/user"));
}

TEST(FileManagerHostTest, AnswersAMenusContextOnlyDuringItsCommand) {
    FileManagerHost host;
    const MenuContext context{FileURL::fileURLWithPath("/tmp", true), {FileURL::fileURLWithPath("/tmp/a")}};
    {
        const auto scope = host.command(context);
        EXPECT_EQ(host.targetedURL(), context.targeted);
        EXPECT_EQ(host.selectedItemURLs(), context.selected);
    }
    EXPECT_EQ(host.targetedURL(), std::nullopt);
    EXPECT_EQ(host.selectedItemURLs(), std::vector<FileURL>{});
}

TEST(NautilusMenusTest, SeparatorsAreGapsThatCannotBePickedAndSubmenusAreRealSubmenus) {
    Menu submenu{
        "Yeni dosya",
        {MenuItem{.title = "Metin belgesi", .action = MenuItem::Action::handle, .tag = 100}, MenuItem::separatorItem(),
         MenuItem{.title = "Not_1.md", .action = MenuItem::Action::handle, .tag = 1000}}};
    const Menu menu{
        "",
        {MenuItem{.title = "Yeni dosya", .image = Image{"doc.badge.plus", std::nullopt}, .submenu = submenu},
         MenuItem{.title = "Yolu kopyala", .action = MenuItem::Action::handle, .tag = 3}}};
    std::vector<std::pair<std::int64_t, std::string>> picked;
    const auto context = std::make_shared<const MenuContext>(MenuContext{FileURL::fileURLWithPath("/tmp", true), {}});
    const MenuItems items(
        nautilus::nautilusMenuItems(menu, "orv-test", context, [&](const MenuItem& item, const MenuContext& from) {
            EXPECT_EQ(from.targeted, context->targeted);
            picked.emplace_back(item.tag, item.title);
        }));
    EXPECT_EQ(items.labels(), (std::vector<std::string>{"Yeni dosya", "Yolu kopyala"}));
    EXPECT_EQ(stringProperty(items.item("Yeni dosya"), "icon"), "document-new");
    EXPECT_EQ(stringProperty(items.item("Yolu kopyala"), "icon"), "");

    const MenuItems children = items.submenu("Yeni dosya");
    const auto entries = children.items();
    ASSERT_EQ(entries.size(), 3u);
    // GTK reads one "_" as the mark of a keyboard shortcut and shows "__" as "_".
    EXPECT_EQ(children.labels(), (std::vector<std::string>{"Metin belgesi", " ", "Not__1.md"}));
    EXPECT_TRUE(booleanProperty(entries[0], "sensitive"));
    EXPECT_FALSE(booleanProperty(entries[1], "sensitive"));
    EXPECT_EQ(stringProperty(entries[2], "name"), "orv-test-0-2");

    for (auto* entry : entries) nautilus_menu_item_activate(entry);
    nautilus_menu_item_activate(items.item("Yeni dosya"));
    nautilus_menu_item_activate(items.item("Yolu kopyala"));
    EXPECT_EQ(picked, (std::vector<std::pair<std::int64_t, std::string>>{
                          {100, "Metin belgesi"}, {1000, "Not_1.md"}, {3, "Yolu kopyala"}}));
}

// The module hands over its items and submenus as every libnautilus-extension it is built against takes
// them: appending an item and setting a submenu each take a reference of their own, so that both outlive
// the module's references, and the submenu lives as long as the item that holds it.
TEST(NautilusMenusTest, TheLibraryTakesAReferenceOfItsOwnOfEachAppendedItemAndSubmenu) {
    using Library = nautilus::NautilusLibrary;
    auto* parent = Library::newItem("parent", "Yeni dosya", nullptr);
    auto* submenu = Library::newMenu();
    auto* child = Library::newItem("child", "Metin belgesi", nullptr);
    gpointer submenuAlive = submenu;
    gpointer childAlive = child;
    g_object_add_weak_pointer(G_OBJECT(submenu), &submenuAlive);
    g_object_add_weak_pointer(G_OBJECT(child), &childAlive);

    Library::append(submenu, child);
    g_object_unref(child);
    Library::setSubmenu(parent, submenu);
    g_object_unref(submenu);
    EXPECT_NE(childAlive, nullptr);
    EXPECT_NE(submenuAlive, nullptr);

    g_object_unref(parent);
    EXPECT_EQ(submenuAlive, nullptr);
    // The library keeps its reference of a submenu's items past the submenu's end, in 43 as in 48.
    if (childAlive != nullptr) g_object_remove_weak_pointer(G_OBJECT(childAlive), &childAlive);
}

// The failure ends in the item, and is told once in the file manager's log, naming its process.
TEST(NautilusMenusTest, ACommandThatThrowsEndsInsideTheItemNotInTheFileManager) {
    std::vector<std::string> logged;
    const guint handler = g_log_set_handler(
        "Orv", G_LOG_LEVEL_MASK,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
            static_cast<std::vector<std::string>*>(data)->push_back(message);
        },
        &logged);
    const std::string process = program_invocation_short_name;
    const struct {
        std::function<void()> fail;
        std::string told;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "a command failed in " + process + ": std::bad_alloc"},
        {[] { throw 42; }, "a command failed in " + process + ": something that is no exception was thrown"},
    };
    for (const auto& failure : cases) {
        logged.clear();
        int calls = 0;
        const Menu menu{"", {MenuItem{.title = "Kes", .action = MenuItem::Action::handle, .tag = 1}}};
        const MenuItems items(nautilus::nautilusMenuItems(menu, "orv-test", std::make_shared<const MenuContext>(),
                                                          [&](const MenuItem&, const MenuContext&) {
                                                              ++calls;
                                                              failure.fail();
                                                          }));
        nautilus_menu_item_activate(items.item("Kes"));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(logged, std::vector<std::string>{failure.told});
    }
    g_log_remove_handler("Orv", handler);
}

TEST(NautilusMenusTest, AnEmptyMenuIsNoList) {
    EXPECT_EQ(nautilus::nautilusMenuItems(Menu{}, "orv-test", std::make_shared<const MenuContext>(), {}), nullptr);
}

// Without the session bus the extension has none: it never connects on its own, so nothing it does
// reaches the bus of the process, which belongs to the file manager.
class NoBusTest : public PrivateBusTest {};

TEST_F(NoBusTest, WithoutABusNothingIsPosted) {
    startMainApplication();
    linux_platform::GObjectPtr<GDBusConnection> shared(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    ASSERT_TRUE(shared);
    g_dbus_connection_set_exit_on_close(shared.get(), FALSE);
    auto observerBus = bus.connect();
    linux_platform::DbusNotificationCenter observer(observerBus.get());
    std::vector<std::string> heard;
    const auto observation =
        observer.addObserver(actionNotificationName(), [&](const std::string& object) { heard.push_back(object); });
    const auto withoutBus = nautilus::NautilusExtension::make({nullptr, "", [] {}});
    const auto withBus = nautilus::NautilusExtension::make({shared.get(), "", [] {}});
    EXPECT_EQ(withoutBus->host().directories(), std::vector<std::string>{"/"});
    const MenuItem terminal{
        .title = "Burada terminal aç", .action = MenuItem::Action::handle, .tag = command_tag::terminal};
    withoutBus->activate(terminal, MenuContext{FileURL::fileURLWithPath("/without", true), {}});
    withBus->activate(terminal, MenuContext{FileURL::fileURLWithPath("/with", true), {}});
    // Both would go out on the one connection of the process, in the order picked.
    ASSERT_TRUE(runMainContextUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(decodeText(heard.front()), (OrvAction{.kind = OrvAction::Kind::terminal, .path = "/with"}));
}

}  // namespace
}  // namespace orv::test
