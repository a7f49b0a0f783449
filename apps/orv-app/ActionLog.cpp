#include "apps/orv-app/ActionLog.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <glib.h>

#include "link/OrvAction.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GCharPtr;

namespace {

// However large a refused text, its line quotes this much of it.
constexpr std::size_t quotedPrefixBytes = 1024;

bool continuesACharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A JSON string, so line feeds and the other control bytes are escaped and the line stays one line;
// DEL too, the one control byte JSON leaves as it is. Bytes that are not UTF-8 (possible on standard
// input) show as U+FFFD.
std::string jsonString(std::string_view raw) {
    std::string text = nlohmann::json(std::string(raw)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (std::size_t at = 0; (at = text.find('\x7f', at)) != std::string::npos;) text.replace(at, 1, "\\u007f");
    return text;
}

// The whole text when it is short; else its first kibibyte, cut before a character rather than
// inside one, and how long the text is.
std::string quoted(std::string_view raw) {
    if (raw.size() <= quotedPrefixBytes) return jsonString(raw);
    std::size_t cut = quotedPrefixBytes;
    // A UTF-8 character is at most four bytes: three steps back reach its first one.
    for (int back = 0; back < 3 && continuesACharacter(raw[cut]); ++back) --cut;
    return jsonString(raw.substr(0, cut)) + " (first " + std::to_string(cut) + " of " + std::to_string(raw.size()) +
           " bytes)";
}

}  // namespace

ActionLine describeAction(std::string_view object) {
    try {
        OrvAction action = decodeText(object);
        if (auto text = jsonText(action)) return {std::move(action), *text};
        return {std::nullopt, "error: the record cannot be written again; text: " + quoted(object)};
    } catch (const DecodeError& error) {
        return {std::nullopt, std::string("error: ") + error.what() + "; text: " + quoted(object)};
    }
}

std::string describeFailure(OrvAction::Kind kind, std::string_view message, std::string_view detail) {
    std::string line = "failed: " + std::string(rawValue(kind)) + ": " + jsonString(message);
    if (!detail.empty()) line += "; detail: " + jsonString(detail);
    return line;
}

std::string describeRefusal(OrvAction::Kind kind, std::string_view sender, std::string_view why) {
    return "refused: " + std::string(rawValue(kind)) + ": sent by " + jsonString(sender) + "; " + jsonString(why);
}

std::string actionLogPath() {
    if (const char* path = g_getenv("ORV_APP_LOG"); path != nullptr && *path != '\0') return path;
    return std::string(g_get_user_state_dir()) + "/orv/actions.log";
}

ActionLog::ActionLog(const std::string& path) {
    const int made = g_mkdir_with_parents(GCharPtr(g_path_get_dirname(path.c_str())).get(), 0700);
    if (made == 0) file_ = std::fopen(path.c_str(), "a");
    if (file_ == nullptr) error_ = std::strerror(errno);
}

ActionLog::~ActionLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void ActionLog::append(const std::string& line) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace orv::app
