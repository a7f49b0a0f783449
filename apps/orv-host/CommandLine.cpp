/*
 * Turns the argument list into an Invocation, or throws a UsageError whose text is one line for
 * the user. parseCommandLine works in stages: it takes out the global options, looks up the
 * command, sorts the remaining words into options and positional values, checks how many values
 * there are, and only then converts them. Menu kinds and tags share one strict integer parser.
 * Nothing is printed or carried out here, and without a command the Invocation keeps its
 * interactive default.
 */
#include "apps/orv-host/CommandLine.h"

#include <charconv>
#include <map>

namespace orv::host {

const char* const usageText =
    "usage: orv-host [--home DIR] [--json] COMMAND\n"
    "  dirs [--watch]       the monitored directories, sorted (--watch: again after every refresh)\n"
    "  toolbar              the toolbar item's name, tool tip and image\n"
    "  templates            the template names in menu order\n"
    "  menu KIND            the menu for KIND: items, container, sidebar, toolbar, or a number\n"
    "  pick KIND ITEM [--target DIR] [--select PATH]...\n"
    "                       pick the item whose titles, from the menu down, joined by \"/\", are ITEM\n"
    "  handle TAG [--title TEXT] [--target DIR] [--select PATH]...\n"
    "                       call handle: with a bare item of that tag and title\n"
    "  help                 this text\n"
    "Without a command, on a terminal: an interactive session in the current folder.\n"
    "--home DIR answers DIR as the user's home folder, whatever XDG_DATA_HOME says: the templates are\n"
    "  in DIR/.local/share/Orv/Templates, or in DIR/Library/Application Support/Orv/Templates while\n"
    "  the first is not there.\n"
    "pick and handle print one line per effect (pasteboard, launch, post) and wait for pending posts.\n";

namespace {

template <typename Integer>
std::optional<Integer> parseInteger(std::string_view text) {
    // The whole text must be the number. from_chars skips no spaces and takes no plus sign, and a
    // minus only for signed types: "12" gives 12, while "12x" stops before its end and gives
    // nothing. A value too large for the type sets an error rather than wrapping.
    Integer value{};
    const auto* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Walks the arguments after the command, telling its own options from the positional values.
class Arguments {
public:
    // Only a reference to the words is kept, so the vector must outlive this object.
    Arguments(const std::vector<std::string>& all, std::size_t from) : all_(all), next_(from) {}

    bool done() const { return next_ >= all_.size(); }
    // There is no bounds check here: call it only while done() is false, as valueOf and the loop
    // in parseCommandLine do.
    std::string take() { return all_[next_++]; }
    std::string valueOf(const std::string& option) {
        if (done()) throw UsageError(option + " needs a value");
        return take();
    }

private:
    const std::vector<std::string>& all_;
    std::size_t next_;
};

}  // namespace

std::optional<MenuKind> parseMenuKind(std::string_view text) {
    static const std::map<std::string_view, MenuKind> names{
        {"items", menu_kind::contextualMenuForItems},
        {"container", menu_kind::contextualMenuForContainer},
        {"sidebar", menu_kind::contextualMenuForSidebar},
        {"toolbar", menu_kind::toolbarItemMenu},
    };
    // Names are tried first, then numbers. A number is not compared with the known kinds, so "0"
    // is accepted and passed on as it is.
    if (auto named = names.find(text); named != names.end()) return named->second;
    return parseInteger<MenuKind>(text);
}

std::optional<std::int64_t> parseTag(std::string_view text) { return parseInteger<std::int64_t>(text); }

Invocation parseCommandLine(const std::vector<std::string>& arguments) {
    using Command = Invocation::Command;
    static const std::map<std::string_view, Command> commands{
        {"help", Command::help},           {"dirs", Command::dirs}, {"toolbar", Command::toolbar},
        {"templates", Command::templates}, {"menu", Command::menu}, {"pick", Command::pick},
        {"handle", Command::handle},
    };

    Invocation invocation;
    // The two global options may stand anywhere; what is left is the command and its own words.
    std::vector<std::string> words;
    // This pass runs before the command's options are read, so a global option is taken out even
    // between a command option and its value: `--target --json /a` sets json and leaves /a as the
    // target.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--json") {
            invocation.json = true;
        } else if (arguments[i] == "--home") {
            // The next argument is the value whatever it looks like: `--home --json` sets the home
            // to "--json" and leaves json false. When the option is repeated, the last value
            // stands.
            if (++i == arguments.size()) throw UsageError("--home needs a value");
            invocation.home = arguments[i];
        } else if (arguments[i] == "--help" || arguments[i] == "-h") {
            // Help wins at once, so later arguments are not looked at and an unknown command
            // before it is not reported.
            invocation.command = Command::help;
            return invocation;
        } else {
            words.push_back(arguments[i]);
        }
    }
    if (words.empty()) return invocation;

    const auto command = commands.find(words[0]);
    if (command == commands.end()) throw UsageError("unknown command \"" + words[0] + "\" (try: orv-host help)");
    invocation.command = command->second;

    // words[0] is the command itself, so its own arguments start at 1.
    Arguments rest(words, 1);
    std::vector<std::string> positional;
    while (!rest.done()) {
        const std::string word = rest.take();
        // An option counts only for the commands that use it; with another command it falls
        // through to the unknown option error.
        const bool takesContext = invocation.command == Command::pick || invocation.command == Command::handle;
        if (word == "--watch" && invocation.command == Command::dirs) {
            invocation.watch = true;
        } else if (word == "--target" && takesContext) {
            invocation.target = rest.valueOf(word);
        } else if (word == "--select" && takesContext) {
            invocation.selection.push_back(rest.valueOf(word));
        } else if (word == "--title" && invocation.command == Command::handle) {
            invocation.title = rest.valueOf(word);
        } else if (word.starts_with("--")) {
            // A positional value therefore cannot begin with two dashes. One dash is let through,
            // which is what allows a negative tag such as `handle -5`.
            throw UsageError("unknown option " + word + " for " + words[0]);
        } else {
            positional.push_back(word);
        }
    }

    // The exact number of positional values the command takes; those not named in the switch take
    // none.
    std::size_t wanted = 0;
    switch (invocation.command) {
    case Command::menu: wanted = 1; break;
    case Command::pick: wanted = 2; break;
    case Command::handle: wanted = 1; break;
    default: break;
    }
    if (positional.size() < wanted) {
        // menu can only lack its KIND. pick lacks KIND when it has no value at all, and ITEM when
        // it has one.
        const char* missing = invocation.command == Command::handle ? "TAG" : positional.empty() ? "KIND" : "ITEM";
        throw UsageError(words[0] + " needs " + missing);
    }
    // The values are filled from the left, so index `wanted` is the first one too many: `menu
    // items extra` names "extra".
    if (positional.size() > wanted)
        throw UsageError("unexpected argument \"" + positional[wanted] + "\" for " + words[0]);

    // The count is exact from here on, so positional[0], and for pick positional[1], can be read
    // without a check.
    if (invocation.command == Command::menu || invocation.command == Command::pick) {
        auto kind = parseMenuKind(positional[0]);
        if (!kind)
            throw UsageError("unknown menu kind \"" + positional[0] +
                             "\" (items, container, sidebar, toolbar, or a number from 0 to 18446744073709551615)");
        invocation.kind = *kind;
        if (invocation.command == Command::pick) invocation.itemPath = positional[1];
    }
    if (invocation.command == Command::handle) {
        auto tag = parseTag(positional[0]);
        if (!tag) throw UsageError("the tag \"" + positional[0] + "\" is not an integer from -2^63 to 2^63-1");
        invocation.tag = *tag;
    }
    return invocation;
}

}  // namespace orv::host
