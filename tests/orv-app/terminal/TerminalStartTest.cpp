// The terminal action's start: a planted terminal really runs in the folder, however the folder is
// named, detached from this process and leaving it nothing to reap; and a start that fails says why.
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>

#include <gtest/gtest.h>

#include "tests/orv-app/terminal/TerminalFixture.h"

namespace {

namespace fs = std::filesystem;
using orv::app::ActionError;
using orv::app::chooseTerminal;
using orv::app::startTerminal;
using orv::app::TerminalCommand;

// While it lives, descriptors that a started terminal must not get: descriptor 57 open without
// close-on-exec, and standard input on a pipe (the test's own may well be /dev/null already).
class InheritableDescriptors {
public:
    // Puts the read end of one pipe on both descriptor 57 and standard input. Copies made by dup2
    // do not have close-on-exec set, so a child would inherit them unless the start takes care.
    InheritableDescriptors() {
        // A closed descriptor makes fcntl fail. If 57 were in use, dup2 would silently close what
        // it stood for.
        if (::fcntl(stray, F_GETFD) != -1) throw std::runtime_error("descriptor 57 is already taken");
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        ::dup2(ends[0], stray);
        // Saved before the next call overwrites it, so that the destructor can put it back.
        savedInput_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        pipeInput_ = ends[1];
    }
    ~InheritableDescriptors() {
        ::dup2(savedInput_, STDIN_FILENO);
        ::close(savedInput_);
        ::close(pipeInput_);
        ::close(stray);
    }
    // A copy would restore and close the same descriptors a second time.
    InheritableDescriptors(const InheritableDescriptors&) = delete;
    InheritableDescriptors& operator=(const InheritableDescriptors&) = delete;

    // The planted script tests this same number, so the two must change together.
    static constexpr int stray = 57;

private:
    int savedInput_ = -1;
    int pipeInput_ = -1;
};

// Whether this process has a child of its own left, running or a zombie.
bool hasChild() {
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for a zombie, which it
    // also reaps. Only -1 with ECHILD means that there is no child.
    return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

// Whether a file named "pwned" exists below `folder` or in this process's working directory.
bool pwned(const fs::path& folder) {
    // A shell that ran the text would leave the file in its own working directory, which may be
    // this process's or one below the test's folder.
    if (fs::exists("pwned")) return true;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "pwned") return true;
    return false;
}

// The folder's characters are not allowed in a test's name, hence the separate label.
struct FolderCase {
    const char* name;
    const char* folder;
};
void PrintTo(const FolderCase& test, std::ostream* out) { *out << test.name; }

// Names that a shell, a split at spaces or a reader of lines would change. Each has to arrive
// unchanged both as the working directory and inside the argument.
const FolderCase folderCases[] = {
    {"spaces", "with  two spaces"},
    {"quotes_and_backslash", "it's \"quoted\" \\ too"},
    {"shell_substitutions", "$(touch pwned)`touch pwned`;touch pwned"},
    {"leading_dash", "-leading dash"},
    {"line_feed", "line\nfeed"},
    {"trailing_line_feed", "ends with a line feed\n"},
    {"turkish_letters", "\u00fcmlaut \u011f \u0130"},
};

class TerminalStart : public orv::test::TerminalWorld, public testing::WithParamInterface<FolderCase> {};

// The folder is checked twice, by where the script found itself and by the option it was given.
TEST_P(TerminalStart, RunsDetachedInExactlyThatFolder) {
    const auto folder = root.addFolder(GetParam().folder).string();
    plant("gnome-terminal");
    const auto chosen = chooseTerminal(environment(), folder);
    ASSERT_TRUE(std::holds_alternative<TerminalCommand>(chosen)) << std::get<ActionError>(chosen).message;

    {
        // Lives only around the start, the moment when descriptors are inherited; standard input
        // is back before anything is checked.
        const InheritableDescriptors inheritable;
        const auto error = startTerminal(std::get<TerminalCommand>(chosen));
        ASSERT_FALSE(error) << error->message << " (" << error->detail << ")";
    }
    // Asked before the record is awaited: the terminal may still be running, yet it must already
    // be no child of this process.
    EXPECT_FALSE(hasChild());

    const auto record = awaitRecord();
    ASSERT_TRUE(record) << "the planted terminal wrote no record";
    // The script reports its physical directory, so links in the temporary path have to be
    // resolved before comparing.
    EXPECT_EQ(record->workingDirectory, fs::canonical(folder).string());
    EXPECT_EQ(record->arguments, std::vector<std::string>{"--working-directory=" + folder});
    // A process whose session has its own number leads that session.
    EXPECT_EQ(record->session, record->pid) << "not in a session of its own";
    EXPECT_EQ(record->input, "/dev/null");
    EXPECT_EQ(record->output, "/dev/null");
    EXPECT_EQ(record->errors, "/dev/null");
    EXPECT_EQ(record->descriptor57, "closed");
    // Looked for only after the record has come, when the start and the script's own work are
    // done.
    EXPECT_FALSE(pwned(root.path()));
}

INSTANTIATE_TEST_SUITE_P(FolderNames, TerminalStart, testing::ValuesIn(folderCases),
                         [](const auto& test) { return std::string(test.param.name); });

class TerminalSetting : public orv::test::TerminalWorld {};

// The person's own command line, its arguments kept as they were written.
TEST_F(TerminalSetting, RunsTheSettingsCommandWithItsOwnArguments) {
    const auto folder = root.addFolder("$HOME 'x'").string();
    plantRecorder(bin / "my term");
    // The quotes are for the splitting of the command line: they hold the path with its space
    // together, keep the substitution as plain text and make '' an empty argument.
    writeSettings("[terminal]\ncommand='" + (bin / "my term").string() + "' --title \"$(touch pwned)\" ''\n");
    const auto chosen = chooseTerminal(environment(), folder);
    ASSERT_TRUE(std::holds_alternative<TerminalCommand>(chosen)) << std::get<ActionError>(chosen).message;

    ASSERT_FALSE(startTerminal(std::get<TerminalCommand>(chosen)));
    const auto record = awaitRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->workingDirectory, fs::canonical(folder).string());
    // No directory option is added for a program with an unknown name, so the working directory
    // alone brings it to the folder.
    EXPECT_EQ(record->arguments, (std::vector<std::string>{"--title", "$(touch pwned)", ""}));
    EXPECT_FALSE(pwned(root.path()));
}

struct StartFailure {
    const char* name;
    // Called between the choice and the start. Lambdas without captures convert to this plain
    // pointer.
    void (*breakWorld)(const fs::path& program, const fs::path& folder);
};
// Named by its case in the test's name, instead of its bytes.
void PrintTo(const StartFailure& test, std::ostream* out) { *out << test.name; }

const StartFailure startFailures[] = {
    {"interpreter_missing",
     [](const fs::path& program, const fs::path&) {
         // Rewriting keeps the file's permissions, so it still looks executable and fails only
         // when the system looks for the interpreter.
         std::ofstream(program, std::ios::trunc) << "#!/nonexistent/interpreter\n";
     }},
    {"program_removed_after_the_choice", [](const fs::path& program, const fs::path&) { fs::remove(program); }},
    {"folder_removed_after_the_choice", [](const fs::path&, const fs::path& folder) { fs::remove(folder); }},
};

class TerminalStartFailure : public orv::test::TerminalWorld, public testing::WithParamInterface<StartFailure> {};

TEST_P(TerminalStartFailure, SaysWhichProgramAndFolderAndStartsNothing) {
    const auto folder = root.addFolder("a folder");
    plant("xterm");
    const auto chosen = chooseTerminal(environment(), folder.string());
    ASSERT_TRUE(std::holds_alternative<TerminalCommand>(chosen));
    // The choice has already succeeded, so the failure can be noticed only by the start itself.
    GetParam().breakWorld(bin / "xterm", folder);

    const auto error = startTerminal(std::get<TerminalCommand>(chosen));
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("\u201c" + folder.string() + "\u201d"), std::string::npos) << error->message;
    EXPECT_NE(error->message.find("\u201c" + (bin / "xterm").string() + "\u201d"), std::string::npos) << error->message;
    EXPECT_FALSE(error->detail.empty());
    // A failed start must not leave a zombie behind either.
    EXPECT_FALSE(hasChild());
    // Matters most when the folder was removed: the script is still intact then and would write
    // its record if it ran elsewhere.
    EXPECT_FALSE(fs::exists(recordFile));
}

INSTANTIATE_TEST_SUITE_P(Failures, TerminalStartFailure, testing::ValuesIn(startFailures),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
