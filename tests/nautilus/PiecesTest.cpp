// The pieces of the GNOME Files module on their own: which paths the host serves, how a menu becomes
// GNOME Files' items (separators, submenus, what an item carries out), and the monitored set kept
// current on mounts and unmounts.
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/nautilus/NautilusExtension.h"
#include "hosts/nautilus/NautilusHost.h"
#include "hosts/nautilus/NautilusMenus.h"
#include "tests/apps/AppsTestSupport.h"
#include "tests/nautilus/NautilusTestSupport.h"

namespace orv::test {
namespace {

using nautilus::MenuContext;
using nautilus::NautilusHost;

TEST(NautilusHostTest, ServesTheMonitoredFoldersAndWhatLiesBelowThem) {
    NautilusHost host;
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

TEST(NautilusHostTest, AnswersAMenusContextOnlyDuringItsCommand) {
    NautilusHost host;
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
    Menu submenu{"Yeni dosya",
                 {MenuItem{.title = "Metin belgesi", .action = MenuItem::Action::handle, .tag = 100},
                  MenuItem::separatorItem(),
                  MenuItem{.title = "Not.md", .action = MenuItem::Action::handle, .tag = 1000}}};
    const Menu menu{"",
                    {MenuItem{.title = "Yeni dosya", .image = Image{"doc.badge.plus", std::nullopt}, .submenu = submenu},
                     MenuItem{.title = "Yolu kopyala", .action = MenuItem::Action::handle, .tag = 3}}};
    std::vector<std::pair<std::int64_t, std::string>> picked;
    const auto context = std::make_shared<const MenuContext>(MenuContext{FileURL::fileURLWithPath("/tmp", true), {}});
    const MenuItems items(nautilus::nautilusMenuItems(menu, "orv-test", context,
                                                      [&](const MenuItem& item, const MenuContext& from) {
                                                          EXPECT_EQ(from.targeted, context->targeted);
                                                          picked.emplace_back(item.tag, item.title);
                                                      }));
    EXPECT_EQ(items.labels(), (std::vector<std::string>{"Yeni dosya", "Yolu kopyala"}));
    EXPECT_EQ(stringProperty(items.item("Yeni dosya"), "icon"), "document-new");
    EXPECT_EQ(stringProperty(items.item("Yolu kopyala"), "icon"), "");

    const MenuItems children = items.submenu("Yeni dosya");
    const auto entries = children.items();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(children.labels(), (std::vector<std::string>{"Metin belgesi", "", "Not.md"}));
    EXPECT_TRUE(booleanProperty(entries[0], "sensitive"));
    EXPECT_FALSE(booleanProperty(entries[1], "sensitive"));
    EXPECT_EQ(stringProperty(entries[2], "name"), "orv-test-0-2");

    for (auto* entry : entries) nautilus_menu_item_activate(entry);
    nautilus_menu_item_activate(items.item("Yeni dosya"));
    nautilus_menu_item_activate(items.item("Yolu kopyala"));
    EXPECT_EQ(picked, (std::vector<std::pair<std::int64_t, std::string>>{{100, "Metin belgesi"}, {1000, "Not.md"}, {3, "Yolu kopyala"}}));
}

TEST(NautilusMenusTest, ACommandThatThrowsEndsInsideTheItemNotInTheFileManager) {
    const Menu menu{"", {MenuItem{.title = "Kes", .action = MenuItem::Action::handle, .tag = 1}}};
    int calls = 0;
    const MenuItems items(nautilus::nautilusMenuItems(menu, "orv-test", std::make_shared<const MenuContext>(),
                                                      [&](const MenuItem&, const MenuContext&) {
                                                          ++calls;
                                                          throw std::bad_alloc();
                                                      }));
    nautilus_menu_item_activate(items.item("Kes"));
    EXPECT_EQ(calls, 1);
}

TEST(NautilusMenusTest, AnEmptyMenuIsNoList) {
    EXPECT_EQ(nautilus::nautilusMenuItems(Menu{}, "orv-test", std::make_shared<const MenuContext>(), {}), nullptr);
}

class MonitoredSetTest : public PrivateBusTest {};

TEST_F(MonitoredSetTest, FollowsMountsAndUnmounts) {
    MountTableFile table(folder.path() / "mounts");
    table.addLine("/dev/sda1 / ext4 rw 0 0");
    auto connection = bus.connect();
    const auto extension = nautilus::NautilusExtension::make({connection.get(), "", table.path().string()});
    EXPECT_EQ(extension->host().directories(), std::vector<std::string>{"/"});

    table.mount("/media/usb");
    EXPECT_TRUE(runMainContextUntil([&] { return extension->host().directories().size() == 2; }));
    EXPECT_EQ(extension->host().directories(), (std::vector<std::string>{"/", "/media/usb"}));
    table.unmount("/media/usb");
    EXPECT_TRUE(runMainContextUntil([&] { return extension->host().directories().size() == 1; }));
    EXPECT_EQ(extension->host().directories(), std::vector<std::string>{"/"});
}

}  // namespace
}  // namespace orv::test
