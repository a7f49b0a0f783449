// What the main application's stand-in makes of each action it receives, and the log it keeps.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orv::app {

struct ActionLine {
    bool decoded;
    // The record written again with encode, or "error: <reason>; text: <the text as a JSON string>",
    // always one line; a text of more than 1 KiB is quoted by its first kibibyte (or up to three
    // bytes less, so as not to cut a character), followed by " (first <n> of <length> bytes)".
    std::string text;
};

// Reads `object` as the main application reads an action's notification object.
ActionLine describeAction(std::string_view object);

// ORV_APP_LOG when set, else $XDG_STATE_HOME/orv/actions.log (~/.local/state/orv/actions.log).
std::string actionLogPath();

// Appends one line per action to the log, each written out at once.
class ActionLog {
public:
    // Makes the folders above `path`; `error` is empty when the log is open.
    explicit ActionLog(const std::string& path);
    ~ActionLog();
    ActionLog(const ActionLog&) = delete;
    ActionLog& operator=(const ActionLog&) = delete;

    const std::string& error() const { return error_; }
    void append(const std::string& line);

private:
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace orv::app
