// Orv, the main application: how it reads each action, where it logs, that it owns its name alone,
// that it leaves cleanly, and what it does with the actions it gets through the real bus, from this
// process and from orv-host (without a display, and with Xvfb's where it is installed), and what the
// next Orv tells of a move that a kill cut short.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/end-to-end/AppsTestSupport.h"

namespace orv::test {
namespace {

// The build passes the path in through this macro. The tests below run the program in two modes:
// `forge`, which posts an action and prints on standard output what it is asked, and `squat`,
// which prints "owned" and then the error that its request met.
const std::string strangerExecutable = ORV_STRANGER_EXECUTABLE;

class OrvAppTest : public PrivateBusTest {};

// `decode` reads one action per line and writes one line for each. One refused line makes the
// whole run exit with 1, though the lines after it are still read: `Cut` followed by a valid
// `paste` gives 1.
TEST_F(OrvAppTest, DecodesEachLineAsItLogsIt) {
    struct Case {
        std::string input;
        std::string output;
        int status;
    };
    // The accepted cases also fix the written form: `kind` comes first whatever the order read,
    // the unknown key `extra` is dropped, a null `path` is left out, and an empty `paths` stays,
    // since it is not the same as none.
    const Case cases[] = {
        {"{\"kind\":\"cut\"}\n{\"path\":\"/a\",\"kind\":\"terminal\",\"extra\":[1]}\n",
         "{\"kind\":\"cut\"}\n{\"kind\":\"terminal\",\"path\":\"/a\"}\n", 0},
        {"{\"kind\":\"debug\",\"path\":null,\"paths\":[]}\n", "{\"kind\":\"debug\",\"paths\":[]}\n", 0},
        {"{\"kind\":\"Cut\"}\n{\"kind\":\"paste\"}\n", "error: ", 1},
        {"not json\n", "error: ", 1},
        {"{\"kind\":\"newFile\",\"fileKind\":\"2\"}\n", "error: ", 1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const auto result = runProcess({appExecutable, "decode"}, c.input);
        EXPECT_EQ(result.exitStatus, c.status) << c.input;
        // The expected output is compared as a prefix, because the reason after "error: " is free
        // wording. For a refused line the table therefore holds just those seven characters.
        EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << c.input;
    }
    // A failed line names the reason and keeps the text, as a JSON string, on its one line.
    const auto failed = runProcess({appExecutable, "decode"}, "{\"kind\":\"Cut\"}\n");
    EXPECT_NE(failed.output.find("; text: \"{\\\"kind\\\":\\\"Cut\\\"}\"\n"), std::string::npos) << failed.output;
}

TEST_F(OrvAppTest, QuotesARefusedTextOnOneLineAndALongOneByItsFirstKibibyteWithItsLength) {
    using namespace std::string_literals;
    const std::string x1024(1024, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;  // what the line says after "; text: "
    };
    // The texts go through one run as lines, so none may hold a line feed; a tab or carriage
    // return is fine and must come back escaped. The limit counts the bytes of the text before
    // escaping, and the length told is that of the whole text: 1023 + 2 + 1 = 1026 for the "ş"
    // that straddles the limit, 1024 + 2 = 1026 for the one after it.
    const Case cases[] = {
        {"short", R"({"kind":"Cut"})", R"("{\"kind\":\"Cut\"}")"},
        {"control bytes", "{\x01\t\r\x1b[2J\x7f", R"("{\u0001\t\r\u001b[2J\u007f")"},
        {"exactly 1 KiB", x1024, '"' + x1024 + '"'},
        {"one byte more", x1024 + "x", '"' + x1024 + "\" (first 1024 of 1025 bytes)"},
        {"50 MB", std::string(50'000'000, 'x'), '"' + x1024 + "\" (first 1024 of 50000000 bytes)"},
        // "ş" is two bytes, the second at 1024: the quote stops before it.
        {"a character across the cut", std::string(1023, 'x') + "şx",
         '"' + std::string(1023, 'x') + "\" (first 1023 of 1026 bytes)"},
        {"a character after the cut", x1024 + "ş", '"' + x1024 + "\" (first 1024 of 1026 bytes)"},
    };
    std::string input;
    for (const auto& c : cases) input += c.text + "\n";
    // The run is given two minutes because over 50 MB go through the pipe. The huge text shares
    // the run with the short ones, so it must not disturb the lines around it either.
    const auto result = runProcess({appExecutable, "decode"}, input, std::chrono::seconds(120));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.output.substr(start, end - start));
    // One line for each text, in the order given. The loop pairs `lines[i]` with `cases[i]`, so a
    // wrong count has to stop the test here, before an index runs past the table.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto text = lines[i].find("; text: ");
        ASSERT_NE(text, std::string::npos) << cases[i].name;
        EXPECT_EQ(lines[i].rfind("error: ", 0), 0u) << cases[i].name;
        // The separator "; text: " is 8 characters long, so `text + 8` is where the quote begins.
        // The comparison runs to the end of the line, so a length note on a text of exactly 1024
        // bytes would fail.
        EXPECT_EQ(lines[i].substr(text + 8), cases[i].quoted) << cases[i].name;
    }
}

TEST_F(OrvAppTest, LogsEveryActionItObservesUnderTheStateFolderByDefault) {
    // Both variables have to be set before Orv starts, because a process gets its environment when
    // it is started. With ORV_APP_LOG unset, Orv must find its own place under XDG_STATE_HOME.
    environment.set("ORV_APP_LOG", std::nullopt);
    environment.set("XDG_STATE_HOME", (folder.path() / "state").string());
    startMainApplication();

    auto poster = bus.connect();
    linux_platform::DbusNotificationCenter center(poster.get());
    // Anyone may send a signal of that name; one of another shape must not upset Orv.
    g_dbus_connection_emit_signal(poster.get(), nullptr, linux_platform::notificationObjectPath,
                                  linux_platform::notificationInterface, linux_platform::notificationSignal,
                                  g_variant_new("(si)", actionNotificationName().c_str(), 7), nullptr);
    center.postNotification(actionNotificationName(), "{\"kind\":\"paste\"}");
    center.postNotification("app.orv.mac.other", "{\"kind\":\"cut\"}");
    center.postNotification(actionNotificationName(), "{\"kind\":1}");
    // Only a line of its own, however many line feeds the text holds.
    center.postNotification(actionNotificationName(), std::string(3000, '\n'));

    // Five signals go out and three lines are due: the signal that carries a string and a number,
    // and the one under another name, leave no line. The bus keeps the order of one sender's
    // messages, so once the last post is logged the two others have already gone by.
    const auto log = waitForLogLines(3);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "{\"kind\":\"paste\"}");
    EXPECT_EQ(log[1].rfind("error: ", 0), 0u) << log[1];
    EXPECT_NE(log[1].find("; text: \"{\\\"kind\\\":1}\""), std::string::npos) << log[1];
    // Each line feed is quoted as the two characters `\n`, so the 1024 bytes kept of the 3000
    // become 2048 characters. The limit applies to the text, not to its quoted form.
    std::string lineFeeds;
    for (int i = 0; i < 1024; ++i) lineFeeds += "\\n";
    EXPECT_NE(log[2].find("; text: \"" + lineFeeds + "\" (first 1024 of 3000 bytes)"), std::string::npos) << log[2];
    // Orv is still running after the odd signal and the refused texts, or the bus would have
    // dropped its name.
    EXPECT_TRUE(bus.ownerOf(mainAppName).has_value());
}

// Three ways to end are told apart by exit status: 1 when the name is taken, 1 when there is no
// bus, and 0 when a signal asks Orv to leave.
TEST_F(OrvAppTest, OwnsItsNameAloneAndLeavesCleanlyOnSignal) {
    startMainApplication();
    const auto second = runProcess({appExecutable});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.errors.find("app.orv.mac"), std::string::npos) << second.errors;
    // `env` changes the bus address for this one child, so the test keeps its own bus. No socket
    // exists at that path, so connecting fails at once.
    const auto noBus = runProcess(
        {"/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder.path() / "no-bus").string(), appExecutable});
    EXPECT_EQ(noBus.exitStatus, 1);
    EXPECT_EQ(noBus.errors, "Orv: no session bus: it would receive no action\n");

    const gchar* argv[] = {appExecutable.c_str(), nullptr};
    for (int signal : {SIGINT, SIGTERM}) {
        // The name has to be free before the next Orv starts, or that one would exit with 1 as
        // `second` did. On the first pass this ends the Orv started at the top of the test.
        bus.endOwnerOf(mainAppName);
        linux_platform::GObjectPtr<GSubprocess> orv(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr));
        auto watcher = bus.connect();
        // The signal is sent once the name is owned, so the test covers leaving from the running
        // state and not from the middle of a start.
        ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));
        g_subprocess_send_signal(orv.get(), signal);
        ASSERT_TRUE(g_subprocess_wait(orv.get(), nullptr, nullptr));
        // An exit status has a meaning only for a process that exited by itself. Had the signal
        // killed Orv, this check would say so, and the status below would not be valid.
        EXPECT_TRUE(g_subprocess_get_if_exited(orv.get())) << "ended by signal " << signal;
        EXPECT_EQ(g_subprocess_get_exit_status(orv.get()), 0);
        EXPECT_FALSE(linux_platform::busNameHasOwner(watcher.get(), mainAppName));
    }
}

TEST_F(OrvAppTest, MakesANewFileWithoutADisplayAndTellsWhyTheWindowActionsCannotRun) {
    startMainApplication();
    const auto desktop = folder.addFolder("Masaüstü");
    const auto file = folder.addFile("Masaüstü/not.txt");
    auto poster = bus.connect();
    linux_platform::DbusNotificationCenter center(poster.get());
    // One action that needs a window, one that can be done without, and one with an unknown file
    // kind. The refused first action must not keep the next from making its file.
    const OrvAction actions[] = {
        {.kind = OrvAction::Kind::copyTo, .path = desktop.string(), .paths = std::vector<std::string>{file.string()}},
        {.kind = OrvAction::Kind::newFile, .path = desktop.string(), .fileKind = 2},
        {.kind = OrvAction::Kind::newFile, .path = desktop.string(), .fileKind = 10},
    };
    for (const auto& action : actions) center.postNotification(actionNotificationName(), *jsonText(action));

    // Two failures are due for three actions, as the new Word file succeeds. The failure of kind
    // 10 is written after that file is made, so the check for the file needs no wait of its own.
    ASSERT_TRUE(runMainContextUntil([&] { return failureLines().size() == 2; }));
    EXPECT_TRUE(std::filesystem::is_regular_file(desktop / "Yeni Word belgesi.docx"));
    const auto log = logLines();
    ASSERT_EQ(log.size(), 3u);
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(decodeText(log[i]), actions[i]);
    // In the order the actions ended: the copy's refusal comes at once, the worker's after the file.
    const auto failures = failureLines();
    EXPECT_EQ(failures[0].rfind("failed: copyTo: \"", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find("ekran"), std::string::npos) << "it says there is no display: " << failures[0];
    EXPECT_EQ(failures[1], "failed: newFile: \"Bilinmeyen dosya türü (10); yeni dosya oluşturulmadı.\"");
}

// A notification server of the test's own on the private bus: it notes each notification's title and body.
class NotificationServer {
public:
    // The object is registered before the name is requested, so whoever finds the name on the bus
    // also finds something that answers. GDBus delivers the calls through the main context of the
    // thread that registered the object, so nothing is answered unless the test runs that context,
    // as `runMainContextUntil` does.
    explicit NotificationServer(const PrivateSessionBus& bus) : connection_(bus.connect()) {
        // GDBus checks incoming calls against this description and refuses a method or argument
        // types that are not in it. `onCall` relies on that: it reads the arguments by position
        // without checking them again.
        static const char* xml =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "</interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table = {&NotificationServer::onCall, nullptr, nullptr, {}};
        // `this` goes along as the callback's user data, with no function to free it, so the
        // registration must not outlive the server. GDBus takes its own reference to the interface
        // description, which is why `node` can be released right after.
        registration_ = g_dbus_connection_register_object(connection_.get(), "/org/freedesktop/Notifications",
                                                          node->interfaces[0], &table, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* owned = g_dbus_connection_call_sync(
            connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, nullptr);
        // The reply is not read, but it belongs to the caller and has to be released. It is null
        // when the call failed.
        if (owned != nullptr) g_variant_unref(owned);
    }
    // Unregistering comes first, while `connection_` is still held; the members are released after
    // this body. From here on no call can reach an object that is gone.
    ~NotificationServer() { g_dbus_connection_unregister_object(connection_.get(), registration_); }
    // The registration holds the address of this very object, so a copy would unregister it a
    // second time while calls still went to the first.
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    std::vector<std::pair<std::string, std::string>> told;  // title, body

private:
    // A static function, because GDBus calls it through a C function pointer; the server comes
    // back as `self`. Each path must answer the invocation once, or the caller waits for a reply
    // until its call times out.
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        if (std::string_view(method) == "GetCapabilities") {
            // The value is a tuple of one array of strings, hence the comma before the closing
            // bracket. Naming `body` tells the caller that this server can show a text under the
            // title.
            g_dbus_method_invocation_return_value(invocation, g_variant_new_parsed("(@as ['body'],)"));
            return;
        }
        // Whatever is not GetCapabilities is Notify, as the description has no third method.
        // Counting from 0, argument 3 is the title and 4 the body. "&s" lends pointers into
        // `parameters`, so the text is copied into `told` before the call returns.
        const gchar* title = nullptr;
        const gchar* body = nullptr;
        g_variant_get_child(parameters, 3, "&s", &title);
        g_variant_get_child(parameters, 4, "&s", &body);
        static_cast<NotificationServer*>(self)->told.emplace_back(title, body);
        // The reply is the notification's id, which has to be above zero. The same 1 will do each
        // time, as nothing here looks a notification up by its id.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    }

    linux_platform::GObjectPtr<GDBusConnection> connection_;
    guint registration_ = 0;
};

// Without a display a failure goes to the notification server, or, where none runs, to standard error;
// the log has it either way.
TEST_F(OrvAppTest, TellsAFailureThroughTheNotificationServerOrWithoutOneOnStandardError) {
    const std::string title = "Yeni dosya oluşturulamadı";
    const std::string message = "Bilinmeyen dosya türü (10); yeni dosya oluşturulmadı.";
    const auto desktop = folder.addFolder("Masaüstü");
    const OrvAction unknownKind{.kind = OrvAction::Kind::newFile, .path = desktop.string(), .fileKind = 10};
    auto poster = bus.connect();
    linux_platform::DbusNotificationCenter center(poster.get());
    {
        // The server is up before Orv starts and ends with this block. The same Orv goes on
        // running, so the second half shows that it finds out at each failure whether a server is
        // there, not once at its start.
        NotificationServer server(bus);
        startMainApplication();
        center.postNotification(actionNotificationName(), *jsonText(unknownKind));
        ASSERT_TRUE(runMainContextUntil([&] { return !server.told.empty(); }));
        // The whole list is compared, so a second notification for the same failure would fail the
        // test as well.
        EXPECT_EQ(server.told, (std::vector<std::pair<std::string, std::string>>{{title, message}}));
        EXPECT_EQ(errorText().find(message), std::string::npos) << errorText();
    }
    // The bus notices a little later that the server's connection is gone. The second action waits
    // for that, or it could still be sent to a name whose owner no longer answers.
    ASSERT_TRUE(runMainContextUntil([&] { return !bus.ownerOf("org.freedesktop.Notifications"); }));
    center.postNotification(actionNotificationName(), *jsonText(unknownKind));
    ASSERT_TRUE(runMainContextUntil([&] { return errorText().find(message) != std::string::npos; })) << errorText();
    EXPECT_NE(errorText().find("Orv: " + title + ": " + message + "\n"), std::string::npos) << errorText();
    EXPECT_EQ(failureLines().size(), 2u);
}

// Orv keeps its name once started, but for an upgrade: when its executable is replaced, the Orv that
// runs is no longer the one the hosts answer, and it ends by itself (with nothing in flight at once).
TEST_F(OrvAppTest, EndsOnceItsExecutableIsReplaced) {
    // Orv runs from a copy in the test's folder, because the test replaces the executable and must
    // leave the built one alone for the other tests.
    const auto executable = folder.path() / "Orv.app/Contents/MacOS/Orv";
    std::filesystem::create_directories(executable.parent_path());
    std::filesystem::copy_file(appExecutable, executable);
    const gchar* argv[] = {executable.c_str(), nullptr};
    linux_platform::GObjectPtr<GSubprocess> orv(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr));
    ASSERT_TRUE(orv);
    auto watcher = bus.connect();
    ASSERT_TRUE(runMainContextUntil([&] { return linux_platform::busNameHasOwner(watcher.get(), mainAppName); }));

    // As dpkg replaces a file: the new one under another name, renamed over the old.
    const auto upgraded = executable.parent_path() / "Orv.dpkg-new";
    // The new file has the same bytes as the old one, so Orv has to notice that the file at its
    // path was replaced, not that its contents differ. The rename swaps it in one step, and the
    // path is never without a file.
    std::filesystem::copy_file(appExecutable, upgraded);
    std::filesystem::rename(upgraded, executable);
    bool ended = false;
    // The wait is asynchronous so that the main context can run meanwhile with a time limit. The
    // callback keeps the address of `ended`, a local variable, so the test may not return before
    // the callback has run.
    g_subprocess_wait_async(
        orv.get(), nullptr, [](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; }, &ended);
    // A check that lets the test go on: returning here would leave Orv running and the pending
    // callback with the address of a dead variable. The lines below end an Orv that did not leave,
    // then run the main context until the callback is done.
    EXPECT_TRUE(runMainContextUntil([&] { return ended; })) << "Orv did not end by itself";
    EXPECT_FALSE(linux_platform::busNameHasOwner(watcher.get(), mainAppName));
    if (!ended) g_subprocess_send_signal(orv.get(), SIGTERM);
    ASSERT_TRUE(g_subprocess_wait(orv.get(), nullptr, nullptr));
    ASSERT_TRUE(runMainContextUntil([&] { return ended; }));  // the wait's callback writes `ended`
    EXPECT_TRUE(g_subprocess_get_if_exited(orv.get()));
    EXPECT_EQ(g_subprocess_get_exit_status(orv.get()), 0);
}

// orv-host's one-shot commands, as a person types them one after the other.
class OrvHostCutPasteTest : public OrvAppTest {
protected:
    // Each call is a whole run of orv-host, which has ended by the time this returns. A cut made
    // in one call therefore has to survive without the process it was picked in.
    ProcessResult host(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{hostExecutable};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProcess(argv);
    }
    // Cuts `a.txt` and the folder `Klasör` from `source` and pastes them into `destination`; the
    // test must have made both items first. It returns once both actions are logged, not once the
    // move is over, so the caller waits for the outcome. A failed ASSERT leaves this helper only,
    // and the test goes on.
    void cutAndPaste() {
        // The count starts from what is already logged, so earlier actions do not matter: after
        // one lone paste it waits for 1 + 2 = 3 lines.
        const auto logged = logLines().size();
        ASSERT_EQ(host({"pick", "items", "Kes", "--target", source.string(), "--select", (source / "a.txt").string(),
                        "--select", (source / "Klasör").string()})
                      .exitStatus,
                  0);
        ASSERT_EQ(host({"pick", "container", "Yapıştır", "--target", destination.string()}).exitStatus, 0);
        ASSERT_EQ(waitForLogLines(logged + 2).size(), logged + 2);
    }
    void paste(const std::filesystem::path& into) {
        ASSERT_EQ(host({"pick", "container", "Yapıştır", "--target", into.string()}).exitStatus, 0);
    }

    // Starts Orv with a display of Xvfb's own; false when Xvfb is not installed.
    bool startMainApplicationWithADisplay() {
        if (!linux_platform::GCharPtr(g_find_program_in_path("Xvfb"))) return false;
        // Xvfb names a free display itself, on its standard output.
        const gchar* xvfb[] = {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", nullptr};
        display.reset(g_subprocess_newv(xvfb, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr));
        if (!display) return false;
        linux_platform::GObjectPtr<GDataInputStream> output(
            g_data_input_stream_new(g_subprocess_get_stdout_pipe(display.get())));
        // Blocks until Xvfb writes the number, which it does once it accepts connections, so Orv
        // cannot come too early. The end of the output gives null instead. A line "7" becomes the
        // display ":7".
        const linux_platform::GCharPtr number(g_data_input_stream_read_line(output.get(), nullptr, nullptr, nullptr));
        if (!number) return false;
        environment.set("DISPLAY", std::string(":") + number.get());
        // Makes GTK use the X display just started, even where the session running the tests
        // offers Wayland. The variables have to be set before Orv starts, as it gets them then.
        environment.set("GDK_BACKEND", "x11");
        environment.set("NO_AT_BRIDGE", "1");
        startMainApplication();
        return true;
    }
    // Dropping the last reference to a GSubprocess does not end its process, so without this Xvfb
    // would go on running after the test. `display` is null in the tests that use none.
    ~OrvHostCutPasteTest() override {
        if (display) g_subprocess_force_exit(display.get());
    }

    // These initializers run when the fixture is built, after its base, whose `folder` they use.
    // Both folders therefore exist before the body of a test begins.
    std::filesystem::path source = folder.addFolder("Belgeler");
    std::filesystem::path destination = folder.addFolder("Masaüstü");
    linux_platform::GObjectPtr<GSubprocess> display;
};

TEST_F(OrvHostCutPasteTest, APasteWithNothingCutIsToldAndACutReachesTheMoveOfThePaste) {
    folder.addFile("Belgeler/a.txt");
    folder.addFile("Belgeler/Klasör/b.txt");
    startMainApplication();
    ASSERT_EQ(host({"pick", "container", "Yapıştır", "--target", destination.string()}).exitStatus, 0);
    ASSERT_TRUE(runMainContextUntil([&] { return failureLines().size() == 1; }));
    EXPECT_EQ(failureLines()[0], "failed: paste: \"Yapıştırılacak bir şey yok: önce öğeleri Kes ile seçin.\"");

    // With no display the move is refused by its windows, not for want of a cut or an answer.
    cutAndPaste();
    ASSERT_TRUE(runMainContextUntil([&] { return failureLines().size() == 2; }));
    EXPECT_EQ(failureLines()[1].rfind("failed: paste: \"", 0), 0u);
    EXPECT_NE(failureLines()[1].find("ekran"), std::string::npos) << failureLines()[1];
    EXPECT_TRUE(std::filesystem::exists(source / "a.txt"));
}

TEST_F(OrvHostCutPasteTest, KesThenYapistirInAnotherFolderMovesTheFilesWithADisplay) {
    std::ofstream(folder.addFile("Belgeler/a.txt")) << "a";
    std::ofstream(folder.addFile("Belgeler/Klasör/b.txt")) << "b";
    if (!startMainApplicationWithADisplay()) GTEST_SKIP() << "Xvfb is not installed: no display for Orv's windows";

    cutAndPaste();
    // The move goes on in Orv after the paste is logged, so the test waits for the file inside the
    // folder, which shows that the folder's contents arrive with it.
    ASSERT_TRUE(runMainContextUntil([&] { return std::filesystem::exists(destination / "Klasör/b.txt"); }));
    EXPECT_TRUE(std::filesystem::exists(destination / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(source / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(source / "Klasör"));
    // Indexing the list in the message is fine though it should be empty: GoogleTest evaluates the
    // message only when the check fails, and then there is a first line.
    EXPECT_TRUE(failureLines().empty()) << failureLines()[0];

    // The cut is forgotten once it is pasted.
    ASSERT_EQ(host({"pick", "container", "Yapıştır", "--target", destination.string()}).exitStatus, 0);
    ASSERT_TRUE(runMainContextUntil([&] { return failureLines().size() == 1; }));
    EXPECT_NE(failureLines()[0].find("Yapıştırılacak bir şey yok"), std::string::npos);
}

// While Orv is busy with a paste (its move waits for the person's answer about a taken name), a second
// paste of the same cut is told that nothing is cut, and a new Kes and Yapıştır move their own files.
TEST_F(OrvHostCutPasteTest, ACutIsPastedOnceAndAPasteWhileOrvIsBusyMovesItsOwnCut) {
    std::ofstream(folder.addFile("Belgeler/a.txt")) << "a";
    // A file of the same name at the target makes the first move stop and ask. Nobody answers in
    // this test, so that move stays open to the end.
    std::ofstream(folder.addFile("Masaüstü/a.txt")) << "taken";
    std::ofstream(folder.addFile("Resimler/c.png")) << "c";
    const auto downloads = folder.addFolder("İndirilenler");
    if (!startMainApplicationWithADisplay()) GTEST_SKIP() << "Xvfb is not installed: no display for Orv's windows";

    ASSERT_EQ(
        host({"pick", "items", "Kes", "--target", source.string(), "--select", (source / "a.txt").string()}).exitStatus,
        0);
    paste(destination);
    paste(downloads);
    ASSERT_TRUE(runMainContextUntil([&] { return failureLines().size() == 1; }));
    EXPECT_EQ(failureLines()[0], "failed: paste: \"Yapıştırılacak bir şey yok: önce öğeleri Kes ile seçin.\"");

    const auto pictures = folder.path() / "Resimler";
    ASSERT_EQ(host({"pick", "items", "Kes", "--target", pictures.string(), "--select", (pictures / "c.png").string()})
                  .exitStatus,
              0);
    paste(downloads);
    ASSERT_TRUE(runMainContextUntil([&] { return std::filesystem::exists(downloads / "c.png"); }));
    EXPECT_FALSE(std::filesystem::exists(pictures / "c.png"));
    EXPECT_FALSE(std::filesystem::exists(downloads / "a.txt")) << "the first cut went to one paste only";
    EXPECT_TRUE(std::filesystem::exists(source / "a.txt")) << "its move still waits for the person";
    // Still the one failure of the second paste: the new cut and its paste added none, and the
    // waiting move has not been reported as failed.
    EXPECT_EQ(failureLines().size(), 1u);
}

// Kes and Yapıştır move a folder onto another file system, so that Orv copies it and then removes its
// files; Orv is killed as soon as the first is gone. The next Orv tells what is still at the source.
TEST_F(OrvHostCutPasteTest, AMoveCutShortByAKillIsToldByTheNextOrv) {
    // Enough files that removing them takes a while, so the kill can land between the first
    // removal and the last.
    constexpr int files = 5000;
    std::string shared = "/dev/shm/orv-test-XXXXXX";
    struct stat here = {}, there{};
    // `mkdtemp` writes the name it chose over the six X's in place, so `shared` has to be a
    // writable string, and holds the real path from here on.
    if (::mkdtemp(shared.data()) == nullptr) GTEST_SKIP() << "no /dev/shm for a target on another file system";
    const std::filesystem::path elsewhere = shared;
    // A shared pointer runs its deleter even when it holds null, so this removes the folder on
    // each way out of the test, a skip or a failed ASSERT included. It uses `elsewhere` by
    // reference and is declared after it, so it runs first.
    const std::shared_ptr<void> cleanup(nullptr, [&](void*) { std::filesystem::remove_all(elsewhere); });
    // Different device numbers mean different file systems, where a rename cannot carry a folder
    // across. On the same one the move could be a single rename, with no half-done state to tell
    // of.
    if (::stat(elsewhere.c_str(), &there) != 0 || ::stat(source.c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the test folder's own file system";
    const auto moved = folder.addFolder("Belgeler/Klasör");
    for (int i = 0; i < files; ++i) std::ofstream(moved / ("dosya " + std::to_string(i) + ".txt")) << i;
    if (!startMainApplicationWithADisplay()) GTEST_SKIP() << "Xvfb is not installed: no display for Orv's windows";

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the cut and the paste, so the first removal cannot slip by unseen.
    // IN_DELETE on the folder reports the files deleted in it.
    ASSERT_GE(::inotify_add_watch(watch, moved.c_str(), IN_DELETE), 0);
    ASSERT_EQ(host({"pick", "items", "Kes", "--target", source.string(), "--select", moved.string()}).exitStatus, 0);
    ASSERT_EQ(host({"pick", "container", "Yapıştır", "--target", elsewhere.string()}).exitStatus, 0);
    pollfd removing{watch, POLLIN, 0};
    // Waits up to 60 s for the first event. That it can be read is enough; its contents do not
    // matter, and reading them would only let more files go before the kill.
    const bool removed = ::poll(&removing, 1, 60'000) == 1;
    if (removed) killMainApplication();
    ::close(watch);
    // Checked after the descriptor is closed, so a failure here does not leave it open.
    ASSERT_TRUE(removed) << "the move removed no source";
    // Counted after the kill, when nothing removes files any more. The number must lie strictly
    // between 0 and 5000: at 0 the move was over, at 5000 it had removed nothing.
    const auto left = static_cast<int>(std::distance(std::filesystem::directory_iterator(moved), {}));
    ASSERT_GT(left, 0) << "the move was over before the kill";
    ASSERT_LT(left, files);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere / "Klasör"), {}), files)
        << "the copy at the target is whole";

    // The next Orv starts without a display, so it tells the failure without a window. The log
    // that the test reads has it either way.
    environment.set("DISPLAY", std::nullopt);
    startMainApplication();
    ASSERT_TRUE(runMainContextUntil([&] { return failureLines().size() == 1; }));
    const std::string told = failureLines()[0];
    EXPECT_EQ(told.rfind("failed: moveTo: \"“" + elsewhere.filename().string() + "” klasörüne taşıma yarıda kaldı", 0),
              0u)
        << told;
    // The count takes in the folder itself: with 4200 files left it says 4201.
    EXPECT_NE(told.find("“Klasör” (içindekilerle " + std::to_string(left + 1) + " öğe)"), std::string::npos) << told;
    EXPECT_NE(told.find("Hedefe varan kopyalar eksiksiz"), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::is_empty(journalPath)) << "the record is told once";
}

// A small GIO program that is no host of Orv's: it posts a cut of ~/f1/secret and then a paste into
// ~/f1/public, and answers Orv's questions itself. Orv does not ask it, moves nothing, tells the
// person nothing, and logs each as refused.
TEST_F(OrvHostCutPasteTest, ACutAndAPasteForgedByAProgramThatIsNoHostAreRefusedAndMoveNothing) {
    std::ofstream(folder.addFile("f1/secret")) << "gizli";
    const auto secret = folder.path() / "f1/secret";
    const auto inPublic = folder.addFolder("f1/public");
    // With a display the move could really run if Orv accepted the forged paste, so the untouched
    // files prove more. Without Xvfb the test still runs, and the refusals are checked all the
    // same.
    if (!startMainApplicationWithADisplay()) startMainApplication();

    const std::pair<const char*, std::string> forgeries[] = {{"{\"kind\":\"cut\"}", secret.string()},
                                                             {"{\"kind\":\"paste\"}", inPublic.string()}};
    std::string asked;
    for (const auto& [text, path] : forgeries) {
        const gchar* argv[] = {strangerExecutable.c_str(), "forge", text, path.c_str(), secret.c_str(), nullptr};
        linux_platform::GObjectPtr<GSubprocess> forger(
            g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr));
        ASSERT_TRUE(forger);
        const auto refusals = refusalLines().size();
        ASSERT_TRUE(runMainContextUntil([&] { return refusalLines().size() > refusals; })) << text;
        // The forger keeps running to answer questions, so it is ended before its output is
        // collected: the call below returns once the process is gone and its pipe has been read to
        // the end.
        g_subprocess_send_signal(forger.get(), SIGTERM);
        linux_platform::GCharPtr output;
        gchar* printed = nullptr;
        ASSERT_TRUE(g_subprocess_communicate_utf8(forger.get(), nullptr, nullptr, &printed, nullptr, nullptr));
        // GLib hands over the text it read, and `output` takes it so that it is freed. It may be
        // null, hence the test for it below.
        output.reset(printed);
        asked += output ? output.get() : "";
    }
    EXPECT_EQ(asked, "") << "Orv does not ask a stranger what was picked";
    const auto refusals = refusalLines();
    ASSERT_EQ(refusals.size(), 2u);
    // The sender is quoted by the unique name the bus gave its connection, whose last number
    // changes from run to run. The check therefore stops after ":1.".
    EXPECT_EQ(refusals[0].rfind("refused: cut: sent by \":1.", 0), 0u) << refusals[0];
    EXPECT_EQ(refusals[1].rfind("refused: paste: sent by \":1.", 0), 0u) << refusals[1];
    EXPECT_TRUE(std::filesystem::exists(secret));
    EXPECT_TRUE(std::filesystem::is_empty(inPublic));
    EXPECT_TRUE(failureLines().empty()) << "nothing is told for what nobody picked: " << failureLines()[0];
    EXPECT_EQ(logLines().size(), 2u) << "each is logged as it came";
}

// While Orv does not run, a process takes its name: a Kes picked in orv-host does not hand it the
// selection, whatever name it owns.
TEST_F(OrvAppTest, ASquatterOfOrvsNameIsNotGivenWhatAKesInOrvHostPicked) {
    const auto source = folder.addFolder("Belgeler");
    folder.addFile("Belgeler/a.txt");
    const gchar* argv[] = {strangerExecutable.c_str(), "squat", nullptr};
    linux_platform::GObjectPtr<GSubprocess> squatter(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr));
    ASSERT_TRUE(squatter);
    linux_platform::GObjectPtr<GDataInputStream> output(
        g_data_input_stream_new(g_subprocess_get_stdout_pipe(squatter.get())));
    // Blocks until the squatter reports that it has the name, so the cut below is picked while a
    // stranger holds it. Null would mean that the program ended without a word.
    const linux_platform::GCharPtr owned(g_data_input_stream_read_line(output.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(owned);
    ASSERT_STREQ(owned.get(), "owned");

    const auto picked = runProcess(
        {hostExecutable, "pick", "items", "Kes", "--target", source.string(), "--select", (source / "a.txt").string()});
    // For the person at orv-host the cut succeeds even so; only the stranger is turned away.
    EXPECT_EQ(picked.exitStatus, 0) << picked.errors;
    // The squatter's second line is the D-Bus error name its question got. It is the refusal that
    // counts here: an answer with the selection would print something else.
    const linux_platform::GCharPtr answer(g_data_input_stream_read_line(output.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(answer);
    EXPECT_STREQ(answer.get(), "org.freedesktop.DBus.Error.AccessDenied");
    ASSERT_TRUE(g_subprocess_wait(squatter.get(), nullptr, nullptr));
}

// Status 2 marks a wrong call, apart from the 1 of a refused text or a failed start. Orv stops at
// the unknown word instead of starting as the application.
TEST_F(OrvAppTest, RefusesUnknownArguments) {
    const auto result = runProcess({appExecutable, "encode"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.errors.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
