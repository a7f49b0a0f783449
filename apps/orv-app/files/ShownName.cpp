/*
 * Decodes text one UTF-8 character at a time: characterLength measures the character at an offset,
 * and validUtf8 copies it or, on a length of 0, writes U+FFFD instead. shownBaseName cuts the path
 * at its slashes first and passes only the last piece through validUtf8.
 */
#include "apps/orv-app/files/ShownName.h"

#include <cstddef>

namespace orv::app::files {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 character at `at`, or 0 when its first byte starts none.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first == 0) return 0;
    if (first < 0x80) return 1;
    std::size_t length = 0;
    char32_t code = 0, least = 0;
    if ((first & 0xE0) == 0xC0) length = 2, code = first & 0x1Fu, least = 0x80;
    else if ((first & 0xF0) == 0xE0) length = 3, code = first & 0x0Fu, least = 0x800;
    else if ((first & 0xF8) == 0xF0) length = 4, code = first & 0x07u, least = 0x10000;
    else return 0;
    // Must come before the loop, which would otherwise read past the end of a character cut short.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // The bytes C0 80 decode to 0, below the least 0x80 for two bytes, so they are refused as
    // overlong.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = characterLength(text, at); length > 0) {
            valid.append(text.substr(at, length));
            at += length;
        } else {
            valid.append(replacement);
            // One byte only, so that a good character right after a bad byte survives: E2 41 gives
            // U+FFFD, then "A".
            ++at;
        }
    }
    return valid;
}

std::string shownBaseName(std::string_view path) {
    if (path.empty()) return ".";
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return "/";
    const std::size_t slash = path.rfind('/', end);
    // For "/a/b/" end is 3 and slash is 2, so start is 3 and one character is taken: "b".
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return validUtf8(path.substr(start, end + 1 - start));
}

}  // namespace orv::app::files
