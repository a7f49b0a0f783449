// The built plugin, loaded as Dolphin loads it (through a link in a plugin folder, by KDE Frameworks'
// plugin factory), in a Qt application of the test's own on the offscreen display, asked for actions
// as Dolphin asks: with Dolphin's items and a window that shows a folder in its location bar. The
// actions and their submenu, the locations it leaves alone, the clipboard, and what picking an action
// posts to the main application on a private bus.
//
// Qt's keywords are off (QT_NO_KEYWORDS), so GLib's headers, which the test's bus needs, can follow
// Qt's here; the plugin's own files never meet both.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <KAbstractFileItemActionPlugin>
#include <KConfigGroup>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KIO/UDSEntry>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <KSharedConfig>
#include <KUrlNavigator>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "templates/Templates.h"
#include "tests/end-to-end/AppsTestSupport.h"

// What Qt 5's offscreen display and fontconfig keep to the end of the process (the offscreen display
// never frees its screen), none of it the plugin's: LeakSanitizer asks for this list where the test
// runs under it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace orv::test {
namespace {

// Before main, so before anything of GLib or Qt runs in the process: a home folder of the test's own,
// which GLib resolves once, settings of its own, and Qt's display without a screen.
const TemporaryFolder home;
[[maybe_unused]] const bool environmentSet = ::setenv("HOME", home.path().c_str(), 1) == 0 &&
                                             ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1) == 0 &&
                                             ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;

std::filesystem::path templatesFolder() { return home.path() / ".local/share" / templatesSubfolder; }

// What Qt's logging was given, in order, also handed on to Qt's own handler.
std::vector<std::string> qtMessages;
QtMessageHandler qtHandler = nullptr;

// One Qt application for the test program, as Dolphin has one: made before the first test and
// destroyed after the last, while Qt's own statics are still there.
class QtApplication : public testing::Environment {
public:
    void SetUp() override {
        qtHandler =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                qtMessages.push_back(message.toStdString());
                qtHandler(type, context, message);
            });
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "dolphin";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};
[[maybe_unused]] testing::Environment* const qtApplication = testing::AddGlobalTestEnvironment(new QtApplication);

const std::vector<std::string> kindTitles{"Metin belgesi",      "Markdown",    "Word belgesi", "Excel tablosu",
                                          "Zengin metin (RTF)", "CSV tablosu", "JSON",         "HTML",
                                          "Python betiği",      "Kabuk betiği"};

// A link to the plugin in a folder of its own, as Dolphin finds it below its plugin path.
std::filesystem::path pluginLink() {
    static const TemporaryFolder plugins;
    const auto link = plugins.path() / ORV_TEST_PLUGIN_FOLDER / std::filesystem::path(ORV_TEST_PLUGIN).filename();
    if (!std::filesystem::exists(link)) {
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(ORV_TEST_PLUGIN, link);
    }
    return link;
}

std::unique_ptr<KAbstractFileItemActionPlugin> loadPlugin() {
    const KPluginMetaData metaData(QString::fromStdString(pluginLink().string()));
    auto result = KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(metaData);
    return std::unique_ptr<KAbstractFileItemActionPlugin>(result.plugin);
}

// An item as Dolphin's folder listing describes it: its kind and its permissions, read already.
KFileItem item(const std::string& path, bool isDirectory, mode_t permissions = 0755) {
    KIO::UDSEntry entry;
    entry.fastInsert(KIO::UDSEntry::UDS_NAME, QString::fromStdString(std::filesystem::path(path).filename().string()));
    entry.fastInsert(KIO::UDSEntry::UDS_FILE_TYPE, isDirectory ? S_IFDIR : S_IFREG);
    entry.fastInsert(KIO::UDSEntry::UDS_ACCESS, static_cast<long long>(permissions));
    return KFileItem(entry, QUrl::fromLocalFile(QString::fromStdString(path)));
}

std::vector<std::string> texts(const QList<QAction*>& actions) {
    std::vector<std::string> result;
    for (const QAction* action : actions) result.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return result;
}

QAction* find(const QList<QAction*>& actions, const std::string& text) {
    for (QAction* action : actions)
        if (action->text().toStdString() == text) return action;
    ADD_FAILURE() << "no action \"" << text << "\"";
    return nullptr;
}

QList<QAction*> submenu(const QList<QAction*>& actions, const std::string& text) {
    QAction* parent = find(actions, text);
    return parent != nullptr && parent->menu() != nullptr ? parent->menu()->actions() : QList<QAction*>{};
}

// The test plays Dolphin: a window whose location bar shows a folder, and the plugin of that window.
class DolphinPluginTest : public PrivateBusTest {
protected:
    DolphinPluginTest() {
        folder.addFile("shown/a.txt");
        folder.addFile("shown/b.txt");
        folder.addFolder("shown/sub");
        std::filesystem::remove_all(templatesFolder());
        KSharedConfig::openConfig(QStringLiteral("dolphinrc"))->group(QStringLiteral("ContextMenu")).deleteGroup();
        observation = observer.addObserver(actionNotificationName(),
                                           [this](const std::string& object) { posted.push_back(decodeText(object)); });
        showing(shown());
    }
    ~DolphinPluginTest() override {
        plugin.reset();
        std::filesystem::remove_all(templatesFolder());
    }

    std::string shown() const { return (folder.path() / "shown").string(); }
    void showing(const std::string& path) {
        navigator->setLocationUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    QList<QAction*> actionsFor(const KFileItemList& items, QWidget* parent) {
        return plugin->actions(KFileItemListProperties(items), parent);
    }
    QList<QAction*> actionsFor(const KFileItemList& items) { return actionsFor(items, &window); }
    QList<QAction*> background(mode_t permissions = 0755) { return actionsFor({item(shown(), true, permissions)}); }
    const std::vector<OrvAction>& waitForPosts(std::size_t count) {
        runMainContextUntil([&] { return posted.size() >= count; });
        return posted;
    }

    QWidget window;
    KUrlNavigator* navigator = new KUrlNavigator(&window);
    std::unique_ptr<KAbstractFileItemActionPlugin> plugin = loadPlugin();
    linux_platform::GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter observer{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    std::vector<OrvAction> posted;
};

TEST_F(DolphinPluginTest, TheBackgroundGetsTheContainerMenuAndASelectionTheItemsMenu) {
    ASSERT_TRUE(plugin);
    const std::vector<std::string> container{"Yeni dosya", "Yolu kopyala", "Burada terminal aç"};
    const std::vector<std::string> items{"Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"};
    const auto menu = background();
    EXPECT_EQ(texts(menu), container);
    EXPECT_EQ(texts(submenu(menu, "Yeni dosya")), kindTitles);
    EXPECT_EQ(texts(actionsFor({item(shown() + "/a.txt", false)})), items);
    EXPECT_EQ(texts(actionsFor({item(shown() + "/sub", true), item(shown() + "/a.txt", false)})), items);
    // The same folder, selected in the folder that holds it, and shown.
    EXPECT_EQ(texts(actionsFor({item(shown() + "/sub", true)})), items);
    showing(shown() + "/sub");
    EXPECT_EQ(texts(actionsFor({item(shown() + "/sub", true)})), container);
}

// Dolphin knows a plugin by the name of its file, without its suffix; metadata that gives the plugin
// another makes Plasma 6's Dolphin warn of it at every start, each time it reads the plugins.
TEST_F(DolphinPluginTest, IsKnownByTheNameOfItsFileAloneAsDolphinReadsIt) {
    const auto link = pluginLink();
    const auto before = qtMessages.size();
    const KPluginMetaData metaData(QString::fromStdString(link.string()));
    EXPECT_EQ(metaData.pluginId().toStdString(), link.stem().string());
    EXPECT_EQ(std::vector<std::string>(qtMessages.begin() + static_cast<std::ptrdiff_t>(before), qtMessages.end()),
              std::vector<std::string>{});
}

// With a split view each view has its location bar; the active one shows the folder asked about.
TEST_F(DolphinPluginTest, TheActiveViewsLocationBarTellsTheShownFolder) {
    auto* other = new KUrlNavigator(&window);
    other->setLocationUrl(QUrl::fromLocalFile(QString::fromStdString(shown() + "/sub")));
    other->setActive(false);
    const auto sub = item(shown() + "/sub", true);
    EXPECT_EQ(texts(actionsFor({sub})).front(), "Şuraya taşı…");
    navigator->setActive(false);
    other->setActive(true);
    EXPECT_EQ(texts(actionsFor({sub})).front(), "Yeni dosya");
    // No window, no location bar: a lone folder could be either; a file is a selection.
    EXPECT_TRUE(actionsFor({sub}, nullptr).isEmpty());
    EXPECT_EQ(texts(actionsFor({item(shown() + "/a.txt", false)}, nullptr)).back(), "Burada terminal aç");
}

TEST_F(DolphinPluginTest, LeavesOutMoveToAndCopyToWhereDolphinShowsItsOwn) {
    KSharedConfig::openConfig(QStringLiteral("dolphinrc"))
        ->group(QStringLiteral("ContextMenu"))
        .writeEntry("ShowCopyMoveMenu", true);
    EXPECT_EQ(texts(actionsFor({item(shown() + "/a.txt", false)})),
              (std::vector<std::string>{"Yolu kopyala", "Burada terminal aç"}));
}

TEST_F(DolphinPluginTest, OffersNothingOutsideLocalFoldersNorWherePathsAreNotText) {
    const KFileItem trash(QUrl(QStringLiteral("trash:/")), QString(), S_IFDIR);
    const KFileItem remote(QUrl(QStringLiteral("sftp://host/home/a.txt")), QString(), S_IFREG);
    EXPECT_TRUE(actionsFor({trash}).isEmpty());
    EXPECT_TRUE(actionsFor({trash}, nullptr).isEmpty());
    EXPECT_TRUE(actionsFor({remote}).isEmpty());
    EXPECT_TRUE(actionsFor({item(shown() + "/a.txt", false), remote}).isEmpty());
    EXPECT_TRUE(actionsFor({item(shown() + "/a.txt", false), item(folder.path().string() + "/b", false)}).isEmpty());
    // How Qt reads a name that is not UTF-8.
    EXPECT_TRUE(actionsFor({item(shown() + "/caf\xef\xbf\xbd.txt", false)}).isEmpty());
    EXPECT_TRUE(actionsFor({}).isEmpty());
}

// Each title shows as it is, though Qt reads "&" as the mark of a shortcut, and a pick names the
// template as it is; where the folder is not writable, what would create something is greyed.
TEST_F(DolphinPluginTest, ListsTheTemplatesWithTheirTitlesAsTheyAreAfterASeparator) {
    std::filesystem::create_directories(templatesFolder());
    for (const auto* name : {"A & B.txt", "Not.md"}) std::ofstream{templatesFolder() / name};
    startMainApplication();
    for (const mode_t permissions : {mode_t{0755}, mode_t{0555}}) {
        const bool writable = permissions == 0755;
        const auto menu = background(permissions);
        EXPECT_EQ(find(menu, "Yeni dosya")->isEnabled(), writable);
        EXPECT_TRUE(find(menu, "Burada terminal aç")->isEnabled());
        const auto kinds = submenu(menu, "Yeni dosya");
        auto expected = kindTitles;
        expected.insert(expected.end(), {"-", "A && B.txt", "Not.md"});
        EXPECT_EQ(texts(kinds), expected);
        EXPECT_EQ(find(kinds, "Not.md")->isEnabled(), writable);
        EXPECT_EQ(find(kinds, "Markdown")->isEnabled(), writable);
    }
    const auto kinds = submenu(background(), "Yeni dosya");
    find(kinds, "A && B.txt")->trigger();
    find(kinds, "Markdown")->trigger();
    const std::vector<OrvAction> expected{
        {.kind = OrvAction::Kind::newFromTemplate, .path = shown(), .template_ = "A & B.txt"},
        {.kind = OrvAction::Kind::newFile, .path = shown(), .fileKind = 1},
    };
    EXPECT_EQ(waitForPosts(expected.size()), expected);
}

TEST_F(DolphinPluginTest, ListsATemplateAddedOnTheNextRightClick) {
    EXPECT_EQ(texts(submenu(background(), "Yeni dosya")), kindTitles);
    std::filesystem::create_directories(templatesFolder());
    std::ofstream{templatesFolder() / "Sunum.key"};
    EXPECT_TRUE(runMainContextUntil([&] { return texts(submenu(background(), "Yeni dosya")).back() == "Sunum.key"; }));
}

TEST_F(DolphinPluginTest, CopiesThePathsToTheClipboardInDolphinsOrder) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    find(actionsFor({item(shown() + "/b.txt", false), item(shown() + "/a.txt", false)}), "Yolu kopyala")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), shown() + "/b.txt\n" + shown() + "/a.txt");
    find(background(), "Yolu kopyala")->trigger();
    runMainContextFor(std::chrono::milliseconds(50));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), shown());
    EXPECT_TRUE(posted.empty());
}

// Picked at once, before the plugin's session bus is there: the command waits for it, and the main
// application is launched from the bundle that holds the plugin's real file. A lone selected folder
// opens the terminal in itself by Dolphin's word.
TEST_F(DolphinPluginTest, CarriesOutAPickMadeBeforeTheBusIsThereAndLaunchesTheMainApplication) {
    plugin = loadPlugin();
    find(actionsFor({item(shown() + "/sub", true)}), "Burada terminal aç")->trigger();
    const auto lines = waitForLogLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(decodeText(lines[0]), (OrvAction{.kind = OrvAction::Kind::terminal, .path = shown() + "/sub"}));
    find(actionsFor({item(shown() + "/a.txt", false)}), "Şuraya kopyala…")->trigger();
    const auto both = waitForLogLines(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(decodeText(both[1]),
              (OrvAction{.kind = OrvAction::Kind::copyTo, .path = shown(), .paths = {{shown() + "/a.txt"}}}));
}

// Dolphin keeps the plugin for the window's life and asks it on every right-click: what a menu made is
// gone with the next one.
TEST_F(DolphinPluginTest, TheActionsOfAMenuGoWithTheNextMenu) {
    const auto first = background();
    QPointer<QAction> action = first.front();
    QPointer<QMenu> menu = first.front()->menu();
    background();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(menu.isNull());
}

// Run with QT_NO_GLIB=1 (dolphin_tests_without_glib): Qt's loop is then its own, which the extension's
// posts would never be run by. The plugin says so once, however many windows make one, and offers
// nothing.
TEST_F(DolphinPluginTest, OffersNothingWhereQtDoesNotRunGLibsLoop) {
    if (std::getenv("QT_NO_GLIB") == nullptr) GTEST_SKIP() << "runs with QT_NO_GLIB=1";
    auto second = loadPlugin();
    ASSERT_TRUE(plugin && second);
    EXPECT_TRUE(background().isEmpty());
    EXPECT_TRUE(second->actions(KFileItemListProperties({item(shown() + "/a.txt", false)}), &window).isEmpty());
    std::vector<std::string> told;
    std::copy_if(qtMessages.begin(), qtMessages.end(), std::back_inserter(told),
                 [](const std::string& message) { return message.starts_with("Orv:"); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("GLib"), std::string::npos) << told[0];
}

}  // namespace
}  // namespace orv::test
