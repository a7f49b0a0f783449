// The action record that the extension sends to the main application, and its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orv {

struct OrvAction {
    // Travels as its member's name ("newFile", …). The extension never sends the two debug kinds,
    // but they are written and read like the others.
    enum class Kind { newFile, newFromTemplate, terminal, cut, paste, moveTo, copyTo, debugAddress, debug };

    // The record's JSON keys; each key's string is its field's name.
    enum class CodingKeys { kind, path, fileKind, template_, paths };

    Kind kind;
    std::optional<std::string> path;
    std::optional<std::int64_t> fileKind;
    // `template` in the JSON form; the name is a C++ keyword.
    std::optional<std::string> template_;
    std::optional<std::vector<std::string>> paths;

    friend bool operator==(const OrvAction&, const OrvAction&) = default;
};

std::string_view rawValue(OrvAction::Kind kind);
// Exact and case-sensitive: "Cut", "move_to" and "" name no kind.
std::optional<OrvAction::Kind> kindFromRawValue(std::string_view rawValue);

std::string_view stringValue(OrvAction::CodingKeys key);
std::optional<OrvAction::CodingKeys> codingKeyFromString(std::string_view string);

// The record as one JSON object holding only its present fields, keys in declaration order.
nlohmann::ordered_json encode(const OrvAction& action);

// The UTF-8 text of `encode(action)` from the writer with default settings, or none when the writer
// fails (a string that is not valid UTF-8).
std::optional<std::string> jsonText(const OrvAction& action);

// Why a JSON value is not an action record; the first failure found, in key order.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a record as the main application does. Throws DecodeError.
OrvAction decode(const nlohmann::json& value);
// Parses `text` as JSON, then reads it. Throws DecodeError, also for text that is not JSON.
OrvAction decodeText(std::string_view text);

}  // namespace orv
