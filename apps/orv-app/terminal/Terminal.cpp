#include "apps/orv-app/terminal/Terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "apps/orv-app/terminal/GnomeTerminalSetting.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

namespace {

using linux_platform::GCharPtr;
using linux_platform::GErrorPtr;

using Choice = std::variant<TerminalCommand, ActionError>;

constexpr const char* settingsGroup = "terminal";
constexpr const char* settingsKey = "command";

struct KnownTerminal {
    std::string_view name;
    std::string_view option;      // the working-directory option up to its "=", the folder follows; empty: none
    std::string_view subcommand;  // the subcommand whose option it is; empty: the program's own
};

// Rule 5's order: the desktops' own terminals first, then the independent ones, xterm last, since
// it is installed nearly everywhere and is nobody's first choice.
constexpr std::array knownTerminals{
    KnownTerminal{"gnome-terminal", "--working-directory="},
    KnownTerminal{"kgx", "--working-directory="},
    KnownTerminal{"konsole", "--workdir="},
    KnownTerminal{"xfce4-terminal", "--working-directory="},
    KnownTerminal{"mate-terminal", "--working-directory="},
    KnownTerminal{"lxterminal", "--working-directory="},
    KnownTerminal{"qterminal", "--workdir="},
    KnownTerminal{"tilix", "--working-directory="},
    KnownTerminal{"terminator", "--working-directory="},
    KnownTerminal{"alacritty", "--working-directory="},
    KnownTerminal{"kitty", "--directory="},
    KnownTerminal{"foot", "--working-directory="},
    KnownTerminal{"footclient", "--working-directory="},
    KnownTerminal{"wezterm", "--cwd=", "start"},
    KnownTerminal{"xterm", ""},
};

const KnownTerminal* knownTerminal(std::string_view name) {
    for (const auto& terminal : knownTerminals)
        if (terminal.name == name) return &terminal;
    return nullptr;
}

// A path as a person reads it: valid UTF-8 whatever its bytes, and a NUL shown rather than ending it.
std::string quoted(const std::string& path) {
    std::string bytes;
    for (const char c : path) bytes += c == '\0' ? std::string("\\0") : std::string(1, c);
    const GCharPtr shown(g_filename_display_name(bytes.c_str()));
    return "\u201c" + std::string(shown.get()) + "\u201d";
}

ActionError failure(const std::string& folder, const std::string& reason, std::string detail = {}) {
    return {quoted(folder) + " klasöründe terminal açılamadı: " + reason, std::move(detail)};
}

bool isExecutableFile(const std::string& path) {
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// `name` as exec would find it on `path`, but only in absolute folders; a name with a "/" must be
// an absolute path itself.
std::optional<std::string> findProgram(const std::string& name, std::string_view path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (name.front() == '/' && isExecutableFile(name)) return name;
        return std::nullopt;
    }
    while (!path.empty()) {
        const auto end = path.find(':');
        const auto folder = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
        if (folder.empty() || folder.front() != '/') continue;
        auto candidate = std::string(folder) + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

struct Program {
    std::string path;
    const KnownTerminal* known;
};

// Which terminal `found` is, by the file it resolves to. Debian's wrapper scripts translate only
// xterm's options and drop the rest, the working-directory option too; the terminal beside the
// wrapper takes it.
Program identify(const std::string& found) {
    std::string real = found;
    if (const std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(found.c_str(), nullptr), &std::free})
        real = resolved.get();
    const auto slash = real.rfind('/');
    const std::string folder = real.substr(0, slash + 1);
    std::string_view name = std::string_view(real).substr(slash + 1);
    constexpr std::string_view wrapper = ".wrapper";
    if (name.ends_with(wrapper)) {
        name.remove_suffix(wrapper.size());
        const std::string beside = folder + std::string(name);
        if (const auto* known = knownTerminal(name); known && isExecutableFile(beside)) return {beside, known};
        return {found, nullptr};
    }
    return {found, knownTerminal(name)};
}

TerminalCommand commandFor(const std::string& found, std::vector<std::string> arguments, const std::string& folder,
                           std::string source) {
    const Program program = identify(found);
    std::vector<std::string> argv{program.path};
    // Right after the program (or its subcommand): before the person's own arguments, where an
    // option could otherwise end up in a command the terminal is asked to run ("-e", "--").
    if (program.known && !program.known->option.empty()) {
        const auto& known = *program.known;
        const std::string option = std::string(known.option) + folder;
        if (known.subcommand.empty()) {
            arguments.insert(arguments.begin(), option);
        } else if (arguments.empty()) {
            arguments = {std::string(known.subcommand), option};
        } else if (arguments.front() == known.subcommand) {
            arguments.insert(arguments.begin() + 1, option);
        }
    }
    argv.insert(argv.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return {std::move(argv), folder, std::move(source)};
}

// A command line split as a shell would, without expanding anything; nothing when it cannot be.
std::optional<std::vector<std::string>> split(const std::string& commandLine, std::string& error) {
    int count = 0;
    char** words = nullptr;
    GError* rawError = nullptr;
    if (!g_shell_parse_argv(commandLine.c_str(), &count, &words, &rawError)) {
        error = GErrorPtr(rawError)->message;
        return std::nullopt;
    }
    std::vector<std::string> result(words, words + count);
    g_strfreev(words);
    return result;
}

// Rule 1; nothing when the setting is not there.
std::optional<Choice> fromSetting(const std::string& settingsFile, const std::string& path, const std::string& folder) {
    std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keyFile(g_key_file_new(), &g_key_file_unref);
    GError* rawError = nullptr;
    if (!g_key_file_load_from_file(keyFile.get(), settingsFile.c_str(), G_KEY_FILE_NONE, &rawError)) {
        const GErrorPtr error(rawError);
        if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) return std::nullopt;
        return failure(folder, "ayar dosyası " + quoted(settingsFile) + " okunamadı.", error->message);
    }
    GCharPtr value(g_key_file_get_string(keyFile.get(), settingsGroup, settingsKey, &rawError));
    if (!value) {
        const GErrorPtr error(rawError);
        if (g_error_matches(error.get(), G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_GROUP_NOT_FOUND) ||
            g_error_matches(error.get(), G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_KEY_NOT_FOUND))
            return std::nullopt;
        return failure(folder, "ayar dosyası " + quoted(settingsFile) + " okunamadı.", error->message);
    }
    const std::string commandLine = g_strstrip(value.get());
    if (commandLine.empty()) return std::nullopt;

    std::string error;
    auto words = split(commandLine, error);
    if (!words)
        return failure(folder,
                       "ayar dosyası " + quoted(settingsFile) +
                           " içindeki [terminal] command değeri bir komut satırı olarak okunamadı.",
                       error);
    const auto found = findProgram(words->front(), path);
    if (!found)
        return failure(folder, "ayar dosyası " + quoted(settingsFile) + " içinde [terminal] command ile seçilen " +
                                   quoted(words->front()) + " programı bulunamadı.");
    words->erase(words->begin());
    return commandFor(*found, std::move(*words), folder, "Orv's setting in " + settingsFile);
}

// Rule 3; nothing when the desktop names no terminal that can be started.
std::optional<TerminalCommand> fromDesktop(const TerminalEnvironment& environment, const std::string& folder) {
    const auto commandLine = environment.desktopTerminal ? environment.desktopTerminal() : std::nullopt;
    if (!commandLine) return std::nullopt;
    std::string ignored;
    auto words = split(*commandLine, ignored);
    if (!words) return std::nullopt;
    const auto found = findProgram(words->front(), environment.path);
    if (!found) return std::nullopt;
    words->erase(words->begin());
    return commandFor(*found, std::move(*words), folder, "the desktop's default terminal, " + *commandLine);
}

// Why `folder` cannot be a terminal's working directory, if it cannot.
std::optional<ActionError> checkFolder(const std::string& folder) {
    // A NUL inside would end the path early and name another folder.
    if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string::npos)
        return failure(folder, "bu bir klasörün tam yolu değil.");
    struct stat status = {};
    if (::stat(folder.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT) return failure(folder, "böyle bir klasör yok.", g_strerror(error));
        return failure(folder, "klasöre ulaşılamadı.", g_strerror(error));
    }
    if (!S_ISDIR(status.st_mode)) return failure(folder, "bu bir klasör değil.");
    return std::nullopt;
}

// In a fresh child, just before exec: its own session, so that neither a hang-up of the terminal
// Orv runs in nor a signal to Orv's process group reaches it, and signals as a new program expects
// them (an ignored SIGPIPE, say, would pass to every program run in the terminal). Only calls that
// are safe after fork.
void detach(gpointer) {
    ::setsid();
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int number = 1; number < NSIG; ++number) ::sigaction(number, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

TerminalEnvironment userTerminalEnvironment() {
    const GCharPtr settingsFile(g_build_filename(g_get_user_config_dir(), "orv", "settings.ini", nullptr));
    std::string path;
    if (const char* value = g_getenv("PATH")) {
        path = value;
    } else {
        path.resize(::confstr(_CS_PATH, nullptr, 0));
        ::confstr(_CS_PATH, path.data(), path.size());
        path.resize(path.size() - 1);
    }
    return {settingsFile.get(), std::move(path), [] { return gnomeTerminalSetting(); }};
}

std::variant<TerminalCommand, ActionError> chooseTerminal(const TerminalEnvironment& environment,
                                                          const std::string& folder) {
    if (auto error = checkFolder(folder)) return *error;
    if (auto chosen = fromSetting(environment.settingsFile, environment.path, folder)) return *chosen;
    if (const auto found = findProgram("xdg-terminal-exec", environment.path))
        return TerminalCommand{{*found}, folder, "xdg-terminal-exec"};
    if (auto chosen = fromDesktop(environment, folder)) return *chosen;
    if (const auto found = findProgram("x-terminal-emulator", environment.path))
        return commandFor(*found, {}, folder, "x-terminal-emulator");
    for (const auto& terminal : knownTerminals)
        if (const auto found = findProgram(std::string(terminal.name), environment.path))
            return commandFor(*found, {}, folder, "the first well-known terminal on PATH");
    return failure(folder, "bu bilgisayarda bir terminal programı bulunamadı. Kullanmak istediğiniz terminali " +
                               quoted(environment.settingsFile) +
                               " dosyasının [terminal] bölümüne “command=” satırıyla "
                               "yazabilirsiniz.");
}

std::optional<ActionError> startTerminal(const TerminalCommand& command) {
    std::vector<char*> argv;
    for (const auto& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program from an intermediate child that it
    // reaps at once, so the program is nobody's child here; without G_SPAWN_SEARCH_PATH argv[0] is
    // run as it is; without G_SPAWN_LEAVE_DESCRIPTORS_OPEN every descriptor above 2 is closed.
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    GError* rawError = nullptr;
    if (command.argv.empty() || !g_spawn_async(command.workingDirectory.c_str(), argv.data(), nullptr, flags, &detach,
                                               nullptr, nullptr, &rawError)) {
        const GErrorPtr error(rawError);
        const std::string program = command.argv.empty() ? std::string("(boş komut)") : command.argv.front();
        return failure(command.workingDirectory, quoted(program) + " başlatılamadı.", error ? error->message : "");
    }
    return std::nullopt;
}

}  // namespace orv::app
