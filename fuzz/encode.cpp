// Writing arbitrary records, whose strings hold any bytes (invalid UTF-8, NUL and other control
// characters included): the writer refuses exactly the records holding text that is not UTF-8, and
// any other record gives one JSON object that a parser reads back to the same values, and that
// reading as an action gives back the record.
//
// Input: one byte for the kind (modulo 9), one byte of presence bits (1 path, 2 fileKind,
// 4 template, 8 paths), then the present fields in that order: a string is a 16-bit little-endian
// length and its bytes, fileKind 8 bytes little-endian, paths a count byte and that many strings.
// Missing bytes read as zero. fuzz/seeds.py writes the seeds in this form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "link/OrvAction.h"

namespace {

using orv::OrvAction;
using orv::fuzz::isValidUtf8;
using orv::fuzz::require;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    std::uint64_t littleEndian(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{byte()} << (8 * i);
        return value;
    }

    std::string string() {
        const auto length = std::min<std::size_t>(littleEndian(2), size_ - at_);
        std::string text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

OrvAction readAction(Reader& in) {
    OrvAction action{.kind = static_cast<OrvAction::Kind>(in.byte() % 9)};
    const std::uint8_t present = in.byte();
    if (present & 1) action.path = in.string();
    if (present & 2) action.fileKind = static_cast<std::int64_t>(in.littleEndian(8));
    if (present & 4) action.template_ = in.string();
    if (present & 8) {
        action.paths.emplace();
        for (std::uint8_t count = in.byte(); count > 0; --count) action.paths->push_back(in.string());
    }
    return action;
}

bool allTextIsUtf8(const OrvAction& action) {
    if (action.path && !isValidUtf8(*action.path)) return false;
    if (action.template_ && !isValidUtf8(*action.template_)) return false;
    if (action.paths)
        for (const auto& path : *action.paths)
            if (!isValidUtf8(path)) return false;
    return true;
}

void requireString(const nlohmann::json& object, const char* key, const std::optional<std::string>& field) {
    require(object.contains(key) == field.has_value(), "a string key is written exactly when its field is present");
    if (field)
        require(object.at(key).is_string() && object.at(key).get<std::string>() == *field,
                "a string reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const OrvAction action = readAction(in);
    const auto text = orv::jsonText(action);
    require(text.has_value() == allTextIsUtf8(action), "writing fails exactly for text that is not UTF-8");
    if (!text) return 0;

    const auto object = nlohmann::json::parse(*text);
    require(object.is_object(), "the text is one JSON object");
    const std::size_t present = 1 + (action.path ? 1U : 0U) + (action.fileKind ? 1U : 0U) +
                                (action.template_ ? 1U : 0U) + (action.paths ? 1U : 0U);
    require(object.size() == present, "only kind and the present fields are written");
    require(object.at("kind") == orv::rawValue(action.kind), "kind is written as its raw value");
    requireString(object, "path", action.path);
    requireString(object, "template", action.template_);
    require(object.contains("fileKind") == action.fileKind.has_value(), "fileKind is written exactly when present");
    if (action.fileKind)
        require(
            object.at("fileKind").is_number_integer() && object.at("fileKind").get<std::int64_t>() == *action.fileKind,
            "fileKind reads back the same integer");
    require(object.contains("paths") == action.paths.has_value(), "paths is written exactly when present");
    if (action.paths)
        require(object.at("paths").is_array() && object.at("paths").get<std::vector<std::string>>() == *action.paths,
                "paths reads back the same strings in order");

    require(orv::decodeText(*text) == action, "the text reads back as the record");
    return 0;
}
