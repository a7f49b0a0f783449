// Bad input to the stand-ins: `Orv decode` refuses every malformed action text (truncated, deeply
// nested, huge, with NUL bytes, with a wrong type for each key) with one line that says why and
// exit status 1; orv-host posts nothing for a title that cannot be written; the interactive session
// answers every malformed line with one line and goes on. Nothing reaches the bus.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "link/ActionDelivery.h"
#include "link/OrvAction.h"
#include "platform/linux/BundleLauncher.h"
#include "platform/linux/DbusNotificationCenter.h"
#include "tests/end-to-end/AppsTestSupport.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The unique names of the connections to the bus, as the daemon answers on `connection`.
std::set<std::string> connectionNames(GDBusConnection* connection) {
    std::set<std::string> names;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return names;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &name))
        if (name[0] == ':') names.insert(name);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return names;
}

class BadInputTest : public PrivateBusTest {
protected:
    BadInputTest() {
        observation = center.addObserver(actionNotificationName(),
                                         [this](const std::string& object) { heard.push_back(object); });
    }

    // What reached the observer from the processes the test ran, once they have all ended. The bus
    // daemon passes on everything a connection sent before it drops that connection's name, and
    // answers the observer's connection after what it passed on there; so once it no longer lists a
    // connection that the test did not have at its start, whatever those processes posted has come,
    // and their signals wait in the main context.
    std::vector<std::string> heardFromEndedProcesses() {
        EXPECT_TRUE(runMainContextUntil([&] { return connectionNames(observerBus.get()) == connectionsAtStart; }))
            << "a connection made by a process of the test is still open";
        while (g_main_context_iteration(nullptr, FALSE)) {}
        return heard;
    }

    linux_platform::GObjectPtr<GDBusConnection> observerBus = bus.connect();
    linux_platform::DbusNotificationCenter center{observerBus.get()};
    linux_platform::DbusNotificationCenter::Observation observation;
    std::vector<std::string> heard;
    const std::set<std::string> connectionsAtStart = connectionNames(observerBus.get());
};

std::string nested(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST_F(BadInputTest, OrvDecodeRefusesEachMalformedTextWithOneLineNamingTheFault) {
    struct Case {
        std::string text;
        std::string reason;  // what the line says after "error: "
    };
    const Case cases[] = {
        {R"({"kind":"terminal","path":"/tm)", "the text is not JSON"},
        {R"({"kind":"cut")", "the text is not JSON"},
        {"", "the text is not JSON"},
        {nested(100'000), "an action must be a JSON object, found array"},
        {R"({"kind":"cut","paths":)" + nested(100'000) + "}",
         R"("paths" must be an array of strings, found array at index 0)"},
        {"{\"kind\":\"cut\"}\0{\"kind\":\"debug\"}"s, "the text is not JSON"},
        {"{\"kind\":\"te\0rminal\"}"s, "the text is not JSON"},
        {"\0"s, "the text is not JSON"},
        {"{\"kind\":\"terminal\",\"path\":\"/\xff\"}", "the text is not JSON"},
        {R"({"path":"/tmp"})", R"("kind" is missing)"},
        {R"({"kind":null})", R"("kind" must be a string, found null)"},
        {R"({"kind":1})", R"("kind" must be a string, found number 1)"},
        {R"({"kind":["cut"]})", R"("kind" must be a string, found array)"},
        {R"({"kind":{}})", R"("kind" must be a string, found object)"},
        {R"({"kind":true})", R"("kind" must be a string, found boolean)"},
        {R"({"kind":"Cut"})", R"("kind" must be the name of an action kind, found string "Cut")"},
        {R"({"kind":"terminal","path":1})", R"("path" must be a string, found number 1)"},
        {R"({"kind":"terminal","path":["/tmp"]})", R"("path" must be a string, found array)"},
        {R"({"kind":"terminal","path":{}})", R"("path" must be a string, found object)"},
        {R"({"kind":"newFile","path":"/","fileKind":"2"})", R"("fileKind" must be an integer, found string)"},
        {R"({"kind":"newFile","path":"/","fileKind":1.5})", R"("fileKind" must be an integer, found number 1.5)"},
        {R"({"kind":"newFile","path":"/","fileKind":true})", R"("fileKind" must be an integer, found boolean)"},
        {R"({"kind":"newFile","path":"/","fileKind":[2]})", R"("fileKind" must be an integer, found array)"},
        {R"({"kind":"newFile","path":"/","fileKind":9223372036854775808})",
         R"("fileKind" must be an integer within the signed 64-bit range, found number 9223372036854775808)"},
        {R"({"kind":"newFile","path":"/","fileKind":1e400})", "the text cannot be read as JSON"},
        {R"({"kind":"newFromTemplate","path":"/","template":7})", R"("template" must be a string, found number 7)"},
        {R"({"kind":"newFromTemplate","path":"/","template":[]})", R"("template" must be a string, found array)"},
        {R"({"kind":"copyTo","paths":"/tmp/a"})", R"("paths" must be an array of strings, found string)"},
        {R"({"kind":"copyTo","paths":["/a",1]})", R"("paths" must be an array of strings, found number 1 at index 1)"},
        {R"({"kind":"copyTo","paths":[null]})", R"("paths" must be an array of strings, found null at index 0)"},
        {R"({"kind":"copyTo","paths":{}})", R"("paths" must be an array of strings, found object)"},
        {std::string(50'000'000, 'x'), "the text is not JSON"},
    };
    // One text per line, all in one run.
    std::string input;
    for (const auto& c : cases) input += c.text + "\n";
    const auto result = runProcess({appExecutable, "decode"}, input, 120s);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, "");
    const auto lines = linesOf(result.output);
    ASSERT_EQ(lines.size(), std::size(cases)) << "one line for each text";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].text.substr(0, 80));
        const std::string expected = "error: " + cases[i].reason;
        EXPECT_EQ(lines[i].substr(0, expected.size()), expected) << lines[i].substr(0, 300);
        EXPECT_LE(lines[i].find("; text: "), 400U) << "the reason is short, whatever the text";
    }
    EXPECT_TRUE(heardFromEndedProcesses().empty());
    EXPECT_FALSE(std::filesystem::exists(logPath)) << "decoding keeps no log";
}

// Large enough to need many reads; a 50 MB one takes most of a minute under the sanitizers.
TEST_F(BadInputTest, OrvDecodeReadsAFiveMegabyteActionWhole) {
    const OrvAction huge{.kind = OrvAction::Kind::terminal, .path = "/" + std::string(5'000'000, 'p')};
    const auto result = runProcess({appExecutable, "decode"}, *jsonText(huge) + "\n", 120s);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.output == *jsonText(huge) + "\n") << "the record, written again, is the text";
}

TEST_F(BadInputTest, OrvHostPostsNothingForATitleThatCannotBeWritten) {
    const auto result = runProcess(
        {hostExecutable, "handle", "1000", "--title", "bad \xff\xfe name", "--target", folder.path().string()});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output, "") << "no effect";
    EXPECT_TRUE(heardFromEndedProcesses().empty());
    EXPECT_FALSE(bus.ownerOf(mainAppName)) << "no launch either";
}

// orv-host's interactive session on a terminal of the test's own (a pseudo-terminal in raw mode, so
// that no line discipline limits or rewrites what is typed).
class Terminal {
public:
    Terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slaveName_ = ::ptsname(master_);
        // Held open for the terminal's life, so that the master never reads as hung up.
        slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        ::tcgetattr(slave_, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(slave_, TCSANOW, &settings);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal() {
        if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::close(slave_);
        ::close(master_);
    }

    // Starts `argv` in `folder` with the terminal as its standard input, output and error.
    void start(const std::vector<std::string>& argv, const std::string& folder) {
        child_ = ::fork();
        if (child_ == 0) {
            ::setsid();
            const int slave = ::open(slaveName_.c_str(), O_RDWR);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            if (slave > 2) ::close(slave);
            ::close(slave_);
            ::close(master_);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }

    // Types `input` and reads what the program shows until it prompts again; the text before the
    // prompt, with the prompt line's own "[…]" heading dropped.
    std::string exchange(const std::string& input, std::chrono::seconds limit = 120s) {
        std::size_t written = 0;
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{master_, static_cast<short>(POLLIN | (written < input.size() ? POLLOUT : 0)), 0};
            ::poll(&fd, 1, 100);
            if (fd.revents & POLLOUT) {
                const ssize_t n =
                    ::write(master_, input.data() + written, std::min<std::size_t>(input.size() - written, 65536));
                if (n > 0) written += static_cast<std::size_t>(n);
            }
            if (fd.revents & POLLIN) {
                char buffer[65536];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
            }
            if (written == input.size() && shown.ends_with("orv> ")) break;
        }
        if (!shown.ends_with("orv> ")) return shown;
        shown.resize(shown.size() - 5);
        shown.resize(shown.rfind('[') == std::string::npos ? shown.size() : shown.rfind('['));
        return shown;
    }

    void type(const std::string& input) {
        for (std::size_t written = 0; written < input.size();) {
            const ssize_t n = ::write(master_, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            else if (errno != EAGAIN) break;
        }
    }

    int wait() {
        int status = 0;
        for (int i = 0; i < 600 && ::waitpid(child_, &status, WNOHANG) == 0; ++i) ::usleep(100'000);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    pid_t child_ = -1;
};

TEST_F(BadInputTest, TheInteractiveSessionAnswersEachMalformedLineWithOneLineAndGoesOn) {
    struct Case {
        std::string line;
        std::string answer;  // how the one line of the answer begins
    };
    const Case cases[] = {
        {"pick \"unclosed", "Cannot read that line: "},
        {"\0\0\0"s, "Cannot read that line: "},
        {"frobnicate", "Unknown command \"frobnicate\""},
        {std::string(50'000'000, 'x'), "Unknown command \"xxxx"},
        {"pick 3", "Open a menu first"},
        {"menu nowhere", "Unknown menu kind \"nowhere\"."},
        {"handle abc", "The tag \"abc\" is not an integer."},
        {"handle 9223372036854775808", "The tag \"9223372036854775808\" is not an integer."},
        {"select /no/such/item", "No such item: /no/such/item"},
        {"cd /no/such/folder", "Not a folder: /no/such/folder"},
        {"handle 1000 bad\xff\xfe", "(no effect)"},
    };
    Terminal terminal;
    terminal.start({hostExecutable}, folder.path().string());
    const std::string greeting = terminal.exchange("");
    ASSERT_NE(greeting.find("orv-host"), std::string::npos) << greeting;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        const std::string answer = terminal.exchange(c.line + "\n");
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1) << answer.substr(0, 300);
        EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer) << answer.substr(0, 300);
    }
    terminal.type("quit\n");
    EXPECT_EQ(terminal.wait(), 0);
    EXPECT_TRUE(heardFromEndedProcesses().empty());
}

}  // namespace
}  // namespace orv::test
