/*
 * Runs a line-based command prompt inside GLib's main loop, so that typed commands and delayed
 * deliveries share one thread. Bytes from standard input gather in a buffer, and each complete
 * line is split as a shell would split it and dispatched to a method that changes the host's
 * context or calls the extension. A flag records whether the prompt is showing, so that an effect
 * reported in between can erase it and draw it again. Listings and the last opened menu are kept,
 * since later commands refer to them by number. On leaving, pending deliveries are waited for.
 */
#include "apps/orv-host/Session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <glib-unix.h>
#include <glib.h>

#include "apps/orv-host/CommandLine.h"
#include "apps/orv-host/MenuView.h"
#include "platform/posix/Posix.h"

namespace orv::host {

void waitForPendingWork(linux_platform::LinuxPlatform& linuxPlatform) {
    // A launch completes within its request, so its delayed post is queued by now and wakes the context.
    while (linuxPlatform.hasPendingWork()) g_main_context_iteration(nullptr, TRUE);
}

namespace {

constexpr const char* helpText =
    "  where               the targeted folder and the selection\n"
    "  cd [DIR]            target DIR (relative to the targeted folder; none: the starting one), select nothing\n"
    "  untarget            target no folder at all\n"
    "  ls                  the targeted folder's entries, numbered for select\n"
    "  select [ITEM]...    select these items: numbers from ls, names in the targeted folder, or paths;\n"
    "                      with none, select nothing\n"
    "  menu KIND           open the menu for items, container, sidebar or toolbar (or any number)\n"
    "  pick N | TITLES     pick entry N of the menu last opened (4, 1.2), or by its titles (Yeni dosya/Markdown)\n"
    "  N                   the same as pick N\n"
    "  handle TAG [TITLE]  call handle: with a bare item of that tag and title\n"
    "  toolbar             the toolbar item's name, tool tip and image\n"
    "  dirs                the monitored directories\n"
    "  templates           the template names\n"
    "  pasteboard          what the host's pasteboard holds\n"
    "  help                this list\n"
    "  quit                leave (also Ctrl-D), once every pending delivery has been posted\n";

// Flushed each time because the prompt does not end in a line feed and could otherwise stay in the
// buffer.
void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Tests only the characters: "4" and "1.2" pass, and so does "."; whether such an entry exists is
// for itemByNumber to say.
bool isNumber(const std::string& word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Puts back together what the shell-style split took apart: {"cd", "My", "Docs"} from 1 gives "My
// Docs". Gives an empty string when `from` is past the last word.
std::string joined(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
    return text;
}

// One run of the prompt. The main loop's callbacks get a bare pointer to this object, so run()
// removes them before it returns. Between reads, pending_ holds at most one unfinished line.
class Session {
public:
    explicit Session(HostContext& context) : c_(context), startFolder_(currentFolder()) {}

    int run() {
        c_.host.target(startFolder_);
        // An effect can be reported at any moment the loop runs. If the prompt is showing, its
        // last line is erased first and the whole prompt is printed again afterwards; during a
        // command neither happens.
        c_.printer.aroundEachLine(
            [this] {
                if (atPrompt_) print("\r\033[K");
            },
            [this] {
                if (atPrompt_) prompt();
            });
        print("orv-host: the file manager's stand-in, with Orv's extension in it. Type help for the commands.\n");
        if (!c_.linuxPlatform.bus())
            print("No session bus (" + c_.linuxPlatform.busError() + "): actions will reach no application.\n");

        loop_ = g_main_loop_new(nullptr, FALSE);
        // Hang-up and error are watched too, so that a closed terminal wakes onInput, whose read
        // then ends the session.
        const guint input = g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                          &Session::onInput, this);
        const guint interrupt = g_unix_signal_add(SIGINT, &Session::onInterrupt, this);
        prompt();
        g_main_loop_run(loop_);
        g_source_remove(input);
        g_source_remove(interrupt);
        g_main_loop_unref(loop_);

        // Lines reported during the wait below must not bring the prompt back.
        atPrompt_ = false;
        if (c_.linuxPlatform.hasPendingWork()) print("Waiting for the pending delivery to be posted…\n");
        // The loop has ended, but a delayed post still needs the main context to run; this
        // iterates it until nothing is left.
        waitForPendingWork(c_.linuxPlatform);
        return 0;
    }

private:
    static gboolean onInput(gint fd, GIOCondition, gpointer data) {
        auto* self = static_cast<Session*>(data);
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Nothing was consumed, so the watch fires again for the same input.
        if (got < 0 && errno == EINTR) return G_SOURCE_CONTINUE;
        // Zero is end of input (Ctrl-D on an empty line); any other error also leaves. An
        // unfinished line in pending_ is not run.
        if (got <= 0) {
            self->atPrompt_ = false;
            print("\n");
            g_main_loop_quit(self->loop_);
            // The source stays even though the loop is ending, because run() removes it by its id.
            return G_SOURCE_CONTINUE;
        }
        // Only the new bytes can end the pending line: a long line is scanned once, not on every read.
        std::size_t from = self->pending_.size();
        self->pending_.append(buffer, static_cast<std::size_t>(got));
        // With "ls" pending and "\nwhe" read, the search starts at 2, "ls" is run and "whe" stays
        // pending. After the first line, all that remains is new, so the search restarts at 0.
        for (std::size_t end; (end = self->pending_.find('\n', from)) != std::string::npos; from = 0) {
            const std::string line = self->pending_.substr(0, end);
            self->pending_.erase(0, end + 1);
            // The typed line feed has moved the cursor off the prompt, so what the command prints
            // must not erase anything.
            self->atPrompt_ = false;
            if (!self->execute(line)) {
                g_main_loop_quit(self->loop_);
                // Lines that came in the same read after "quit" are not run.
                return G_SOURCE_CONTINUE;
            }
        }
        // A read that ended inside a line leaves the prompt standing.
        if (!self->atPrompt_) self->prompt();
        return G_SOURCE_CONTINUE;
    }

    // GLib delivers the signal from the main loop, not inside a signal handler, so it may print
    // and change pending_. Ctrl-C drops the unfinished line and does not leave.
    static gboolean onInterrupt(gpointer data) {
        auto* self = static_cast<Session*>(data);
        self->pending_.clear();
        self->atPrompt_ = false;
        print("\n(quit or Ctrl-D leaves)\n");
        self->prompt();
        return G_SOURCE_CONTINUE;
    }

    void prompt() {
        const std::string targeted = where();
        print("[" + targeted + "]\norv> ");
        atPrompt_ = true;
    }

    // Items directly in the targeted folder appear by name, others by full path, folders with a
    // slash: with /home/a targeted, "/home/a · selected: docs/ /tmp/y".
    std::string where() const {
        std::string text = c_.host.targeted() ? c_.host.targeted()->path() : std::string("no targeted folder");
        const auto& selected = c_.host.selected();
        if (selected.empty()) return text + " · nothing selected";
        text += " · selected:";
        for (const auto& item : selected) {
            const bool inside = c_.host.targeted() && item.deletingLastPathComponent() == *c_.host.targeted();
            text += " " + (inside ? item.lastPathComponent() : item.path()) + (item.hasDirectoryPath() ? "/" : "");
        }
        return text;
    }

    // What relative paths are resolved against; after "untarget" that is the starting folder.
    std::string base() const { return c_.host.targeted() ? c_.host.targeted()->path() : startFolder_; }

    // Runs one line; false to leave.
    bool execute(const std::string& line) {
        gchar** argv = nullptr;
        GError* error = nullptr;
        // A blank line is ignored here, since g_shell_parse_argv reports one as an error. When it
        // succeeds there is at least one word, so words[0] below exists.
        if (line.find_first_not_of(" \t") == std::string::npos) return true;
        if (!g_shell_parse_argv(line.c_str(), nullptr, &argv, &error)) {
            print(std::string("Cannot read that line: ") + error->message + "\n");
            g_error_free(error);
            return true;
        }
        std::vector<std::string> words;
        for (gchar** word = argv; *word != nullptr; ++word) words.emplace_back(*word);
        g_strfreev(argv);

        const std::string& command = words[0];
        if (command == "quit" || command == "exit") return false;
        // "cd" and "pick" join their words again, so a name with single spaces needs no quotes. A
        // bare number is a pick only when it stands alone on the line.
        if (command == "help") print(helpText);
        else if (command == "where") print(where() + "\n");
        else if (command == "cd") changeFolder(words.size() > 1 ? std::optional(joined(words, 1)) : std::nullopt);
        else if (command == "untarget") c_.host.target(std::nullopt);
        else if (command == "ls") list();
        else if (command == "select") select(words);
        else if (command == "menu") openMenu(words);
        else if (command == "pick") pick(joined(words, 1));
        else if (isNumber(command) && words.size() == 1) pick(command);
        else if (command == "handle") handle(words);
        else if (command == "toolbar") print(toolbarView(c_.finderSync, false));
        else if (command == "dirs") print(directoriesView(c_.host.directories(), false));
        else if (command == "templates") showTemplates();
        else if (command == "pasteboard") showPasteboard();
        else print("Unknown command \"" + command + "\"; type help for the commands.\n");
        return true;
    }

    // A path that is not a folder, or cannot be examined, changes nothing. Otherwise the selection
    // and the listing go too, as both belonged to the folder being left.
    void changeFolder(const std::optional<std::string>& folder) {
        const std::string path = folder ? absolutePath(*folder, base()) : startFolder_;
        if (!posix::isDirectory(path).value_or(false)) return print("Not a folder: " + path + "\n");
        c_.host.target(path);
        c_.host.select({});
        listing_.clear();
    }

    void list() {
        if (!c_.host.targeted()) return print("No targeted folder: cd to one first.\n");
        const std::string folder = c_.host.targeted()->path();
        auto names = posix::listDirectory(folder);
        if (!names) return print("Cannot list " + folder + "\n");
        std::sort(names->begin(), names->end(), [&](const std::string& a, const std::string& b) {
            return c_.platform.collator.localizedStandardCompare(a, b) < 0;
        });
        // Stored after sorting, so that the entry shown as number n is listing_[n - 1]. If the
        // folder cannot be read, the earlier listing stays.
        listing_ = *names;
        listingFolder_ = folder;
        if (names->empty()) return print("(empty folder)\n");
        for (std::size_t i = 0; i < names->size(); ++i) {
            const bool isFolder = posix::isDirectory(folder + "/" + (*names)[i]).value_or(false);
            print(std::to_string(i + 1) + "  " + (*names)[i] + (isFolder ? "/" : "") + "\n");
        }
    }

    // All or nothing: the first word that names no item returns before the host is told, and the
    // old selection stays.
    void select(const std::vector<std::string>& words) {
        std::vector<std::string> paths;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            std::string path;
            // A number refers to the listing only if that was taken in the current base folder and
            // is not empty; otherwise "3" is a file name. After an ls of five entries, "3" is
            // listing_[2] and "6" is refused. A file named 3 can still be given as "./3".
            if (auto number = parseTag(word); number && !listing_.empty() && listingFolder_ == base()) {
                if (*number < 1 || static_cast<std::size_t>(*number) > listing_.size())
                    return print("No entry " + word + " in the last ls.\n");
                path = listingFolder_ + "/" + listing_[static_cast<std::size_t>(*number - 1)];
            } else {
                path = absolutePath(word, base());
            }
            // Any entry, as a file manager shows it: a link to nothing is selected as a link.
            struct stat entry = {};
            if (::lstat(path.c_str(), &entry) != 0) return print("No such item: " + path + "\n");
            paths.push_back(path);
        }
        c_.host.select(paths);
    }

    void openMenu(const std::vector<std::string>& words) {
        if (words.size() != 2) return print("Which menu? menu items | container | sidebar | toolbar | NUMBER\n");
        const auto kind = parseMenuKind(words[1]);
        if (!kind) return print("Unknown menu kind \"" + words[1] + "\".\n");
        // The menu is kept as built now; a later "cd" or "select" does not rebuild it, so its
        // numbers hold until the next "menu".
        menu_ = c_.finderSync.menuForMenuKind(*kind);
        menuKind_ = *kind;
        print("The " + menuKindName(*kind) + " menu:\n" + menuText(*menu_));
    }

    void pick(const std::string& which) {
        if (!menu_) return print("Open a menu first: menu items | container | sidebar | toolbar\n");
        if (which.empty()) return print("Pick which entry? A number as shown, or the titles.\n");
        const MenuItem* item = isNumber(which) ? itemByNumber(*menu_, which) : itemByTitles(*menu_, which);
        if (item == nullptr) return print("The " + menuKindName(menuKind_) + " menu has no entry \"" + which + "\".\n");
        // Separators have no number, so an entry found without the handle action is one that only
        // opens a submenu.
        if (item->action != MenuItem::Action::handle)
            return print("\"" + item->title + "\" opens a submenu; pick one of its entries.\n");
        print("→ " + item->title + " (tag " + std::to_string(item->tag) + ")\n");
        callHandle(*item);
    }

    // Needs no open menu: the item is made from the typed tag and title, and the title is empty
    // when none is given.
    void handle(const std::vector<std::string>& words) {
        if (words.size() < 2) return print("handle TAG [TITLE]\n");
        const auto tag = parseTag(words[1]);
        if (!tag) return print("The tag \"" + words[1] + "\" is not an integer.\n");
        callHandle(MenuItem{.title = joined(words, 2), .action = MenuItem::Action::handle, .tag = *tag});
    }

    void callHandle(const MenuItem& item) {
        const auto before = c_.printer.linesPrinted();
        c_.finderSync.handle(item);
        // No new line printed can also mean that the effect is still to come, so "(no effect)" is
        // said only when no work is pending either.
        if (c_.printer.linesPrinted() == before && !c_.linuxPlatform.hasPendingWork()) print("(no effect)\n");
    }

    void showTemplates() {
        const std::string names = templatesView(c_.finderSync, false);
        print(names.empty() ? "(no templates)\n" : names);
    }

    void showPasteboard() {
        const auto text = c_.linuxPlatform.pasteboard().contents();
        print(text ? *text + "\n" : "(the pasteboard is empty)\n");
    }

    HostContext& c_;
    const std::string startFolder_;
    GMainLoop* loop_ = nullptr;
    // Input read but not yet run.
    std::string pending_;
    // True only while the prompt is the last thing printed.
    bool atPrompt_ = false;
    std::optional<Menu> menu_;
    // Has a meaning only once menu_ is set.
    MenuKind menuKind_ = 0;
    std::vector<std::string> listing_;
    // The folder listing_ was read from, since the targeted folder can change without clearing the
    // listing.
    std::string listingFolder_;
};

}  // namespace

// The session lasts for this call alone, and the status is 0 however it ends.
int runSession(HostContext& context) { return Session(context).run(); }

}  // namespace orv::host
