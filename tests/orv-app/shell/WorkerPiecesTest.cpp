// The pieces on the serial worker, with their real engines on temporary folders: new files made in
// the order asked for and shown, refusals told with nothing made, and the terminal started from a
// planted setting in the folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/orv-app/newfiles/NewFiles.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/SerialWorker.h"
#include "apps/orv-app/terminal/Terminal.h"
#include "tests/orv-app/shell/ShellFakes.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Kind = OrvAction::Kind;

// The order in which a directory is iterated is unspecified, so the names are sorted before they
// are compared.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The worker is declared last and so goes first, while the folder and the desktop that its jobs
// use are still there.
class WorkerPiecesTest : public testing::Test {
protected:
    // Carries out each action in turn, without waiting between them, then waits until all are over.
    std::vector<std::optional<ActionError>> carryOut(app::ActionPiece& piece, const std::vector<OrvAction>& actions) {
        std::vector<std::optional<ActionError>> outcomes;
        std::size_t finished = 0;
        // Sized before the first action starts, so that each callback writes to its own slot,
        // whatever order they finish in.
        outcomes.resize(actions.size());
        for (std::size_t i = 0; i < actions.size(); ++i)
            piece.carryOut(actions[i], {":1.1", 1}, [&, i](std::optional<ActionError> failure) {
                outcomes[i] = std::move(failure);
                ++finished;
            });
        // The callbacks write to this function's locals, so it must not return while one is still
        // to come. They arrive through the main context, which has to run for the count to rise.
        EXPECT_TRUE(runMainContextUntil([&] { return finished == actions.size(); }));
        return outcomes;
    }

    TemporaryFolder folder;
    FakeDesktop desktop;
    app::SerialWorker worker;
};

TEST_F(WorkerPiecesTest, NewFilesAreMadeInTheOrderAskedAndShownSelected) {
    const auto target = folder.addFolder("Masaüstü");
    const auto templates = folder.addFolder("Templates");
    std::ofstream(templates / "Rapor.docx") << "şablon";
    auto piece = app::makeNewFilePiece(worker, desktop, {templates.string()});
    const std::string path = target.string();

    // The first two actions ask for the same name in the same folder. The second must see the
    // first one's file to take the name with " 2", so this also shows that the jobs run one after
    // the other.
    const auto outcomes = carryOut(*piece, {{.kind = Kind::newFile, .path = path, .fileKind = 0},
                                            {.kind = Kind::newFile, .path = path, .fileKind = 0},
                                            {.kind = Kind::newFromTemplate, .path = path, .template_ = "Rapor.docx"}});
    for (const auto& outcome : outcomes) EXPECT_FALSE(outcome) << outcome->message;
    // The expected names are built from the engine's own table, so the test does not depend on
    // their wording.
    const auto& text = app::newFileKinds()[0];
    const std::string first = std::string(text.stem) + std::string(text.extension);
    const std::string second = std::string(text.stem) + " 2" + std::string(text.extension);
    // `shown` keeps the order of the calls and so proves the order of the work; the sorted listing
    // below proves only which files exist.
    EXPECT_EQ(desktop.shown, (std::vector<std::string>{path + "/" + first, path + "/" + second, path + "/Rapor.docx"}));
    std::vector<std::string> made{"Rapor.docx", first, second};
    std::sort(made.begin(), made.end());
    EXPECT_EQ(entries(target), made);
}

TEST_F(WorkerPiecesTest, ANewFileThatCannotBeMadeIsToldAndLeavesNothing) {
    const auto target = folder.addFolder("Masaüstü");
    const auto templates = folder.addFolder("Templates");
    // The file lies beside the templates folder, so "../secret.txt" leads to a file that is really
    // there. Its refusal must therefore come from the name, not from a missing file.
    std::ofstream(folder.path() / "secret.txt") << "not a template";
    auto piece = app::makeNewFilePiece(worker, desktop, {templates.string()});
    const std::string path = target.string();
    // In turn: two kinds out of range, no kind, no folder, a relative folder, a template name that
    // climbs out of its folder, no template name, and a folder that does not exist.
    const std::vector<OrvAction> actions{
        {.kind = Kind::newFile, .path = path, .fileKind = 10},
        {.kind = Kind::newFile, .path = path, .fileKind = -1},
        {.kind = Kind::newFile, .path = path},
        {.kind = Kind::newFile, .fileKind = 0},
        {.kind = Kind::newFile, .path = "Masaüstü", .fileKind = 0},
        {.kind = Kind::newFromTemplate, .path = path, .template_ = "../secret.txt"},
        {.kind = Kind::newFromTemplate, .path = path},
        {.kind = Kind::newFile, .path = (target / "gone").string(), .fileKind = 0},
    };
    const auto outcomes = carryOut(*piece, actions);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_TRUE(outcomes[i]) << "action " << i;
        EXPECT_FALSE(outcomes[i]->message.empty()) << "action " << i;
    }
    EXPECT_EQ(outcomes[0]->message, "Bilinmeyen dosya türü (10); yeni dosya oluşturulmadı.");
    EXPECT_TRUE(entries(target).empty());
    EXPECT_TRUE(desktop.shown.empty());
}

// The template comes from the folder the extension listed: the first of the folders that is there.
TEST_F(WorkerPiecesTest, ATemplateComesFromTheFirstTemplatesFolderThatIsThere) {
    const auto target = folder.addFolder("Masaüstü");
    // Only a path for now; the folder itself is made further down, between the first and the
    // second try.
    const auto current = folder.path() / "yeni";
    const auto former = folder.addFolder("eski");
    std::ofstream(former / "Rapor.docx") << "eski şablon";
    // The piece is made once and used for all three tries, so the templates folder has to be
    // chosen anew for each action, not when the piece is made.
    auto piece = app::makeNewFilePiece(worker, desktop, {current.string(), former.string()});
    const OrvAction fromTemplate{.kind = Kind::newFromTemplate, .path = target.string(), .template_ = "Rapor.docx"};

    auto outcomes = carryOut(*piece, {fromTemplate});
    ASSERT_FALSE(outcomes[0]) << outcomes[0]->message;
    std::ifstream made(target / "Rapor.docx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), "eski şablon")
        << "the former folder, the first not there";

    // The first folder is there but empty. It now wins all the same: the choice is by folder, with
    // no search for the template in the later ones.
    fs::create_directory(current);
    outcomes = carryOut(*piece, {fromTemplate});
    ASSERT_TRUE(outcomes[0]) << "once the first folder is there, a template only the former holds is not found";
    EXPECT_EQ(entries(target), std::vector<std::string>{"Rapor.docx"});

    std::ofstream(current / "Rapor.docx") << "yeni şablon";
    outcomes = carryOut(*piece, {fromTemplate});
    ASSERT_FALSE(outcomes[0]) << outcomes[0]->message;
    // The name is taken by the first try, so the number goes before the extension. "Rapor 2.docx"
    // sorts first because a space comes before a dot.
    EXPECT_EQ(entries(target), (std::vector<std::string>{"Rapor 2.docx", "Rapor.docx"}));
    std::ifstream second(target / "Rapor 2.docx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "yeni şablon");
}

TEST_F(WorkerPiecesTest, TheTerminalStartsFromThePlantedSettingInTheFolderOrSaysWhyNot) {
    // The name holds a command substitution, quotes and a line break. If it were pasted into a
    // shell command line, the terminal would open elsewhere or not at all.
    const auto target = folder.addFolder("Proje $(ls) \"x\"\nson");
    const auto terminal = folder.path() / "terminal";
    std::ofstream(terminal) << "#!/bin/sh\npwd -P > '" << (folder.path() / "opened").string() << "'\n";
    fs::permissions(terminal, fs::perms::owner_all);
    std::ofstream(folder.path() / "settings.ini") << "[terminal]\ncommand=" << terminal.string() << "\n";
    const app::TerminalEnvironment environment{(folder.path() / "settings.ini").string(), "/usr/bin:/bin",
                                               [] { return std::nullopt; }};
    auto piece = app::makeTerminalPiece(worker, environment);

    const auto outcomes = carryOut(*piece, {{.kind = Kind::terminal, .path = target.string()},
                                            {.kind = Kind::terminal, .path = (folder.path() / "gone").string()},
                                            {.kind = Kind::terminal}});
    EXPECT_FALSE(outcomes[0]);
    ASSERT_TRUE(outcomes[1]);
    EXPECT_NE(outcomes[1]->message.find("gone"), std::string::npos) << outcomes[1]->message;
    ASSERT_TRUE(outcomes[2]);
    // The action is over once the terminal has started, not when the script has done its work, so
    // the file may appear later.
    ASSERT_TRUE(runMainContextUntil([&] { return fs::exists(folder.path() / "opened"); }));
    std::string opened;
    // The shell creates the file for its redirection before pwd writes to it, so it can exist and
    // still be empty; the wait goes on until it has content.
    ASSERT_TRUE(runMainContextUntil([&] {
        std::ifstream in(folder.path() / "opened");
        opened.assign(std::istreambuf_iterator<char>(in), {});
        return !opened.empty();
    }));
    // canonical resolves symbolic links as pwd -P does, which matters if the temporary folder is
    // reached through one. The last line break is the one pwd adds, apart from the one inside the
    // name.
    EXPECT_EQ(opened, fs::canonical(target).string() + "\n");
}

}  // namespace
}  // namespace orv::test
