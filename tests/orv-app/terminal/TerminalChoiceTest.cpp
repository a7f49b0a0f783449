// The terminal action's choice: each rule wins over the later ones and passes when it finds nothing,
// each known terminal gets its own working-directory option, and what cannot be opened says why.
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "tests/orv-app/terminal/TerminalFixture.h"

namespace {

using orv::app::ActionError;
using orv::app::chooseTerminal;
using orv::app::TerminalCommand;

// `text` with $BIN, $DIR and $SETTINGS replaced by the world's folders.
std::string expand(std::string text, const std::string& bin, const std::string& folder, const std::string& settings) {
    // The names are replaced one after another, and each search resumes behind the value just put
    // in, so a value that holds its own name cannot loop for ever. With the folder "/t/a folder",
    // "--directory=$DIR" matches at 12, and the next search starts at 12 + 11 = 23, the end of the
    // text.
    for (const auto& [name, value] :
         {std::pair<std::string_view, const std::string&>{"$BIN", bin}, {"$DIR", folder}, {"$SETTINGS", settings}})
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// One row of the choice table: the world to build, then the command line and the source that must
// come out of it. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
struct OrderCase {
    const char* name;
    // Entries in the notation of plant(). Their order says nothing about preference: one row lists
    // xterm, foot, konsole, kgx and expects kgx.
    std::vector<std::string> planted;
    // The whole text of the settings file, placeholders included. Without a value no file is
    // written at all, which is a different case from a file with an empty command.
    std::optional<std::string> settings;
    std::optional<std::string> desktop;
    // Compared word by word after expansion, so the place of the directory option among the
    // arguments counts as well as its spelling.
    std::vector<std::string> argv;
    std::string_view source;  // a word of the source the choice names
};
// Named by its case in the test's name, instead of its bytes.
void PrintTo(const OrderCase& test, std::ostream* out) { *out << test.name; }

// The rows follow the order of the rules: setting, xdg-terminal-exec, desktop,
// x-terminal-emulator, well-known. Most also plant something for a later rule, so that a rule
// skipped by mistake gives another answer instead of none. Where the desktop says "nosuchterm",
// for example, the choice moves on to x-terminal-emulator, and the link's target alacritty decides
// the option while argv[0] stays the link. A new rule needs a row in which it wins and one in
// which it passes.
const OrderCase orderCases[] = {
    {"setting_wins_over_every_other_rule",
     {"kitty", "xdg-terminal-exec", "gnome-terminal", "x-terminal-emulator->gnome-terminal"},
     "[terminal]\ncommand=kitty --single-instance\n",
     "gnome-terminal",
     {"$BIN/kitty", "--directory=$DIR", "--single-instance"},
     "setting"},
    {"setting_option_goes_before_the_command_the_terminal_runs",
     {"alacritty"},
     "[terminal]\ncommand=alacritty -e tmux new -A\n",
     std::nullopt,
     {"$BIN/alacritty", "--working-directory=$DIR", "-e", "tmux", "new", "-A"},
     "setting"},
    {"setting_by_absolute_path_with_quoted_arguments",
     {"my term", "xterm"},
     "[terminal]\ncommand='$BIN/my term' --title \"a b\"\n",
     std::nullopt,
     {"$BIN/my term", "--title", "a b"},
     "setting"},
    {"setting_wezterm_alone_gets_its_start_subcommand",
     {"wezterm"},
     "[terminal]\ncommand=wezterm\n",
     std::nullopt,
     {"$BIN/wezterm", "start", "--cwd=$DIR"},
     "setting"},
    {"setting_wezterm_start_gets_the_option_after_start",
     {"wezterm"},
     "[terminal]\ncommand=wezterm start --always-new-process\n",
     std::nullopt,
     {"$BIN/wezterm", "start", "--cwd=$DIR", "--always-new-process"},
     "setting"},
    {"empty_setting_passes",
     {"xdg-terminal-exec", "xterm"},
     "[terminal]\ncommand=  \n",
     std::nullopt,
     {"$BIN/xdg-terminal-exec"},
     "xdg-terminal-exec"},
    {"settings_without_the_group_pass",
     {"xdg-terminal-exec", "xterm"},
     "[window]\nwidth=3\n",
     std::nullopt,
     {"$BIN/xdg-terminal-exec"},
     "xdg-terminal-exec"},
    {"xdg_terminal_exec_wins_over_the_desktop",
     {"xdg-terminal-exec", "konsole", "x-terminal-emulator->konsole"},
     std::nullopt,
     "konsole",
     {"$BIN/xdg-terminal-exec"},
     "xdg-terminal-exec"},
    {"desktop_wins_over_x_terminal_emulator",
     {"konsole", "xterm", "x-terminal-emulator->xterm", "gnome-terminal"},
     std::nullopt,
     "konsole --separate",
     {"$BIN/konsole", "--workdir=$DIR", "--separate"},
     "desktop"},
    {"desktop_program_not_on_path_passes",
     {"alacritty", "x-terminal-emulator->alacritty"},
     std::nullopt,
     "nosuchterm",
     {"$BIN/x-terminal-emulator", "--working-directory=$DIR"},
     "x-terminal-emulator"},
    {"desktop_value_that_does_not_split_passes",
     {"xterm", "x-terminal-emulator->xterm"},
     std::nullopt,
     "konsole 'open",
     {"$BIN/x-terminal-emulator"},
     "x-terminal-emulator"},
    {"x_terminal_emulator_through_a_debian_wrapper_runs_the_terminal_beside_it",
     {"gnome-terminal", "gnome-terminal.wrapper", "x-terminal-emulator->gnome-terminal.wrapper"},
     std::nullopt,
     std::nullopt,
     {"$BIN/gnome-terminal", "--working-directory=$DIR"},
     "x-terminal-emulator"},
    {"x_terminal_emulator_through_a_wrapper_alone_gets_no_option",
     {"tilix.wrapper", "x-terminal-emulator->tilix.wrapper"},
     std::nullopt,
     std::nullopt,
     {"$BIN/x-terminal-emulator"},
     "x-terminal-emulator"},
    {"x_terminal_emulator_to_an_unknown_terminal_gets_no_option",
     {"zutty", "x-terminal-emulator->zutty", "konsole"},
     std::nullopt,
     std::nullopt,
     {"$BIN/x-terminal-emulator"},
     "x-terminal-emulator"},
    {"well_known_terminals_in_their_order",
     {"xterm", "foot", "konsole", "kgx"},
     std::nullopt,
     std::nullopt,
     {"$BIN/kgx", "--working-directory=$DIR"},
     "well-known"},
    {"well_known_kitty_before_xterm",
     {"xterm", "kitty"},
     std::nullopt,
     std::nullopt,
     {"$BIN/kitty", "--directory=$DIR"},
     "well-known"},
    {"well_known_wezterm_starts_through_its_subcommand",
     {"wezterm"},
     std::nullopt,
     std::nullopt,
     {"$BIN/wezterm", "start", "--cwd=$DIR"},
     "well-known"},
    {"xterm_last_and_without_option", {"xterm"}, std::nullopt, std::nullopt, {"$BIN/xterm"}, "well-known"},
    {"a_file_without_the_executable_bit_or_a_folder_is_no_terminal",
     {"gnome-terminal!", "konsole/", "xterm"},
     std::nullopt,
     std::nullopt,
     {"$BIN/xterm"},
     "well-known"},
};

// GoogleTest builds a new fixture for each row, so programs and settings planted for one row are
// not seen by the next.
class TerminalOrder : public orv::test::TerminalWorld, public testing::WithParamInterface<OrderCase> {};

// Nothing is started here. The planted programs only have to be found, and the choice is judged by
// its three parts: argv, working directory and source.
TEST_P(TerminalOrder, ChoosesTheFirstRuleThatFindsATerminal) {
    const auto& test = GetParam();
    // The space in the name shows that the folder stays inside a single argument.
    const auto folder = root.addFolder("a folder").string();
    for (const auto& entry : test.planted) plant(entry);
    // Expanded before it is written, because the file must hold a real path: the quoted '$BIN/my
    // term' is only a placeholder in the table.
    if (test.settings) writeSettings(expand(*test.settings, bin.string(), folder, settingsFile.string()));
    desktopTerminal = test.desktop;

    const auto chosen = chooseTerminal(environment(), folder);
    // The message is evaluated only when the assertion fails, so taking the error out of the
    // variant does not throw on a good choice.
    ASSERT_TRUE(std::holds_alternative<TerminalCommand>(chosen)) << std::get<ActionError>(chosen).message;
    const auto& command = std::get<TerminalCommand>(chosen);
    // Each word is expanded by itself and never split again, so a path with a space remains one
    // element.
    std::vector<std::string> expected;
    for (const auto& word : test.argv) expected.push_back(expand(word, bin.string(), folder, settingsFile.string()));
    EXPECT_EQ(command.argv, expected);
    // Checked for the rows without a directory option too: for xterm or an unknown terminal this
    // field is the only part of the command that carries the folder.
    EXPECT_EQ(command.workingDirectory, folder);
    // A part of the text is enough, so the source may be worded more fully. It tells apart rules
    // that can lead to the same program, such as kitty from the setting and kitty as a well-known
    // terminal.
    EXPECT_NE(command.source.find(test.source), std::string::npos) << command.source;
}

INSTANTIATE_TEST_SUITE_P(Rules, TerminalOrder, testing::ValuesIn(orderCases),
                         [](const auto& test) { return std::string(test.param.name); });

// For cases that need a PATH or a layout of files that the table's notation cannot express.
class TerminalLookup : public orv::test::TerminalWorld {};

// A PATH entry that is not absolute names a folder relative to wherever Orv runs: never looked in.
TEST_F(TerminalLookup, PassesOverPathEntriesThatAreNotAbsolute) {
    // The konsole planted here is the bait: it lies outside bin and can be reached only through
    // the relative entry.
    const auto elsewhere = root.addFolder("elsewhere");
    plantRecorder(elsewhere / "konsole");
    plant("xterm");
    // Computed from the current directory so that the entry really leads to the konsole. An entry
    // that led nowhere would let the test pass without proving anything.
    const auto relative = std::filesystem::relative(elsewhere, std::filesystem::current_path()).string();
    auto world = environment();
    // Three entries: the relative folder, an empty one between the two colons, which by PATH
    // custom means the current directory, and bin. Only the last is absolute.
    world.path = relative + "::" + bin.string();

    const auto chosen = chooseTerminal(world, root.path().string());
    ASSERT_TRUE(std::holds_alternative<TerminalCommand>(chosen));
    EXPECT_EQ(std::get<TerminalCommand>(chosen).argv, std::vector<std::string>{(bin / "xterm").string()});
}

// A program on PATH is known by the file it resolves to, and started by the name it was found by.
TEST_F(TerminalLookup, KnowsALinkByTheTerminalItPointsTo) {
    // The folder is outside PATH, so qterminal can be found only through the link. It has to exist
    // first, since opening a file for writing creates no folders.
    std::filesystem::create_directories(root.path() / "opt");
    plantRecorder(root.path() / "opt" / "qterminal");
    // The two names call for different results: a real xterm gets no option, while qterminal gets
    // --workdir. The expected argv therefore joins the link's path with the target's option.
    std::filesystem::create_symlink(root.path() / "opt" / "qterminal", bin / "xterm");
    const auto folder = root.addFolder("a folder").string();

    const auto chosen = chooseTerminal(environment(), folder);
    ASSERT_TRUE(std::holds_alternative<TerminalCommand>(chosen));
    EXPECT_EQ(std::get<TerminalCommand>(chosen).argv,
              (std::vector<std::string>{(bin / "xterm").string(), "--workdir=" + folder}));
}

// One row of the refusals: a world, the folder asked for, and what the error must say about it.
struct ErrorCase {
    const char* name;
    std::vector<std::string> planted;
    // Written to the file as it stands, without expansion, so placeholders cannot be used here.
    std::optional<std::string> settings;
    // Expanded before the call, so "$DIR/gone" is a missing child of a folder that exists and
    // "$BIN/xterm" is a planted file.
    std::string folder;                // $DIR is an existing folder
    std::vector<std::string> phrases;  // each in the message
    // Only whether a detail is present is compared, not its text.
    bool hasDetail;
};
// Named by its case in the test's name, instead of its bytes.
void PrintTo(const ErrorCase& test, std::ostream* out) { *out << test.name; }

// Nearly every row plants xterm, so a terminal is at hand and the refusal must come from the
// setting or the folder. A setting that cannot be used stops the choice, unlike a desktop value,
// which passes to the next rule. The last row gives its length, 4 + 1 + 2 = 7, because a plain
// literal would end at the NUL and leave "$DIR", a good folder; its message must show the NUL as a
// visible \0.
const ErrorCase errorCases[] = {
    {"setting_program_not_found_even_with_others_installed",
     {"xterm"},
     "[terminal]\ncommand=nosuchterm -x\n",
     "$DIR",
     {"\u201c$DIR\u201d", "\u201c$SETTINGS\u201d", "\u201cnosuchterm\u201d", "bulunamadı"},
     false},
    {"setting_that_does_not_split",
     {"xterm"},
     "[terminal]\ncommand=kitty 'open\n",
     "$DIR",
     {"\u201c$SETTINGS\u201d", "komut satırı"},
     true},
    {"setting_by_a_relative_path",
     {"xterm"},
     "[terminal]\ncommand=bin/xterm\n",
     "$DIR",
     {"\u201cbin/xterm\u201d"},
     false},
    {"settings_file_that_is_no_key_file",
     {"xterm"},
     "command=kitty\n",
     "$DIR",
     {"\u201c$SETTINGS\u201d", "okunamadı"},
     true},
    {"no_terminal_at_all",
     {"zutty", "gnome-terminal.wrapper"},
     std::nullopt,
     "$DIR",
     {"\u201c$DIR\u201d", "terminal programı bulunamadı", "\u201c$SETTINGS\u201d"},
     false},
    {"missing_folder", {"xterm"}, std::nullopt, "$DIR/gone", {"\u201c$DIR/gone\u201d", "klasör yok"}, true},
    {"folder_that_is_a_file", {"xterm"}, std::nullopt, "$BIN/xterm", {"\u201c$BIN/xterm\u201d", "klasör değil"}, false},
    {"relative_folder", {"xterm"}, std::nullopt, "bin", {"\u201cbin\u201d", "tam yolu değil"}, false},
    {"folder_with_a_nul_inside",
     {"xterm"},
     std::nullopt,
     std::string("$DIR\0/x", 7),
     {"$DIR\\0/x\u201d", "tam yolu değil"},
     false},
};

class TerminalRefusal : public orv::test::TerminalWorld, public testing::WithParamInterface<ErrorCase> {};

// Planting comes before the call because one row asks for the planted xterm itself as the folder.
TEST_P(TerminalRefusal, SaysWhatFailedAndWhere) {
    const auto& test = GetParam();
    const auto existing = root.addFolder("a folder").string();
    for (const auto& entry : test.planted) plant(entry);
    if (test.settings) writeSettings(*test.settings);

    const auto chosen =
        chooseTerminal(environment(), expand(test.folder, bin.string(), existing, settingsFile.string()));
    ASSERT_TRUE(std::holds_alternative<ActionError>(chosen)) << std::get<TerminalCommand>(chosen).argv.front();
    const auto& error = std::get<ActionError>(chosen);
    // The curly quotes belong to most phrases and mark where a path ends: “$DIR” is not found in a
    // message that names “$DIR/gone”.
    for (const auto& phrase : test.phrases)
        EXPECT_NE(error.message.find(expand(phrase, bin.string(), existing, settingsFile.string())), std::string::npos)
            << error.message;
    // Works both ways: a row without a detail fails when one appears.
    EXPECT_EQ(!error.detail.empty(), test.hasDetail) << error.detail;
}

INSTANTIATE_TEST_SUITE_P(Failures, TerminalRefusal, testing::ValuesIn(errorCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
