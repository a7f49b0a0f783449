// The action record's JSON form: writing it for the main application, and reading it back with the
// rules the main application's decoder applies, so that what is accepted here is what it accepts.
#include "link/OrvAction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace orv {
namespace {

using Kind = OrvAction::Kind;
using CodingKeys = OrvAction::CodingKeys;
using Json = nlohmann::json;

// Indexed by each member's position in its declaration.
constexpr std::array<std::string_view, 9> kindNames{"newFile", "newFromTemplate", "terminal",     "cut",  "paste",
                                                    "moveTo",  "copyTo",          "debugAddress", "debug"};
static_assert(kindNames.size() == static_cast<std::size_t>(Kind::debug) + 1);

constexpr std::array<std::string_view, 5> keyNames{"kind", "path", "fileKind", "template", "paths"};
static_assert(keyNames.size() == static_cast<std::size_t>(CodingKeys::paths) + 1);

std::string key(CodingKeys codingKey) { return std::string(stringValue(codingKey)); }

// Found text goes into a one-line message: long text is cut at a character boundary, control
// characters and quotes are escaped as in JSON and bytes that are not UTF-8 are replaced.
std::string printable(std::string_view text) {
    constexpr std::size_t limit = 200;
    std::size_t cut = std::min(text.size(), limit);
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    const std::string quoted =
        Json(std::string(text.substr(0, cut))).dump(-1, ' ', false, Json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2) + (cut < text.size() ? "…" : "");
}

std::string found(const Json& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return "a number that is not finite";
    if (value.is_number()) return "number " + value.dump();
    return value.type_name();
}

[[noreturn]] void fail(CodingKeys codingKey, std::string_view expected, const std::string& what) {
    throw DecodeError('"' + key(codingKey) + "\" must be " + std::string(expected) + ", found " + what);
}

// The value of `codingKey`, or none when the key is missing or null: both read as absent.
const Json* presentValue(const Json& object, CodingKeys codingKey) {
    const auto it = object.find(key(codingKey));
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> readString(const Json& object, CodingKeys codingKey) {
    const Json* value = presentValue(object, codingKey);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(codingKey, "a string", found(*value));
    return value->get<std::string>();
}

// Integers travel as JSON numbers; the parser keeps non-negative ones as unsigned and anything with a
// fraction or exponent as a double, which still counts when its value is an integer in range.
std::optional<std::int64_t> readInteger(const Json& object, CodingKeys codingKey) {
    const Json* value = presentValue(object, codingKey);
    if (!value) return std::nullopt;
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    switch (value->type()) {
    case Json::value_t::number_integer: return value->get<std::int64_t>();
    case Json::value_t::number_unsigned:
        if (value->get<std::uint64_t>() <= static_cast<std::uint64_t>(int64Max)) return value->get<std::int64_t>();
        break;
    case Json::value_t::number_float: {
        const double number = value->get<double>();
        if (std::trunc(number) != number) fail(codingKey, "an integer", found(*value));
        // -2^63 and 2^63 are exact doubles, so the bounds are exact too.
        if (number >= -0x1p63 && number < 0x1p63) return static_cast<std::int64_t>(number);
        break;
    }
    default: fail(codingKey, "an integer", found(*value));
    }
    fail(codingKey, "an integer within the signed 64-bit range", found(*value));
}

std::optional<std::vector<std::string>> readStrings(const Json& object, CodingKeys codingKey) {
    const Json* value = presentValue(object, codingKey);
    if (!value) return std::nullopt;
    if (!value->is_array()) fail(codingKey, "an array of strings", found(*value));
    std::vector<std::string> strings;
    strings.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Json& element = (*value)[i];
        if (!element.is_string())
            fail(codingKey, "an array of strings", found(element) + " at index " + std::to_string(i));
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

// The parser's message, which gives the position, without its "[json.exception…] " prefix.
std::string parserMessage(const nlohmann::json::exception& error) {
    std::string_view message = error.what();
    if (const auto end = message.find("] "); message.starts_with("[json.exception.") && end != message.npos)
        message.remove_prefix(end + 2);
    return printable(message);
}

}  // namespace

std::string_view rawValue(OrvAction::Kind kind) { return kindNames.at(static_cast<std::size_t>(kind)); }

std::optional<OrvAction::Kind> kindFromRawValue(std::string_view rawValue) {
    for (std::size_t i = 0; i < kindNames.size(); ++i)
        if (kindNames[i] == rawValue) return static_cast<Kind>(i);
    return std::nullopt;
}

std::string_view stringValue(OrvAction::CodingKeys codingKey) {
    return keyNames.at(static_cast<std::size_t>(codingKey));
}

std::optional<OrvAction::CodingKeys> codingKeyFromString(std::string_view string) {
    for (std::size_t i = 0; i < keyNames.size(); ++i)
        if (keyNames[i] == string) return static_cast<CodingKeys>(i);
    return std::nullopt;
}

nlohmann::ordered_json encode(const OrvAction& action) {
    auto object = nlohmann::ordered_json::object();
    object[key(CodingKeys::kind)] = std::string(rawValue(action.kind));
    if (action.path) object[key(CodingKeys::path)] = *action.path;
    if (action.fileKind) object[key(CodingKeys::fileKind)] = *action.fileKind;
    if (action.template_) object[key(CodingKeys::template_)] = *action.template_;
    if (action.paths) object[key(CodingKeys::paths)] = *action.paths;
    return object;
}

std::optional<std::string> jsonText(const OrvAction& action) {
    try {
        return encode(action).dump();
    } catch (const nlohmann::ordered_json::type_error&) { return std::nullopt; }
}

OrvAction decode(const nlohmann::json& value) {
    if (!value.is_object()) throw DecodeError("an action must be a JSON object, found " + found(value));

    const auto kindValue = value.find(key(CodingKeys::kind));
    if (kindValue == value.end()) throw DecodeError("\"kind\" is missing");
    if (!kindValue->is_string()) fail(CodingKeys::kind, "a string", found(*kindValue));
    const auto& kindName = kindValue->get_ref<const std::string&>();
    const auto kind = kindFromRawValue(kindName);
    if (!kind) fail(CodingKeys::kind, "the name of an action kind", "string \"" + printable(kindName) + '"');

    OrvAction action{.kind = *kind};
    action.path = readString(value, CodingKeys::path);
    action.fileKind = readInteger(value, CodingKeys::fileKind);
    action.template_ = readString(value, CodingKeys::template_);
    action.paths = readStrings(value, CodingKeys::paths);
    return action;
}

OrvAction decodeText(std::string_view text) {
    // The parser takes a NUL byte for the end of the text and would read `{"kind":"cut"}\0…` as
    // the record before it. JSON has no place for a raw NUL, so such a text is refused whole.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        const auto lineStart = text.rfind('\n', nul);
        const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
        const auto column = nul - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        throw DecodeError("the text is not JSON: parse error at line " + std::to_string(line) + ", column " +
                          std::to_string(column) + ": a NUL byte");
    }
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw DecodeError("the text is not JSON: " + parserMessage(error));
    } catch (const nlohmann::json::out_of_range& error) {
        // A number too large for any reader, such as 1e400.
        throw DecodeError("the text cannot be read as JSON: " + parserMessage(error));
    }
    return decode(value);
}

}  // namespace orv
