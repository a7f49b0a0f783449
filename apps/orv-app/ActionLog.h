// What Orv makes of each action it receives, and the log it keeps: one line per action, written
// before the action is carried out, and one more after it for an action that failed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "link/OrvAction.h"

namespace orv::app {

struct ActionLine {
    std::optional<OrvAction> action;  // the record read, when it could be
    // The record written again with encode, or "error: <reason>; text: <the text as a JSON string>",
    // always one line; a text of more than 1 KiB is quoted by its first kibibyte (or up to three
    // bytes less, so as not to cut a character), followed by " (first <n> of <length> bytes)".
    std::string text;
};

// Reads `object` as the main application reads an action's notification object.
ActionLine describeAction(std::string_view object);

// The line that follows an action's own when the action failed, always one line:
// "failed: <kind>: <message as a JSON string>", and "; detail: <detail as a JSON string>" when there
// is a detail.
std::string describeFailure(OrvAction::Kind kind, std::string_view message, std::string_view detail);
// The same line for a notice, which is no failure: "told: <kind>: <message as a JSON string>".
std::string describeNotice(OrvAction::Kind kind, std::string_view message);

// The line that follows an action's own when it was refused because its sender is not to be
// believed, always one line: "refused: <kind>: sent by <sender as a JSON string>; <why as a JSON
// string>".
std::string describeRefusal(OrvAction::Kind kind, std::string_view sender, std::string_view why);

// The title of the notification that tells a failure of `kind`, in Turkish ("Terminal açılamadı"),
// and of a notice of an action that was carried out ("Kopyalandı").
const char* failureTitle(OrvAction::Kind kind);
const char* noticeTitle(OrvAction::Kind kind);

// Orv for Linux's log (ActionLogPath.cpp): ORV_APP_LOG when set, else $XDG_STATE_HOME/orv/actions.log
// (~/.local/state/orv/actions.log). Orv for the Mac names its own (apps/orv-mac).
std::string actionLogPath();

// Appends one line per action to the log, each written out at once.
class ActionLog {
public:
    // Makes the folders above `path`; `error` is empty when the log is open. `echo` prints each line
    // on standard output too, as Orv does on a terminal.
    explicit ActionLog(const std::string& path, bool echo = false);
    ~ActionLog();
    ActionLog(const ActionLog&) = delete;
    ActionLog& operator=(const ActionLog&) = delete;

    const std::string& error() const { return error_; }
    void append(const std::string& line);

private:
    std::FILE* file_ = nullptr;
    std::string error_;
    const bool echo_;
};

}  // namespace orv::app
