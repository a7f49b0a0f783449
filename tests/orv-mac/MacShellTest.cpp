/*
 * Drives a real shell, with a real action log under a temporary home, by handing it JSON records
 * as text and watching what reaches the fakes around it. The fakes for the terminal, the file work
 * and the Finder keep the callbacks they are given, so an outcome happens only when the test calls
 * one, after the record was received. A test therefore sends records first, then answers or
 * finishes the held work, and then reads the notifications and log lines. The log holds a line for
 * a received record and a further one when its action fails, so the expected line indexes follow
 * from the order of those calls.
 */
#include "apps/orv-mac/MacShell.h"

#include "apps/orv-mac/Finder.h"
#include "tests/orv-app/shell/ShellFakes.h"
#include "tests/orv-mac/MacFakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <variant>
#include <vector>

namespace orv::mac_app {
namespace {

namespace fs = std::filesystem;

using app::ActionError;
using orv::test::FakeTransferActions;
using test::TemporaryFolder;

// Keeps the callback beside the request, so a test can send several records before it decides how
// each opening ended.
struct Opening {
    std::string application;
    std::string folder;
    TerminalOpener::Opened opened;
};

class FakeTerminalOpener final : public TerminalOpener {
public:
    // An empty setting means that the person chose no application; the shell then falls back to
    // com.apple.Terminal.
    std::optional<std::string> terminalApplication() const override { return setting; }
    void open(const std::string& bundleIdentifier, const std::string& folder, Opened opened) override {
        openings.push_back({bundleIdentifier, folder, std::move(opened)});
    }

    std::optional<std::string> setting;
    std::vector<Opening> openings;
};

struct Notification {
    std::string title;
    std::string body;
};

class FakeNotifier final : public Notifier {
public:
    void notify(const std::string& title, const std::string& body) override { notifications.push_back({title, body}); }
    std::vector<Notification> notifications;
};

// Holds each job until the test lets the queue run, as a queue away from the main thread would.
class FakeFileWork final : public FileWork {
public:
    void run(Job job, Done done) override { jobs.emplace_back(std::move(job), std::move(done)); }
    void reveal(const std::string& path) override { revealed.push_back(path); }
    void finish() {
        // The jobs are taken off the list before any runs, so a job queued from a `done` callback
        // waits for the next finish() and does not disturb the loop.
        auto waiting = std::move(jobs);
        // A moved-from vector is valid but its content is unspecified, so it is emptied
        // explicitly.
        jobs.clear();
        // Each job runs and reports before the next one starts, in the order received. The tests
        // rely on this when they match revealed files to records by index.
        for (auto& [job, done] : waiting) done(job());
    }

    std::vector<std::pair<Job, Done>> jobs;
    std::vector<std::string> revealed;
};

// Holds each run of the script until the test gives the Finder's answer.
class FakeFinderScript final : public FinderScript {
public:
    void run(Ran ran) override { runs.push_back(std::move(ran)); }
    void answer(ScriptResult result) {
        // In a helper this assertion returns from the helper alone; the test is marked failed but
        // goes on with its next line.
        ASSERT_FALSE(runs.empty());
        // The oldest run is answered first, and it leaves the list before its callback is called,
        // so a callback may start another run without touching this one.
        Ran ran = std::move(runs.front());
        runs.erase(runs.begin());
        std::move(ran)(std::move(result));
    }
    std::vector<Ran> runs;
};

class MacShellTest : public testing::Test {
protected:
    // Reads the file again on every call while the log is still in use, so a line counts only once
    // it has reached the file.
    std::vector<std::string> logLines() const {
        std::ifstream file(logPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

    // Members are built in the order declared: the home comes first because the log path and the
    // templates path are made from it, and the shell last because it is given all the others.
    // Destruction runs the other way, so the shell goes before what it uses.
    TemporaryFolder home;
    std::string logPath = actionLogPath(home.path().string());
    app::ActionLog log{logPath};
    FakeTerminalOpener terminals;
    FakeNotifier notifier;
    FakeFileWork files;
    std::string templates = templatesFolderPath(home.path().string());
    FakeTransferActions transfers;
    FakeFinderScript finder;
    // The desktop is the real one over a fake script, so cut and paste tests feed file URLs, as
    // the Finder would answer, and expect plain paths.
    FinderDesktop desktop{finder, files};
    Shell shell{log, terminals, notifier, files, transfers, desktop, templates};
};

TEST_F(MacShellTest, LogsInLibraryLogsAFolderOfThePersonsAlone) {
    EXPECT_EQ(logPath, home.path().string() + "/Library/Logs/Orv/actions.log");
    ASSERT_EQ(log.error(), "");
    struct stat status = {};
    ASSERT_EQ(::stat((home.path() / "Library/Logs/Orv").c_str(), &status), 0);
    // The mask drops the file type bits from the mode and leaves the permissions; 0700 gives the
    // owner full access and others none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(MacShellTest, ARecordItCannotReadIsLoggedAndGoesNoFurther) {
    // These are an empty text, a text that is not JSON, a kind spelled with a capital, and a path
    // of the wrong type. Each gives one error line and no notification.
    for (const char* object : {"", "Kes", R"({"kind":"Cut"})", R"({"kind":"terminal","path":3})"})
        shell.receive(object);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) EXPECT_EQ(line.rfind("error: ", 0), 0u) << line;
    EXPECT_TRUE(terminals.openings.empty());
    EXPECT_TRUE(notifier.notifications.empty());
}

TEST_F(MacShellTest, OpensTheFolderInTerminalOrInTheApplicationThePersonChose) {
    // The raw string needs the delimiter "j" because the path ends in a parenthesis followed by a
    // quote, which would close a plain raw string early.
    shell.receive(R"j({"kind":"terminal","path":"/Users/ayşe/Proje $(x)"})j");
    // Changed between two records on the same shell: the setting must be read for each opening,
    // not once when the shell is built.
    terminals.setting = "com.googlecode.iterm2";
    shell.receive(R"({"kind":"terminal","path":"/tmp"})");

    ASSERT_EQ(terminals.openings.size(), 2u);
    EXPECT_EQ(terminals.openings[0].application, "com.apple.Terminal");
    EXPECT_EQ(terminals.openings[0].folder, "/Users/ayşe/Proje $(x)");
    EXPECT_EQ(terminals.openings[1].application, "com.googlecode.iterm2");
    // A terminal that opened adds neither a line nor a notification, so the log still holds just
    // the two records.
    for (auto& opening : terminals.openings) opening.opened({TerminalOpening::Outcome::opened, {}});
    EXPECT_EQ(logLines(), (std::vector<std::string>{R"j({"kind":"terminal","path":"/Users/ayşe/Proje $(x)"})j",
                                                    R"({"kind":"terminal","path":"/tmp"})"}));
    EXPECT_TRUE(notifier.notifications.empty());
}

TEST_F(MacShellTest, TellsATerminalThatDidNotOpenInOneNotificationAndOneLine) {
    terminals.setting = "org.example.Gone";
    shell.receive(R"({"kind":"terminal","path":"/tmp/a"})");
    terminals.setting.reset();
    shell.receive(R"({"kind":"terminal","path":"/tmp/b"})");
    ASSERT_EQ(terminals.openings.size(), 2u);
    // The setting was cleared before this answer arrives, yet the message must name
    // org.example.Gone: the application told is the one that was asked, not the one set now.
    terminals.openings[0].opened({TerminalOpening::Outcome::noSuchApplication, "no application org.example.Gone"});
    terminals.openings[1].opened({TerminalOpening::Outcome::failed, "The file couldn’t be opened."});

    ASSERT_EQ(notifier.notifications.size(), 2u);
    for (const auto& notification : notifier.notifications) EXPECT_EQ(notification.title, "Terminal açılamadı");
    EXPECT_NE(notifier.notifications[0].body.find("“/tmp/a”"), std::string::npos);
    EXPECT_NE(notifier.notifications[0].body.find("“org.example.Gone”"), std::string::npos);
    EXPECT_NE(notifier.notifications[1].body.find("“/tmp/b”"), std::string::npos);
    EXPECT_NE(notifier.notifications[1].body.find("“com.apple.Terminal”"), std::string::npos);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("failed: terminal: ", 0), 0u);
    EXPECT_NE(lines[2].find("; detail: \"no application org.example.Gone\""), std::string::npos);
    EXPECT_NE(lines[3].find("; detail: \"The file couldn’t be opened.\""), std::string::npos);
}

TEST_F(MacShellTest, RefusesATerminalWithoutAnAbsoluteFolder) {
    shell.receive(R"({"kind":"terminal"})");
    shell.receive(R"({"kind":"terminal","path":"Masaüstü"})");
    EXPECT_TRUE(terminals.openings.empty());
    ASSERT_EQ(notifier.notifications.size(), 2u);
    // This is the relative path's notification; it is told in the words for a missing folder.
    EXPECT_EQ(notifier.notifications[1].body, "Terminalin açılacağı klasör belirtilmedi; terminal açılmadı.");
}

TEST_F(MacShellTest, HandsCopiesAndMovesToItsTransfersAndTellsHowTheyEnded) {
    shell.receive(R"({"kind":"moveTo","path":"/Users/ayse","paths":["/Users/ayse/a.txt","/Users/ayse/b"]})");
    shell.receive(R"({"kind":"copyTo","paths":["/Users/ayse/a.txt"]})");
    shell.receive(R"({"kind":"copyTo","paths":[]})");
    // The empty list is refused before it reaches the transfers, so three records make two calls
    // and one notification.
    ASSERT_EQ(transfers.calls.size(), 2u);
    EXPECT_TRUE(transfers.calls[0].chooser);
    EXPECT_EQ(transfers.calls[0].operation, app::TransferOperation::move);
    EXPECT_EQ(transfers.calls[0].sources, (std::vector<std::string>{"/Users/ayse/a.txt", "/Users/ayse/b"}));
    EXPECT_EQ(transfers.calls[0].folder, "/Users/ayse");
    EXPECT_EQ(transfers.calls[1].operation, app::TransferOperation::copy);
    ASSERT_EQ(notifier.notifications.size(), 1u);
    EXPECT_EQ(notifier.notifications[0].body, "Kopyalanacak öğe belirtilmedi.");

    // The calls end after all three records were received, and each ending is told under its own
    // operation's title.
    std::move(transfers.calls[0].done)({false, ActionError{"“b” taşınamadı: izin yok.", "Permission denied"}, {}});
    // The last field set to true marks a copy that was made but has something to tell: the title
    // says it was copied, and the log line begins with "told" where a failure's begins with
    // "failed".
    std::move(transfers.calls[1].done)({false, ActionError{"“a.txt” kopyalandı. İzinler korunamadı.", "", true}, {}});
    ASSERT_EQ(notifier.notifications.size(), 3u);
    EXPECT_EQ(notifier.notifications[1].title, "Taşıma tamamlanamadı");
    EXPECT_EQ(notifier.notifications[2].title, "Kopyalandı");
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].rfind("failed: moveTo: ", 0), 0u) << lines[4];
    EXPECT_NE(lines[4].find("Permission denied"), std::string::npos);
    EXPECT_EQ(lines[5].rfind("told: copyTo: ", 0), 0u) << lines[5];
}

TEST_F(MacShellTest, CutTakesTheFindersSelectionAndItsPasteMovesItIntoTheFindersFolderOnce) {
    shell.receive(R"({"kind":"cut"})");
    ASSERT_EQ(finder.runs.size(), 1u);
    // The first entry is the folder the Finder shows and is not cut; the two after it are. The
    // paste below uses the first entry of its own answer, as the destination.
    finder.answer(std::vector<std::string>{"file:///Users/ayse/Belgeler/", "file:///Users/ayse/Belgeler/a.txt",
                                           "file:///Users/ayse/Belgeler/Proje/"});
    shell.receive(R"({"kind":"paste"})");
    finder.answer(std::vector<std::string>{"file:///Users/ayse/Desktop/"});
    ASSERT_EQ(transfers.calls.size(), 1u);
    EXPECT_FALSE(transfers.calls[0].chooser);
    EXPECT_EQ(transfers.calls[0].operation, app::TransferOperation::move);
    EXPECT_EQ(transfers.calls[0].sources,
              (std::vector<std::string>{"/Users/ayse/Belgeler/a.txt", "/Users/ayse/Belgeler/Proje"}));
    EXPECT_EQ(transfers.calls[0].folder, "/Users/ayse/Desktop");
    EXPECT_TRUE(notifier.notifications.empty());

    // A paste while the first one moves finds nothing cut, and asks the Finder nothing.
    shell.receive(R"({"kind":"paste"})");
    EXPECT_TRUE(finder.runs.empty());
    ASSERT_EQ(notifier.notifications.size(), 1u);
    EXPECT_EQ(notifier.notifications[0].title, "Yapıştırılamadı");

    // A cancelled move gives back what it did not move, for the next paste.
    std::move(transfers.calls[0].done)({true, std::nullopt, {"/Users/ayse/Belgeler/a.txt"}});
    shell.receive(R"({"kind":"paste"})");
    finder.answer(std::vector<std::string>{"file:///Users/ayse/Desktop/"});
    ASSERT_EQ(transfers.calls.size(), 2u);
    // Two items were cut and the ending lists a.txt as done, which leaves Proje alone for the
    // second paste.
    EXPECT_EQ(transfers.calls[1].sources, std::vector<std::string>{"/Users/ayse/Belgeler/Proje"});
}

TEST_F(MacShellTest, AFinderOrvMayNotControlIsToldWithTheWayToAllowIt) {
    shell.receive(R"({"kind":"cut"})");
    finder.answer(ScriptError{notPermittedError, "Not authorized to send Apple events to Finder."});
    ASSERT_EQ(notifier.notifications.size(), 1u);
    EXPECT_EQ(notifier.notifications[0].title, "Kesilemedi");
    EXPECT_NE(notifier.notifications[0].body.find("Otomasyon"), std::string::npos);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("AppleScript error -1743"), std::string::npos) << lines[1];

    // Nothing was cut: a paste has nothing to move.
    shell.receive(R"({"kind":"paste"})");
    // With nothing cut, the paste ends before the script is run, so a refused cut does not lead to
    // another request to the Finder.
    EXPECT_TRUE(finder.runs.empty());
    EXPECT_TRUE(transfers.calls.empty());
}

std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // The empty braces are the end iterator. With binary mode the bytes come back unchanged,
    // embedded NULs included.
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(MacShellTest, MakesEachOfTheTenKindsAsOnLinuxOnItsQueueAndRevealsIt) {
    const fs::path folder = home.path() / "Masaüstü", onLinux = home.path() / "linux";
    fs::create_directories(folder);
    fs::create_directories(onLinux);
    for (int kind = 0; kind < 10; ++kind)
        shell.receive(R"({"kind":"newFile","path":")" + folder.string() + R"(","fileKind":)" + std::to_string(kind) +
                      "}");
    // Kind 0 a second time, so that its usual name is already taken when this eleventh job runs.
    shell.receive(R"({"kind":"newFile","path":")" + folder.string() + R"(","fileKind":0})");
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing is made on the main thread";
    files.finish();

    ASSERT_EQ(files.revealed.size(), 11u);
    for (int kind = 0; kind < 10; ++kind) {
        // The expected file is made by calling the shared function directly in another folder;
        // name and bytes must match, whatever they are for that kind.
        const auto made = app::createNewFile(onLinux.string(), kind);
        ASSERT_TRUE(std::holds_alternative<app::CreatedFile>(made));
        const fs::path linuxFile = std::get<app::CreatedFile>(made).path;
        const fs::path macFile = files.revealed[static_cast<std::size_t>(kind)];
        EXPECT_EQ(macFile, folder / linuxFile.filename());
        EXPECT_EQ(bytesOf(macFile), bytesOf(linuxFile)) << macFile;
    }
    EXPECT_EQ(files.revealed[10], (folder / "Yeni metin belgesi 2.txt").string()) << "the next free name";
    EXPECT_TRUE(notifier.notifications.empty());
    EXPECT_EQ(logLines().size(), 11u);
}

TEST_F(MacShellTest, CopiesATemplateWholeAndRefusesANameThatLeavesTheTemplatesFolder) {
    const fs::path folder = home.path() / "Belgeler";
    fs::create_directories(folder);
    fs::create_directories(templates);
    // The length is given because the bytes hold a NUL: without it the string would end after
    // "PK", and a copy cut short at the NUL would go unnoticed.
    std::ofstream(fs::path(templates) / "Fatura.odt", std::ios::binary) << std::string("PK\0\3fatura", 10);
    // This file really exists where four steps up from the templates folder lead, so the name
    // below must be refused for leaving the folder and not because nothing is found there.
    std::ofstream(home.path() / "gizli.txt") << "outside";
    const auto fromTemplate = [&](const std::string& name) {
        shell.receive(R"({"kind":"newFromTemplate","path":")" + folder.string() + R"(","template":")" + name + R"("})");
    };
    fromTemplate("Fatura.odt");
    for (const char* outside : {"../../../../gizli.txt", "..", "a/b", ""}) fromTemplate(outside);
    files.finish();

    ASSERT_EQ(files.revealed, std::vector<std::string>{(folder / "Fatura.odt").string()});
    EXPECT_EQ(bytesOf(folder / "Fatura.odt"), bytesOf(fs::path(templates) / "Fatura.odt"));
    // One entry in the folder shows that the four refused names left nothing behind, not even a
    // partial file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    ASSERT_EQ(notifier.notifications.size(), 4u);
    for (const auto& notification : notifier.notifications) {
        EXPECT_EQ(notification.title, "Yeni dosya oluşturulamadı");
        EXPECT_NE(notification.body.find("oluşturulmadı"), std::string::npos) << notification.body;
    }
}

TEST_F(MacShellTest, RefusesANewFileWithoutAnAbsoluteFolderOrAKind) {
    shell.receive(R"({"kind":"newFile","fileKind":0})");
    shell.receive(R"({"kind":"newFile","path":"Masaüstü","fileKind":0})");
    shell.receive(R"({"kind":"newFile","path":"/tmp"})");
    // The refusals come before any work is queued, so the notifications are there without finish()
    // being called.
    EXPECT_TRUE(files.jobs.empty());
    ASSERT_EQ(notifier.notifications.size(), 3u);
    EXPECT_EQ(notifier.notifications[0].body, "Yeni dosyanın klasörü belirtilmedi; yeni dosya oluşturulmadı.");
    EXPECT_EQ(notifier.notifications[2].body, "Yeni dosyanın türü belirtilmedi; yeni dosya oluşturulmadı.");
}

TEST(TemplatesFolder, IsMadeWhereMissingAndLeftAsItIs) {
    TemporaryFolder home;
    const std::string folder = templatesFolderPath(home.path().string());
    EXPECT_EQ(folder, home.path().string() + "/Library/Application Support/Orv/Templates");
    EXPECT_EQ(makeTemplatesFolder(folder), std::nullopt);
    std::ofstream(folder + "/Teklif.docx") << "kept";
    // A folder that already exists counts as success, and the template put into it in between must
    // survive the second call.
    EXPECT_EQ(makeTemplatesFolder(folder), std::nullopt);
    std::ifstream kept(folder + "/Teklif.docx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

TEST(TemplatesFolder, NamesTheFolderItCannotMake) {
    TemporaryFolder home;
    // A plain file in place of a parent folder makes creation fail whatever rights the test runs
    // with, which taking away permissions would not do for a superuser.
    std::ofstream(home.path() / "Library") << "a file where the folder would be";
    const auto failure = makeTemplatesFolder(templatesFolderPath(home.path().string()));
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find("Orv/Templates”"), std::string::npos);
    EXPECT_NE(failure->detail, "");
}

}  // namespace
}  // namespace orv::mac_app
