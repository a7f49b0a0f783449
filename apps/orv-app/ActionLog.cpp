// Plain C++ and POSIX: Orv for Linux and Orv for the Mac keep the same log, each in its own folder,
// and tell a failure under the same title.
#include "apps/orv-app/ActionLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include "link/OrvAction.h"

namespace orv::app {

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

// Each missing folder down to `folder`, for this user alone: the log names the files a person worked on.
bool makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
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

const char* failureTitle(OrvAction::Kind kind) {
    using Kind = OrvAction::Kind;
    switch (kind) {
    case Kind::newFile:
    case Kind::newFromTemplate: return "Yeni dosya oluşturulamadı";
    case Kind::terminal: return "Terminal açılamadı";
    case Kind::copyTo: return "Kopyalama tamamlanamadı";
    case Kind::moveTo: return "Taşıma tamamlanamadı";
    case Kind::cut: return "Kesilemedi";
    case Kind::paste: return "Yapıştırılamadı";
    case Kind::debugAddress:
    case Kind::debug: break;
    }
    return "Orv bu eylemi yapamadı";
}

// Only a copy or a move (a paste among them) tells a notice.
const char* noticeTitle(OrvAction::Kind kind) { return kind == OrvAction::Kind::copyTo ? "Kopyalandı" : "Taşındı"; }

std::string describeFailure(OrvAction::Kind kind, std::string_view message, std::string_view detail) {
    std::string line = "failed: " + std::string(rawValue(kind)) + ": " + jsonString(message);
    if (!detail.empty()) line += "; detail: " + jsonString(detail);
    return line;
}

std::string describeNotice(OrvAction::Kind kind, std::string_view message) {
    return "told: " + std::string(rawValue(kind)) + ": " + jsonString(message);
}

std::string describeRefusal(OrvAction::Kind kind, std::string_view sender, std::string_view why) {
    return "refused: " + std::string(rawValue(kind)) + ": sent by " + jsonString(sender) + "; " + jsonString(why);
}

ActionLog::ActionLog(const std::string& path, bool echo) : echo_(echo) {
    if (makeFolders(std::filesystem::path(path).parent_path())) file_ = std::fopen(path.c_str(), "a");
    if (file_ == nullptr) error_ = std::strerror(errno);
}

ActionLog::~ActionLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void ActionLog::append(const std::string& line) {
    if (echo_) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace orv::app
