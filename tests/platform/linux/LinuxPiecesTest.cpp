// The small Linux components: the bundle found from the executable's path, the files a process has
// mapped, the system symbols, the pasteboard with a desktop clipboard tool and the holder of GLib's
// objects.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "extension/FinderSync.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/FreedesktopSymbols.h"
#include "platform/linux/GObjectPtr.h"
#include "platform/linux/LinuxBundle.h"
#include "platform/linux/LinuxPasteboard.h"
#include "platform/linux/PeerProcess.h"
#include "platform/linux/XdgApplicationSupport.h"
#include "tests/platform/TestSupport.h"

namespace orv::linux_platform {
namespace {

using test::ScopedEnvironment;
using test::TemporaryFolder;

// A holder adopts the reference of what it is made from, takes one of its own through refGObject or
// a copy, and gives back exactly the one it holds.
TEST(GObjectPtrTest, AdoptsOrTakesAReferenceAndGivesBackItsOwn) {
    // Starts with one reference, which `adopted` takes over below.
    GCancellable* object = g_cancellable_new();
    // Reads the count from the object itself, which must therefore still be alive: without the
    // extra reference taken next, the last count would read freed memory.
    const auto references = [&] { return G_OBJECT(object)->ref_count; };
    g_object_ref(object);  // the test's own, kept to the end
    {
        // Adopting adds nothing: one reference from g_cancellable_new and the test's own make 2.
        const GObjectPtr<GCancellable> adopted(object);
        EXPECT_EQ(references(), 2u);
        {
            // From 2, `taken`, `copied` and `moved` add one reference each, which makes 5. The
            // move into `movedTo` hands its reference over, so the count stays at 5 and `moved` is
            // empty.
            const GObjectPtr<GCancellable> taken = refGObject(object);
            const GObjectPtr<GCancellable> copied = adopted;
            GObjectPtr<GCancellable> moved = refGObject(object);
            const GObjectPtr<GCancellable> movedTo = std::move(moved);
            EXPECT_FALSE(moved);
            EXPECT_EQ(references(), 5u);
            // A holder that was moved from can be used again: the assignment raises the count to 6
            // and reset() brings it back to 5.
            moved = adopted;
            moved.reset();
            EXPECT_EQ(references(), 5u);
        }
        // The three inner holders that still held a reference gave it back: 5 - 3 = 2.
        EXPECT_EQ(references(), 2u);
    }
    EXPECT_EQ(references(), 1u);
    // Null gives an empty holder. The type is spelled out because nullptr has none to deduce it
    // from.
    EXPECT_FALSE(refGObject<GCancellable>(nullptr));
    g_object_unref(object);
}

// The three levels apply only when the executable lies directly in Contents/MacOS. With one of the
// two folder names missing, as in /opt/x/MacOS/tool, the bundle is the executable's own folder.
TEST(LinuxBundleTest, IsThreeLevelsAboveAnExecutableInContentsMacOS) {
    struct Case {
        const char* executable;
        const char* bundle;
    };
    const Case cases[] = {
        {"/opt/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/orv-host",
         "/opt/Orv.app/Contents/PlugIns/OrvFinderExtension.appex"},
        {"/opt/Orv.app/Contents/MacOS/Orv", "/opt/Orv.app"},
        {"/usr/bin/orv-host", "/usr/bin"},
        {"/opt/x/Contents/Resources/tool", "/opt/x/Contents/Resources"},
        {"/opt/x/MacOS/tool", "/opt/x/MacOS"},
    };
    for (const auto& c : cases) EXPECT_EQ(LinuxBundle(c.executable).mainBundleURL().path(), c.bundle) << c.executable;
}

// Holds as long as the test's binary is not itself built into a Contents/MacOS folder, where the
// bundle would be further up.
TEST(LinuxBundleTest, OfThisProcessIsTheFolderOfItsExecutable) {
    const auto executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(LinuxBundle().mainBundleURL().path(), executable.parent_path().string());
}

// Collects the paths in the order they are given, since the tests compare that order too. A URL
// that is not marked as a folder fails the calling test but does not stop the collecting.
std::vector<std::string> paths(const ApplicationSupport& support) {
    std::vector<std::string> found;
    for (const auto& url : support.applicationSupportDirectories()) {
        EXPECT_TRUE(url.hasDirectoryPath()) << url.path();
        found.push_back(url.path());
    }
    return found;
}

TEST(MappedFilesTest, ReadsEachFileOfAProcessMapsOnceByDeviceAndInode) {
    struct Case {
        const char* name;
        std::string maps;
        std::vector<FileIdentity> files;
    };
    // The maps give the device as major:minor in hexadecimal and the inode in decimal: "103:2a 42"
    // is makedev(0x103, 0x2a) with inode 42.
    const FileIdentity module{makedev(0xfe, 0x01), 1234567};
    const FileIdentity libc{makedev(0x103, 0x2a), 42};
    // Lines with device 00:00 and inode 0 have no file behind them and give nothing. A malformed
    // line is skipped without an error: a device without a colon, a minor number that is not
    // hexadecimal, or an inode with a letter in it (4x2).
    const Case cases[] = {
        {"a module, twice, and libc",
         "55d0c1a00000-55d0c1a02000 r--p 00000000 fe:01 1234567                    /usr/lib/orv/liborv-nemo.so\n"
         "55d0c1a02000-55d0c1a09000 r-xp 00002000 fe:01 1234567                    /usr/lib/orv/liborv-nemo.so\n"
         "7f1c2e000000-7f1c2e028000 r--p 00000000 103:2a 42                        "
         "/usr/lib/x86_64-linux-gnu/libc.so.6\n",
         {module, libc}},
        {"anonymous mappings, the heap and the stack",
         "7f1c2e200000-7f1c2e300000 rw-p 00000000 00:00 0 \n"
         "55d0c2000000-55d0c2100000 rw-p 00000000 00:00 0                          [heap]\n"
         "7ffd1a000000-7ffd1a021000 rw-p 00000000 00:00 0                          [stack]",
         {}},
        {"a deleted file, a name with spaces, no final line feed",
         "7f1c2e000000-7f1c2e028000 r-xp 00000000 fe:01 1234567 /tmp/a b/liborv-nemo.so (deleted)",
         {module}},
        {"lines that are not of that form",
         "\nnot a mapping\n7f1c2e000000-7f1c2e028000 r--p 00000000 fe01 42 /x\n"
         "7f1c2e000000-7f1c2e028000 r--p 00000000 fe:zz 42 /x\n7f1c2e000000-7f1c2e028000 r--p 00000000 fe:01 4x2 /x\n",
         {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mappedFiles(c.maps), c.files) << c.name;
}

TEST(MappedFilesTest, FindsTheFilesThisProcessHasMappedAmongTheFilesOfTheirFolder) {
    const int self = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(self, 0);
    // The result is used after the descriptor is closed, so it must not depend on it. Closing
    // before the assertion keeps a failure from leaking the descriptor.
    const auto read = filesMappedBy(self);
    ::close(self);
    ASSERT_TRUE(read);
    const auto& mapped = *read;
    const auto executableFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const auto ofFolder = filesIn(executableFolder.string());
    EXPECT_TRUE(std::ranges::any_of(ofFolder, [&](const FileIdentity& file) {
        return std::ranges::find(mapped, file) != mapped.end();
    })) << "this test's executable is mapped, by the identity its folder's listing has";
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(filesIn((executableFolder / "no such folder").string()).empty());
}

// An unset, empty or relative data home falls back to .local/share below the home; an absolute one
// is taken without its trailing slash. The former folder comes second in all cases, so the order
// of the two is part of what is checked.
TEST(XdgApplicationSupportTest, IsTheDataHomeThenTheFormerFolderBelowTheHome) {
    const std::string former = "/home/ayse/Library/Application Support";
    const struct {
        const char* what;
        std::optional<std::string> dataHome;
        std::string first;
    } cases[] = {
        {"unset", std::nullopt, "/home/ayse/.local/share"},
        {"empty", "", "/home/ayse/.local/share"},
        {"relative, so not valid", "veri", "/home/ayse/.local/share"},
        {"relative with a dot", "./veri", "/home/ayse/.local/share"},
        {"absolute", "/srv/veri/ayse", "/srv/veri/ayse"},
        {"absolute, with a trailing slash", "/srv/veri/ayse/", "/srv/veri/ayse"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths(XdgApplicationSupport("/home/ayse", c.dataHome)), (std::vector<std::string>{c.first, former}))
            << c.what;
    EXPECT_EQ(paths(XdgApplicationSupport("/home/ayse/", std::nullopt)),
              (std::vector<std::string>{"/home/ayse/.local/share", former}))
        << "a home with a trailing slash";
}

TEST(XdgApplicationSupportTest, OfThisProcessReadsTheEnvironment) {
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/srv/veri/ayse");
    // The test sets just the data home, so the second folder is built from the home GLib reports
    // and the test does not depend on the user who runs it.
    const auto home = std::string(g_get_home_dir());
    EXPECT_EQ(
        paths(XdgApplicationSupport::ofThisProcess()),
        (std::vector<std::string>{
            "/srv/veri/ayse",
            FileURL::fileURLWithPath(home, true).appendingPathComponent("Library/Application Support", true).path()}));
}

// Every image that the menus and the toolbar ask for, as the extension builds them on a platform
// that has every symbol.
std::set<std::string> imagesOfEveryMenu() {
    fake::FakePlatform fake;
    const auto finderSync = FinderSync::init(fake.platform());
    std::set<std::string> names{finderSync->toolbarItemImage().systemSymbolName};
    // A std::function rather than a plain lambda, because it calls itself for submenus of any
    // depth. An item without an image is passed over, but its submenu is still searched.
    std::function<void(const Menu&)> collect = [&](const Menu& menu) {
        for (const auto& item : menu.items) {
            if (item.image) names.insert(item.image->systemSymbolName);
            if (item.submenu) collect(*item.submenu);
        }
    };
    // Visits the kinds 0 to 3; a further kind needs a higher bound here, or its images go
    // unchecked.
    for (MenuKind kind = 0; kind < 4; ++kind) collect(finderSync->menuForMenuKind(kind));
    return names;
}

TEST(FreedesktopSymbolsTest, KnowsEachSymbolOfTheMenusAndToolbarAndNothingElse) {
    const FreedesktopSymbols symbols;
    const auto images = imagesOfEveryMenu();
    // Guards the loop below, which would pass without checking anything if the set were empty. The
    // count is of distinct names, so a new symbol in a menu changes it and an image used twice
    // does not.
    EXPECT_EQ(images.size(), 7u);
    for (const auto& name : images) {
        EXPECT_TRUE(symbols.hasSystemSymbol(name)) << name;
        EXPECT_TRUE(FreedesktopSymbols::iconName(name).has_value()) << name;
    }
    for (const char* name : {"", "gear", "Scissors", "folder.fill"})
        EXPECT_FALSE(symbols.hasSystemSymbol(name)) << name;
}

// A folder of stand-in clipboard tools that append their arguments and standard input to a file.
class ClipboardToolTest : public testing::Test {
protected:
    // Replaces PATH instead of extending it, so a wl-copy or xclip installed on the machine is not
    // found. That is why the script calls cat by its full path.
    void SetUp() override { environment.set("PATH", tools.path().string()); }

    std::filesystem::path addTool(const std::string& name) {
        const auto tool = tools.path() / name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before anything runs it. The first output line is the tool's own path and its arguments;
        // appending makes a second run show up as further text.
        std::ofstream(tool) << "#!/bin/sh\necho \"$0 $*\" >> '" << (output.path() / "calls").string()
                            << "'\n/bin/cat >> '" << (output.path() / "input").string() << "'\n";
        // A newly written file has no execute permission, and the script cannot be run without it.
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        return tool;
    }
    // A file that does not exist reads as an empty string, so a tool that never ran shows up as a
    // failed comparison.
    std::string read(const char* name) const {
        std::ifstream in(output.path() / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The tools have a folder to themselves because it becomes PATH; what they record goes to the
    // other one.
    TemporaryFolder tools;
    TemporaryFolder output;
    ScopedEnvironment environment;
};

// wl-copy needs a Wayland display and xclip an X display, and Wayland goes first when both are
// there. Without wl-copy, a Wayland session that also has DISPLAY falls back to xclip. An empty
// variable counts as no display.
TEST_F(ClipboardToolTest, PicksTheToolOfTheDesktopThatIsThere) {
    struct Case {
        const char* name;
        std::optional<std::string> wayland, x11;
        bool hasWlCopy, hasXclip;
        std::optional<std::vector<std::string>> expected;
    };
    // The command is expected with the tool's full path, as found through PATH, not its bare name.
    const std::string wlCopy = (tools.path() / "wl-copy").string();
    const std::string xclip = (tools.path() / "xclip").string();
    // xclip writes to the primary selection unless told otherwise, so the clipboard has to be
    // named.
    const std::vector<std::string> xclipCommand{xclip, "-selection", "clipboard"};
    const Case cases[] = {
        {"Wayland", "wayland-0", ":0", true, true, std::vector<std::string>{wlCopy}},
        {"WaylandWithoutWlCopy", "wayland-0", ":0", false, true, xclipCommand},
        {"X", std::nullopt, ":0", true, true, xclipCommand},
        {"EmptyDisplays", "", "", true, true, std::nullopt},
        {"NoDisplay", std::nullopt, std::nullopt, true, true, std::nullopt},
        {"NoTool", "wayland-0", ":0", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case starts with neither tool, whatever the one before it left; removing a file
        // that is not there is no error.
        std::filesystem::remove(wlCopy);
        std::filesystem::remove(xclip);
        if (c.hasWlCopy) addTool("wl-copy");
        if (c.hasXclip) addTool("xclip");
        environment.set("WAYLAND_DISPLAY", c.wayland);
        environment.set("DISPLAY", c.x11);
        EXPECT_EQ(desktopClipboardCommand(), c.expected) << c.name;
    }
}

TEST_F(ClipboardToolTest, KeepsTheTextAndHandsItToTheTool) {
    LinuxPasteboard pasteboard(std::vector<std::string>{addTool("xclip").string(), "-selection", "clipboard"});
    pasteboard.clearContents();
    pasteboard.setString("/a b/c\n/d");

    EXPECT_EQ(pasteboard.contents(), "/a b/c\n/d");
    // Read right after setString, without waiting, so the tool must have finished by then. The
    // text arrives byte for byte, its line feed kept and none added at the end.
    EXPECT_EQ(read("input"), "/a b/c\n/d");
    // A single line, although clearContents came first: clearing did not run the tool.
    EXPECT_EQ(read("calls"), (tools.path() / "xclip").string() + " -selection clipboard\n");
    pasteboard.clearContents();
    // Cleared contents are std::nullopt, not an empty string.
    EXPECT_EQ(pasteboard.contents(), std::nullopt);
}

TEST_F(ClipboardToolTest, KeepsTheTextWhenTheToolCannotRun) {
    // Names a file that was never created, so starting the tool fails; setString must neither
    // throw nor drop the text it keeps itself.
    LinuxPasteboard pasteboard(std::vector<std::string>{(tools.path() / "missing").string()});
    pasteboard.setString("/a");
    EXPECT_EQ(pasteboard.contents(), "/a");
}

}  // namespace
}  // namespace orv::linux_platform
