// Orv's "terminal" action: choosing the person's own terminal and starting it in a folder.
//
// The choice, first rule that finds a program wins:
//   1. Orv's own setting, the key `command` of the group `[terminal]` in
//      $XDG_CONFIG_HOME/orv/settings.ini (~/.config/orv/settings.ini), for example
//          [terminal]
//          command=kitty --single-instance
//      The value is a command line as a shell would split it (quotes and backslashes, no variables,
//      no `~`); its program is an absolute path or a name looked up on PATH. The folder is never put
//      into it: the terminal starts in the folder, and a known terminal (below) also gets its own
//      working-directory option, right after the program name. An empty or missing key, or no file,
//      passes to the next rule; a file that cannot be read, a value that cannot be split, or a program
//      that cannot be found is an error, and nothing is started, since the person chose that terminal.
//   2. xdg-terminal-exec on PATH, which opens the terminal chosen in the freedesktop default-terminal
//      lists (xdg-terminals.list); with no arguments it opens a shell in the folder it is started in.
//   3. The desktop's default terminal: GNOME's org.gnome.desktop.default-applications.terminal `exec`,
//      split and looked up as the setting is; skipped when unset, unsplittable, or not on PATH.
//   4. Debian's x-terminal-emulator (the alternatives link) on PATH.
//   5. The first of the well-known terminals on PATH, in this order: gnome-terminal, kgx (GNOME
//      Console), konsole, xfce4-terminal, mate-terminal, lxterminal, qterminal, tilix, terminator,
//      alacritty, kitty, foot, footclient, wezterm, xterm.
// A program is known by the name of the file it resolves to through its links (so x-terminal-emulator
// gets the option of the terminal it points to), and Debian's xterm-style wrappers
// (gnome-terminal.wrapper and its kind, which drop every option they do not translate) are replaced by
// the terminal beside them. The working-directory options, each one argument ("--opt=FOLDER"):
//   gnome-terminal, kgx, xfce4-terminal, mate-terminal, lxterminal, tilix, terminator, alacritty,
//   foot, footclient: --working-directory=   konsole, qterminal: --workdir=   kitty: --directory=
//   wezterm: start --cwd= (in a setting, only when its command is just "wezterm" or "wezterm start …")
//   xterm and programs not in the list: none; they open where they are started.
// PATH entries that are not absolute are passed over: a program is never taken from wherever Orv
// happens to run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "apps/orv-app/ActionError.h"

namespace orv::app {

// What the choice found: a program with its arguments, to start in a folder.
struct TerminalCommand {
    std::vector<std::string> argv;  // argv[0] is an absolute path
    std::string workingDirectory;
    std::string source;  // which rule chose it, in words for the log
};

// Where the choice looks.
struct TerminalEnvironment {
    std::string settingsFile;  // Orv's settings file
    std::string path;          // the PATH to look programs up in
    // The desktop's default terminal command, or nothing; asked only when rules 1 and 2 found none.
    std::function<std::optional<std::string>()> desktopTerminal;
};

// This user's: the settings file under g_get_user_config_dir(), this process's PATH (the system's
// default path when unset), and GNOME's setting read through gnomeTerminalSetting().
TerminalEnvironment userTerminalEnvironment();

// The terminal to start in `folder`, an absolute path of an existing folder, by the rules above; or
// why none can be. Reads the settings file and the file system, and blocks on them and on
// `desktopTerminal`; starts nothing. Safe to call from any thread that may call desktopTerminal.
std::variant<TerminalCommand, ActionError> chooseTerminal(const TerminalEnvironment& environment,
                                                          const std::string& folder);

// Starts the command in its working directory, detached: in a session of its own, with standard
// input, output and error on /dev/null, no other descriptor of this process, every signal at its
// default and unblocked, and as a grandchild that is not this process's to reap, so that it outlives
// Orv and never stays a zombie of it. Returns once the program's exec has succeeded (nothing) or
// failed (why). Safe to call from any thread.
std::optional<ActionError> startTerminal(const TerminalCommand& command);

}  // namespace orv::app
