// Reading actions from arbitrary bytes, as the main application reads what arrives: every text is
// either refused with one short printable line, or gives a record that is written and read again
// unchanged.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "link/OrvAction.h"

using orv::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<orv::OrvAction> action;
    try {
        action = orv::decodeText(text);
    } catch (const orv::DecodeError& error) {
        const std::string_view message = error.what();
        require(!message.empty() && message.size() <= 1024, "a refusal is one short message");
        require(message.find_first_of("\n\r") == std::string_view::npos, "a refusal is one line");
        require(orv::fuzz::isValidUtf8(message), "a refusal is printable text");
        return 0;
    }

    // JSON has no place for a raw NUL byte; the parser takes one for the end of the text.
    require(text.find('\0') == std::string_view::npos, "an accepted text holds no NUL byte");
    const auto again = orv::jsonText(*action);
    require(again.has_value(), "an accepted record can be written");
    require(orv::decodeText(*again) == *action, "an accepted record reads back equal");
    return 0;
}
