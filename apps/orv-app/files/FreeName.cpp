/*
 * A name is split once into stem, extension and number, and candidates are rebuilt from those
 * parts, so a caller can count upwards without parsing again. Text that does not qualify as a
 * number stays in the stem. Nothing here looks at the disk: the caller learns whether a name is
 * taken.
 */
#include "apps/orv-app/files/FreeName.h"

#include <algorithm>
#include <climits>

namespace orv::app::files {

namespace {

constexpr std::size_t longestName = NAME_MAX;
// At most 999999999, so the value and the one after it fit a 32-bit unsigned.
constexpr std::size_t longestNumber = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the extension starts in `name` (its size when it has none).
std::size_t extensionStart(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.find(' ', dot) != std::string::npos) return name.size();
    // "x.tar.gz": the dot of ".tar" when it comes right before the last one.
    constexpr std::string_view tar = ".tar";
    // Strictly greater, so the stem is never empty: ".tar.gz" splits into ".tar" and ".gz".
    if (dot > tar.size() && name.compare(dot - tar.size(), tar.size(), tar) == 0) return dot - tar.size();
    return dot;
}

}  // namespace

NumberedName numberedName(const std::string& name) {
    const std::size_t at = extensionStart(name);
    NumberedName split{name.substr(0, at), name.substr(at), 1};
    const std::string& stem = split.stem;
    const std::size_t space = stem.rfind(' ');
    if (space == std::string::npos || space == 0) return split;
    const std::size_t digits = stem.size() - space - 1;
    if (digits == 0 || digits > longestNumber || stem[space + 1] == '0' ||
        !std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(space) + 1, stem.end(), isDigit))
        return split;
    const auto number = static_cast<unsigned>(std::stoul(stem.substr(space + 1)));
    // "a 1.txt" keeps its 1 in the stem, so its next name is "a 1 2.txt".
    if (number < 2) return split;
    split.number = number;
    split.stem.resize(space);
    return split;
}

std::string NumberedName::withNumber(unsigned n) const {
    std::string suffix;
    if (n > 1) suffix.append(" ").append(std::to_string(n));
    suffix += extension;
    std::size_t keep = stem.size();
    // A 251-byte stem with ".txt" and number 2 has a 6-byte suffix, so 249 bytes stay.
    if (n > 1 && keep + suffix.size() > longestName && suffix.size() < longestName) {
        keep = longestName - suffix.size();
        // Not inside a character: UTF-8's continuation bytes are 10xxxxxx.
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        // No character boundary found: the overlong stem is kept rather than lost entirely.
        if (keep == 0) keep = stem.size();
    }
    return stem.substr(0, keep) + suffix;
}

std::string nextName(const std::string& name) {
    const NumberedName split = numberedName(name);
    return split.withNumber(split.number + 1);
}

}  // namespace orv::app::files
