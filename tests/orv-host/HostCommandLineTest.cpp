// orv-host's command line: what each request prints, the effects of picked and handled items, and
// bad input refused with status 2 before anything is posted.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/end-to-end/AppsTestSupport.h"

namespace orv::test {
namespace {

using Kind = OrvAction::Kind;

// Runs the built orv-host as a child process on a private bus while an observer in the test
// process collects what is posted. A test can therefore check the printed output and the
// notifications on the bus separately.
class HostCommandLineTest : public PrivateBusTest {
protected:
    // The observer is registered before a test body starts its first host, so an early post is not
    // missed. The members are initialised before this body runs, so `center` and `heard` already
    // exist here.
    HostCommandLineTest() {
        observation = center.addObserver(actionNotificationName(),
                                         [this](const std::string& object) { heard.push_back(object); });
    }

    // `arguments` is a copy, so putting the executable in front leaves the caller's list as it
    // was. The result carries the exit status and both output streams of a process that has
    // already ended.
    ProcessResult host(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), hostExecutable);
        auto result = runProcess(arguments);
        // A post made before the host exited has reached this observer by the time a round trip
        // to the bus daemon has.
        linux_platform::busNameHasOwner(observerBus.get(), "org.freedesktop.DBus");
        // The callback that fills `heard` is run by the main context. Without this turn, a check
        // that `heard` is empty could pass merely because a post was still queued.
        runMainContextFor(std::chrono::milliseconds(50));
        return result;
    }

    // Makes a home whose templates test both filtering and order, and returns its path for
    // `--home`. The hidden .DS_Store must not be listed, and a folder counts as a template.
    // Sorting by bytes would put "Markdown" before "b.docx", whereas the expected list ignores
    // case: Alt, b.docx, c.txt, Markdown.
    std::string templatesHome() {
        const auto templates = std::filesystem::path("home/.local/share/Orv/Templates");
        for (const char* name : {".DS_Store", "c.txt", "b.docx", "Markdown"}) folder.addFile(templates / name);
        folder.addFolder(templates / "Alt");
        return (folder.path() / "home").string();
    }

    // `center` is given only the raw pointer of this connection, so the connection must stay
    // declared first: members are destroyed in reverse order.
    linux_platform::GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter center{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    // The object text of each post, in order of arrival. It is never cleared, so within one test
    // it adds up over all runs of the host.
    std::vector<std::string> heard;
};

TEST_F(HostCommandLineTest, RefusesBadInputWithOneLineAndStatusTwoPostingNothing) {
    // The numbers sit just outside their ranges: 18446744073709551616 is 2^64, one above the
    // largest unsigned 64-bit value, and 9223372036854775808 is 2^63, one above the largest signed
    // one. "Yeni dosya" does exist in the container menu, but it only opens a submenu and has no
    // action to pick. Other rows leave out an option's value or give an option to a request that
    // does not take it.
    const std::vector<std::vector<std::string>> cases{
        {"bogus"},
        {"menu"},
        {"menu", "desktop"},
        {"menu", "-1"},
        {"menu", "18446744073709551616"},
        {"pick", "items"},
        {"pick", "floor", "Kes"},
        {"pick", "items", "Nope"},
        {"pick", "items", "Kes/Nope"},
        {"pick", "container", "Yeni dosya"},
        {"pick", "items", "Kes", "--target"},
        {"pick", "items", "Kes", "--watch"},
        {"handle"},
        {"handle", "abc"},
        {"handle", "1.5"},
        {"handle", "4x"},
        {"handle", "9223372036854775808"},
        {"handle", "4", "--title"},
        {"handle", "4", "5"},
        {"dirs", "--select", "/tmp"},
        {"--home"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& argument : arguments) shown += argument + " ";
        const auto result = host(arguments);
        EXPECT_EQ(result.exitStatus, 2) << shown;
        EXPECT_EQ(result.output, "") << shown;
        // Exactly one newline means one line of explanation, so a usage text over several lines
        // would fail here.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << shown << result.errors;
    }
    // Checked once after the loop, which is enough because `heard` keeps the posts of every case.
    EXPECT_TRUE(heard.empty());
}

TEST_F(HostCommandLineTest, ShowsTheToolbarTemplatesAndDirectories) {
    const std::string home = templatesHome();
    // Templates where Orv kept them on Linux before, and no templates folder in the data folder.
    folder.addFile("former/Library/Application Support/Orv/Templates/Eski.md");
    const std::string former = (folder.path() / "former").string();
    MountTableFile table(folder.path() / "mounts");
    table.mount("/media/orv-usb");
    // Set before the first host starts, so that `dirs` lists the mounts of this table and not
    // those of the machine running the test.
    environment.set("ORV_MOUNT_TABLE", table.path().string());
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    // Requests are paired as JSON and plain text, and `--home` is given both before and after the
    // request. A home without any templates folder prints nothing and still ends with status 0.
    const Case cases[] = {
        {{"--json", "toolbar"},
         "{\"name\":\"Orv\",\"toolTip\":\"Yeni dosya, terminal ve yol "
         "kopyalama\",\"image\":\"plus.rectangle.on.folder\"}\n"},
        {{"toolbar"},
         "name: Orv\ntoolTip: Yeni dosya, terminal ve yol kopyalama\nimage: plus.rectangle.on.folder (folder-new)\n"},
        {{"--home", home, "--json", "templates"}, "[\"Alt\",\"b.docx\",\"c.txt\",\"Markdown\"]\n"},
        {{"templates", "--home", home}, "Alt\nb.docx\nc.txt\nMarkdown\n"},
        {{"--home", folder.path().string(), "templates"}, ""},
        {{"--home", former, "templates"}, "Eski.md\n"},
        {{"--json", "dirs"}, "[\"/\",\"/media/orv-usb\"]\n"},
        {{"dirs"}, "/\n/media/orv-usb\n"},
    };
    for (const auto& c : cases) {
        const auto result = host(c.arguments);
        EXPECT_EQ(result.exitStatus, 0) << c.arguments.back() << result.errors;
        EXPECT_EQ(result.output, c.output) << c.arguments.back();
    }
}

TEST_F(HostCommandLineTest, GivesEachMenuAsJson) {
    const std::string home = templatesHome();
    const auto container = host({"--json", "--home", home, "menu", "container"});
    ASSERT_EQ(container.exitStatus, 0) << container.errors;
    const auto menu = nlohmann::json::parse(container.output);
    EXPECT_EQ(menu["title"], "");
    ASSERT_EQ(menu["items"].size(), 4u);
    const auto& newFile = menu["items"][0];
    EXPECT_EQ(newFile["title"], "Yeni dosya");
    EXPECT_EQ(newFile["tag"], 0);
    EXPECT_TRUE(newFile["action"].is_null());
    EXPECT_EQ(newFile["keyEquivalent"], "");
    EXPECT_EQ(newFile["image"], "doc.badge.plus");
    EXPECT_EQ(newFile["submenu"]["title"], "Yeni dosya");
    const auto& entries = newFile["submenu"]["items"];
    // Entry 10 is the separator, which leaves 11 to 14 for the four templates of templatesHome().
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(
        entries[1],
        (nlohmann::json{
            {"title", "Markdown"}, {"tag", 101}, {"action", "handle:"}, {"keyEquivalent", ""}, {"image", nullptr}}));
    EXPECT_EQ(entries[10], (nlohmann::json{{"separator", true}}));
    EXPECT_EQ(entries[14]["title"], "Markdown");
    // The last of four templates still has tag 1000, so the tag does not count templates. The
    // title tells them apart, which is why `handle 1000` is given `--title` in the effects test.
    EXPECT_EQ(entries[14]["tag"], 1000);
    EXPECT_EQ(menu["items"][3], (nlohmann::json{{"title", "Burada terminal aç"},
                                                {"tag", 4},
                                                {"action", "handle:"},
                                                {"keyEquivalent", ""},
                                                {"image", "terminal"}}));
    // An item without a submenu leaves the key out; it is not written as null, as a missing action
    // or image is.
    EXPECT_FALSE(menu["items"][3].contains("submenu"));

    // Numbers that fit but name no menu are not bad input: they give an empty menu and status 0,
    // up to 2^64 - 1. One more is refused with status 2.
    for (const char* kind : {"4", "18446744073709551615"}) {
        const auto empty = host({"--json", "menu", kind});
        EXPECT_EQ(empty.exitStatus, 0);
        EXPECT_EQ(empty.output, "{\"title\":\"\",\"items\":[]}\n") << kind;
    }
    const auto toolbar = nlohmann::json::parse(host({"--json", "menu", "toolbar"}).output);
    ASSERT_EQ(toolbar["items"].size(), 13u);
    // The toolbar offers the new file kinds directly, with a prefix in the title but the same tag
    // 101 as in the container's submenu.
    EXPECT_EQ(toolbar["items"][1]["title"], "Yeni: Markdown");
    EXPECT_EQ(toolbar["items"][1]["tag"], 101);
}

TEST_F(HostCommandLineTest, PrintsEachEffectOfAPickedOrHandledItem) {
    startMainApplication();
    const std::string target = folder.addFolder("Masaüstü").string();
    const std::string docs = folder.addFolder("Masaüstü/Belgeler").string();
    const std::string file = folder.addFile("Masaüstü/not.txt").string();
    using Json = nlohmann::json;
    // Builds the effect expected for a post, in the shape the loop below gives to a printed one.
    auto post = [](const OrvAction& action) {
        return Json{{"effect", "post"}, {"name", "app.orv.mac.action"}, {"action", encode(action)}};
    };
    struct Case {
        std::vector<std::string> arguments;
        std::vector<Json> effects;  // a post's object is compared as the record it encodes
    };
    // A new file's kind is its tag less 100, so 150 gives 50 and "Yeni: Markdown", tag 101, gives
    // 1. The terminal opens in a selected folder, but for a selected file it falls back to the
    // target. Copying without a selection and the unknown tag 99 print no effect and still
    // succeed.
    const Case cases[] = {
        {{"pick", "items", "Yolu kopyala", "--select", file, "--select", docs},
         {{{"effect", "pasteboard"}, {"text", file + "\n" + docs}}}},
        {{"handle", "3"}, {}},
        {{"handle", "99", "--target", target}, {}},
        {{"pick", "items", "Burada terminal aç", "--target", target, "--select", docs},
         {post({.kind = Kind::terminal, .path = docs})}},
        {{"pick", "items", "Burada terminal aç", "--target", target, "--select", file},
         {post({.kind = Kind::terminal, .path = target})}},
        {{"pick", "items", "Şuraya taşı…", "--select", file, "--select", docs},
         {post({.kind = Kind::moveTo, .paths = std::vector<std::string>{file, docs}})}},
        {{"pick", "toolbar", "Yeni: Markdown", "--target", target},
         {post({.kind = Kind::newFile, .path = target, .fileKind = 1})}},
        {{"handle", "150", "--target", target}, {post({.kind = Kind::newFile, .path = target, .fileKind = 50})}},
        {{"handle", "1000", "--title", "Rapor.docx", "--target", target, "--select", file},
         {post({.kind = Kind::newFromTemplate, .path = target, .template_ = "Rapor.docx"})}},
    };
    std::size_t posts = 0;
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--json"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = host(arguments);
        EXPECT_EQ(result.exitStatus, 0) << c.arguments[1] << result.errors;
        std::vector<Json> effects;
        std::size_t start = 0;
        // Takes one JSON effect per line. Empty output leaves the list empty, which is what the
        // cases without effects expect.
        for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
            auto effect = Json::parse(result.output.substr(start, end - start));
            if (effect["effect"] == "post") {
                // Decoding the object and encoding it again compares the action itself, not the
                // exact text it was sent as. The raw `object` is then removed, since the expected
                // effect has no such key.
                effect["action"] = encode(decodeText(effect["object"].get<std::string>()));
                effect.erase("object");
                ++posts;
            }
            effects.push_back(effect);
        }
        EXPECT_EQ(effects, c.effects) << c.arguments[1] << " " << c.arguments[2];
    }
    // Printing a post does not prove that it was sent. The six posts counted from the output must
    // also arrive at this observer and appear as six log lines.
    EXPECT_TRUE(runMainContextUntil([&] { return heard.size() == posts; }));
    EXPECT_EQ(waitForLogLines(posts).size(), posts);
}

TEST_F(HostCommandLineTest, SaysSoWhenThereIsNoSessionBus) {
    // The address names a socket in the test's own folder that nothing creates. It is set through
    // env for this one process, so the fixture's connection keeps its bus.
    const std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder.path() / "no-bus").string();
    // "Yolu kopyala", which launches nothing.
    const auto result =
        runProcess({"/usr/bin/env", noBus, hostExecutable, "handle", "3", "--select", folder.path().string()});
    // A missing bus is only a warning: the request is still carried out and the status stays 0.
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    // The message is matched in two pieces because the reason between the parentheses is not fixed
    // by this test.
    EXPECT_NE(result.errors.find("orv-host: no session bus ("), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("): actions will reach no application\n"), std::string::npos) << result.errors;
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace orv::test
