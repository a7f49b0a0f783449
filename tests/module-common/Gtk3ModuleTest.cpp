// The built module of a GTK 3 file manager (Nemo's, Caja's or Thunar's), loaded as its file manager loads it,
// with the real extension library: one set of cases for both, compiled once for each with its
// library's description (ORV_TEST_LIBRARY names the header, ORV_TEST_MODULE the built module). The
// menus its provider gives for a folder's background and for selected files, the locations it leaves
// alone, the templates it lists and tells the file manager about, and what picking an item posts to
// the main application on a private bus.
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "templates/Templates.h"
#include "tests/end-to-end/AppsTestSupport.h"
#include "tests/module-common/ModuleFileInfo.h"
#include ORV_TEST_LIBRARY

namespace orv::test {
namespace {

// One suite name for each file manager (ORV_TEST_SUITE), so that CTest tells their cases apart.
#define Gtk3ModuleTest ORV_TEST_SUITE

using linux_platform::GObjectPtr;
using Library = TestLibrary;
using FileInfo = Library::FileInfo;

const std::vector<std::string> kindTitles{"Metin belgesi",      "Markdown",    "Word belgesi", "Excel tablosu",
                                          "Zengin metin (RTF)", "CSV tablosu", "JSON",         "HTML",
                                          "Python betiği",      "Kabuk betiği"};

// Before main, so before anything of GLib runs in the process: a home folder of the test's own, which
// GLib resolves once, with the XDG data folder below it, and settings in memory, never the user's.
const TemporaryFolder home;
[[maybe_unused]] const bool environmentSet = ::setenv("HOME", home.path().c_str(), 1) == 0 &&
                                             ::unsetenv("XDG_DATA_HOME") == 0 &&
                                             ::setenv("GSETTINGS_BACKEND", "memory", 1) == 0;

std::filesystem::path templatesFolder() { return home.path() / ".local/share" / templatesSubfolder; }

using FileInfoPtr = GObjectPtr<FileInfo>;

FileInfoPtr fileInfo(GFile* location, bool isDirectory, bool writable = true) {
    return ModuleFileInfo<Library>::make(location, isDirectory, writable);
}
FileInfoPtr localFile(const std::string& path, bool isDirectory = false, bool writable = true) {
    return fileInfo(g_file_new_for_path(path.c_str()), isDirectory, writable);
}
FileInfoPtr fileAt(const std::string& uri, bool isDirectory = false) {
    return fileInfo(g_file_new_for_uri(uri.c_str()), isDirectory);
}

// A type module whose loading loads the built module through a link in a folder of its own (the file
// manager's extensions folder holds such a link), with lazy, local binding, as the file managers'
// own type modules do: the entry points are looked up by the library's prefix ("nemo_module_",
// "thunar_extension_"), and the module is handed the type module itself, which is also whatever
// else the library's modules are handed (Thunar's provider plugin).
struct TestTypeModule {
    GTypeModule parent;
};
struct TestTypeModuleClass {
    GTypeModuleClass parent;
};

GType loadedProviderType = 0;
// The module's shutdown entry point. Each test ends with it, as the file manager would unload the
// module, so that no test finds what the one before left (Thunar's providers share an extension for
// the module's life, with the bus of the test that made it).
void (*shutdownModule)() = nullptr;

// The interfaces of the library's own that its modules are handed, where it has any (Thunar's plugin),
// with the properties they declare.
template <class L>
void addModuleInterfaces(GType moduleType) {
    if constexpr (requires { L::addModuleInterfaces(moduleType); }) L::addModuleInterfaces(moduleType);
}
template <class L>
void initModuleClass(GObjectClass* moduleClass) {
    if constexpr (requires { L::initModuleClass(moduleClass); }) L::initModuleClass(moduleClass);
}

gboolean loadModule(GTypeModule* module) {
    static const TemporaryFolder folder;
    const auto link = folder.path() / "extensions" / std::filesystem::path(ORV_TEST_MODULE).filename();
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(ORV_TEST_MODULE, link);
    void* handle = ::dlopen(link.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return FALSE;
    const std::string prefix = Library::entryPointPrefix;
    // Called as the file manager calls it, with its own type of module: a call through another
    // function type is undefined, however alike the pointers.
    using Initialize = void (*)(Library::TypeModule*);
    using ListTypes = void (*)(const GType**, int*);
    auto initialize = reinterpret_cast<Initialize>(::dlsym(handle, (prefix + "initialize").c_str()));
    auto listTypes = reinterpret_cast<ListTypes>(::dlsym(handle, (prefix + "list_types").c_str()));
    shutdownModule = reinterpret_cast<void (*)()>(::dlsym(handle, (prefix + "shutdown").c_str()));
    if (initialize == nullptr || listTypes == nullptr || shutdownModule == nullptr) return FALSE;
    initialize(reinterpret_cast<Library::TypeModule*>(module));
    const GType* types = nullptr;
    int count = 0;
    listTypes(&types, &count);
    if (count != 1) return FALSE;
    loadedProviderType = types[0];
    return TRUE;
}

GType providerType() {
    static const GType type = [] {
        const GTypeInfo info{
            sizeof(TestTypeModuleClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) {
                auto* moduleClass = static_cast<GTypeModuleClass*>(klass);
                moduleClass->load = &loadModule;
                moduleClass->unload = [](GTypeModule*) {};
                initModuleClass<Library>(G_OBJECT_CLASS(klass));
            },
            nullptr,
            nullptr,
            sizeof(TestTypeModule),
            0,
            nullptr,
            nullptr,
        };
        const GType moduleType =
            g_type_register_static(G_TYPE_TYPE_MODULE, "OrvTestTypeModule", &info, static_cast<GTypeFlags>(0));
        addModuleInterfaces<Library>(moduleType);
        // Kept for the process: a type module never gives its types back.
        auto* module = G_TYPE_MODULE(g_object_new(moduleType, nullptr));
        if (g_type_module_use(module) == FALSE)
            throw std::runtime_error("the module cannot be loaded: " ORV_TEST_MODULE);
        return loadedProviderType;
    }();
    return type;
}

// The items a provider returned, owned until destroyed.
class MenuItems {
public:
    explicit MenuItems(GList* items) : items_(items) {}
    ~MenuItems() {
        if (items_ != nullptr) Library::freeItems(items_);
    }
    MenuItems(MenuItems&& other) noexcept : items_(other.items_) { other.items_ = nullptr; }
    MenuItems(const MenuItems&) = delete;
    MenuItems& operator=(const MenuItems&) = delete;

    bool empty() const { return items_ == nullptr; }
    std::vector<GObject*> items() const {
        std::vector<GObject*> items;
        for (GList* item = items_; item != nullptr; item = item->next) items.push_back(G_OBJECT(item->data));
        return items;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> labels;
        for (auto* item : items()) labels.push_back(stringProperty(item, "label"));
        return labels;
    }
    GObject* item(const std::string& label) const {
        for (auto* item : items())
            if (stringProperty(item, "label") == label) return item;
        ADD_FAILURE() << "no item \"" << label << "\"";
        return nullptr;
    }
    MenuItems submenu(const std::string& label) const {
        GObject* parent = item(label);
        if (parent == nullptr) return MenuItems(nullptr);
        GObject* menu = nullptr;
        g_object_get(parent, "menu", &menu, nullptr);
        if (menu == nullptr) return MenuItems(nullptr);
        GList* children = Library::menuItems(menu);
        g_object_unref(menu);
        return MenuItems(children);
    }

    static std::string stringProperty(GObject* item, const char* name) {
        gchar* value = nullptr;
        g_object_get(item, name, &value, nullptr);
        linux_platform::GCharPtr owned(value);
        return value != nullptr ? std::string(value) : std::string();
    }
    static bool booleanProperty(GObject* item, const char* name) {
        gboolean value = FALSE;
        g_object_get(item, name, &value, nullptr);
        return value != FALSE;
    }

private:
    GList* items_;
};

// A library's own separator item (Nemo's), or, where it has none (Caja, Thunar), a blank row that
// cannot be picked.
template <class L = Library>
void expectSeparator(GObject* item) {
    if constexpr (requires { L::expectSeparator(item); }) {
        L::expectSeparator(item);
    } else {
        EXPECT_EQ(MenuItems::stringProperty(item, "label"), " ");
        EXPECT_FALSE(MenuItems::booleanProperty(item, "sensitive"));
    }
}

// The test plays the file manager: it owns the process's shared session-bus connection, which the
// module uses as it finds it, and it chooses that the bus going away at a test's end does not end it.
class Gtk3ModuleTest : public PrivateBusTest {
protected:
    Gtk3ModuleTest() {
        fileManagerBus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (fileManagerBus) g_dbus_connection_set_exit_on_close(fileManagerBus.get(), FALSE);
        folder.addFile("shown/a.txt");
        folder.addFolder("shown/sub");
        std::filesystem::remove_all(templatesFolder());
        observation = observer.addObserver(actionNotificationName(),
                                           [this](const std::string& object) { posted.push_back(decodeText(object)); });
    }
    ~Gtk3ModuleTest() override {
        provider.reset();
        shutdownModule();
        std::filesystem::remove_all(templatesFolder());
    }

    std::string shown() const { return (folder.path() / "shown").string(); }
    MenuItems background(FileInfo* folderInfo) const {
        return MenuItems(Library::backgroundItems(provider.get(), folderInfo));
    }
    MenuItems selection(const std::vector<FileInfo*>& files) const {
        GList* list = nullptr;
        for (auto it = files.rbegin(); it != files.rend(); ++it) list = g_list_prepend(list, *it);
        MenuItems items(Library::fileItems(provider.get(), list));
        g_list_free(list);
        return items;
    }
    const std::vector<OrvAction>& waitForPosts(std::size_t count) {
        runMainContextUntil([&] { return posted.size() >= count; });
        return posted;
    }
    static GObjectPtr<Library::Provider> newProvider() {
        return GObjectPtr<Library::Provider>(static_cast<Library::Provider*>(g_object_new(providerType(), nullptr)));
    }

    GObjectPtr<GDBusConnection> fileManagerBus;
    GObjectPtr<Library::Provider> provider = newProvider();
    GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter observer{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    std::vector<OrvAction> posted;
};

TEST_F(Gtk3ModuleTest, TheModuleAddsOneMenuProvider) {
    EXPECT_TRUE(g_type_is_a(providerType(), Library::providerInterface()));
}

TEST_F(Gtk3ModuleTest, BackgroundMenuIsTheContainerMenuWithoutTheFileManagersOwnCommands) {
    const auto here = localFile(shown(), true);
    const MenuItems menu = background(here.get());
    EXPECT_EQ(menu.labels(), Library::containerTitles());
    EXPECT_EQ(menu.submenu("Yeni dosya").labels(), kindTitles);
    EXPECT_EQ(MenuItems::stringProperty(menu.item("Yeni dosya"), "icon"), "document-new");
    EXPECT_EQ(MenuItems::stringProperty(menu.item("Burada terminal aç"), "icon"), "utilities-terminal");
}

TEST_F(Gtk3ModuleTest, SelectionMenuIsTheItemsMenuWithoutTheFileManagersOwnCommands) {
    const auto a = localFile(shown() + "/a.txt");
    const auto sub = localFile(shown() + "/sub", true);
    EXPECT_EQ(selection({a.get()}).labels(), Library::itemsTitles());
    EXPECT_EQ(selection({sub.get(), a.get()}).labels(), Library::itemsTitles());
}

TEST_F(Gtk3ModuleTest, EveryItemHasAnIdentifierUniqueInItsMenuThatCanNameAnAction) {
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Not.md"};
    const auto here = localFile(shown(), true);
    const auto a = localFile(shown() + "/a.txt");
    const std::regex actionName("[A-Za-z0-9-]+");
    const MenuItems container = background(here.get());
    const MenuItems kinds = container.submenu("Yeni dosya");
    const MenuItems items = selection({a.get()});
    for (const auto& menu : {container.items(), kinds.items(), items.items()}) {
        std::set<std::string> names;
        for (auto* item : menu) {
            const std::string name = MenuItems::stringProperty(item, "name");
            EXPECT_TRUE(std::regex_match(name, actionName)) << name;
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
}

TEST_F(Gtk3ModuleTest, OffersNothingOutsideLocalFoldersNorWherePathsAreNotText) {
    for (const std::string uri : {"trash:///", "recent:///", "sftp://host/home", "smb://server/share", "network:///"}) {
        const auto there = fileAt(uri, true);
        EXPECT_TRUE(background(there.get()).empty()) << uri;
    }
    const auto trashed = fileAt("trash:///a.txt");
    const auto local = localFile(shown() + "/a.txt");
    const auto elsewhere = localFile(folder.path().string() + "/b.txt");
    const auto notText = localFile(shown() + "/caf\xe9.txt");
    const auto folderNotText = localFile(shown() + "/caf\xe9", true);
    EXPECT_TRUE(selection({trashed.get()}).empty());
    EXPECT_TRUE(selection({local.get(), trashed.get()}).empty());
    EXPECT_TRUE(selection({local.get(), elsewhere.get()}).empty());
    EXPECT_TRUE(selection({local.get(), notText.get()}).empty());
    EXPECT_TRUE(background(folderNotText.get()).empty());
    EXPECT_TRUE(selection({}).empty());
}

// Each title shows as it is, though GTK reads "_" as the mark of a keyboard shortcut, and a pick names
// the template as it is; where the folder is not writable, what would create something is greyed.
TEST_F(Gtk3ModuleTest, ListsTheTemplatesWithTheirTitlesAsTheyAreAfterASeparator) {
    std::filesystem::create_directories(templatesFolder());
    for (const auto* name : {"Haftalık_rapor.docx", "Not.md"}) std::ofstream{templatesFolder() / name};
    startMainApplication();
    for (const bool writable : {true, false}) {
        const auto here = localFile(shown(), true, writable);
        const MenuItems menu = background(here.get());
        EXPECT_EQ(MenuItems::booleanProperty(menu.item("Yeni dosya"), "sensitive"), writable);
        const MenuItems kinds = menu.submenu("Yeni dosya");
        const auto labels = kinds.labels();
        ASSERT_EQ(labels.size(), kindTitles.size() + 1 + 2);
        EXPECT_EQ(std::vector<std::string>(labels.end() - 2, labels.end()),
                  (std::vector<std::string>{"Haftalık__rapor.docx", "Not.md"}));
        expectSeparator(kinds.items()[kindTitles.size()]);
        EXPECT_EQ(MenuItems::booleanProperty(kinds.item("Not.md"), "sensitive"), writable);
    }
    const auto here = localFile(shown(), true);
    const MenuItems menu = background(here.get());
    Library::activate(menu.submenu("Yeni dosya").item("Haftalık__rapor.docx"));
    Library::activate(menu.submenu("Yeni dosya").item("Markdown"));
    const std::vector<OrvAction> expected{
        {.kind = OrvAction::Kind::newFromTemplate, .path = shown(), .template_ = "Haftalık_rapor.docx"},
        {.kind = OrvAction::Kind::newFile, .path = shown(), .fileKind = 1},
    };
    EXPECT_EQ(waitForPosts(expected.size()), expected);
}

// The module keeps the templates folder's listing between the changes its watch reports, and tells a
// file manager that keeps a folder's menu until the folder or the selection changes (Nemo, Caja) that
// its items changed, so that the next right-click lists what the folder holds then.
TEST_F(Gtk3ModuleTest, ListsTheTemplatesAsTheFolderHoldsThemAfterEachChange) {
    int updated = 0;
    gulong handler = 0;
    if constexpr (Library::emitsItemsUpdated)
        handler =
            g_signal_connect(provider.get(), "items-updated",
                             G_CALLBACK(+[](gpointer, gpointer counter) { ++*static_cast<int*>(counter); }), &updated);
    const auto here = localFile(shown(), true);
    const auto lastTemplate = [&] { return background(here.get()).submenu("Yeni dosya").labels().back(); };
    EXPECT_EQ(background(here.get()).submenu("Yeni dosya").labels(), kindTitles);
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Sunum.key"};
    EXPECT_TRUE(runMainContextUntil(
        [&] { return lastTemplate() == "Sunum.key" && (!Library::emitsItemsUpdated || updated > 0); }));
    std::filesystem::rename(templatesFolder() / "Sunum.key", templatesFolder() / "Teklif.key");
    EXPECT_TRUE(runMainContextUntil([&] { return lastTemplate() == "Teklif.key"; }));
    std::filesystem::remove(templatesFolder() / "Teklif.key");
    EXPECT_TRUE(runMainContextUntil([&] { return lastTemplate() == kindTitles.back(); }));
    if (handler != 0) g_signal_handler_disconnect(provider.get(), handler);
}

// A single selected folder opens the terminal in itself by the file manager's word, never by a look
// at the disk; the main application is launched from the bundle that holds the module's real file.
TEST_F(Gtk3ModuleTest, LaunchesTheMainApplicationFromTheBundleAndOpensTheTerminalWhereTheFileManagerSays) {
    const auto sub = localFile(shown() + "/sub", true);
    const auto subAsFile = localFile(shown() + "/sub", false);
    Library::activate(selection({sub.get()}).item("Burada terminal aç"));
    const auto lines = waitForLogLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(decodeText(lines[0]), (OrvAction{.kind = OrvAction::Kind::terminal, .path = shown() + "/sub"}));
    Library::activate(selection({subAsFile.get()}).item("Burada terminal aç"));
    const auto both = waitForLogLines(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(decodeText(both[1]), (OrvAction{.kind = OrvAction::Kind::terminal, .path = shown()}));
}

TEST_F(Gtk3ModuleTest, CopyingThePathWithoutADisplayPostsNothing) {
    startMainApplication();
    const auto here = localFile(shown(), true);
    const MenuItems menu = background(here.get());
    Library::activate(menu.item("Yeni dosya"));
    Library::activate(menu.item("Yolu kopyala"));
    Library::activate(menu.item("Burada terminal aç"));
    EXPECT_EQ(waitForPosts(1), (std::vector<OrvAction>{{.kind = OrvAction::Kind::terminal, .path = shown()}}));
    runMainContextFor(std::chrono::milliseconds(200));
    EXPECT_EQ(posted.size(), 1u);
}

// What only one of the file managers has: cases on the same fixture, which include nothing.
#include ORV_TEST_LIBRARY_CASES

}  // namespace
}  // namespace orv::test
