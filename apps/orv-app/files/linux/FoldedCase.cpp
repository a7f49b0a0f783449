// Case folding on Linux, by ICU.
#include "apps/orv-app/files/FoldedCase.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace orv::app::files {

std::string foldedCase(const std::string& name) {
    if (name.empty() || name.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4))
        return name;
    const auto length = static_cast<std::int32_t>(name.size());
    // UTF-16 of a UTF-8 name is never longer in units than the name in bytes; full folding at most
    // triples a character.
    std::vector<UChar> text(name.size()), folded(name.size() * 3);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8(text.data(), static_cast<std::int32_t>(text.size()), &units, name.data(), length, &status);
    if (U_FAILURE(status)) return name;
    const std::int32_t foldedUnits = u_strFoldCase(folded.data(), static_cast<std::int32_t>(folded.size()), text.data(),
                                                   units, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return name;
    std::string bytes(static_cast<std::size_t>(foldedUnits) * 3, '\0');
    std::int32_t written = 0;
    u_strToUTF8(bytes.data(), static_cast<std::int32_t>(bytes.size()), &written, folded.data(), foldedUnits, &status);
    if (U_FAILURE(status)) return name;
    bytes.resize(static_cast<std::size_t>(written));
    return bytes;
}

}  // namespace orv::app::files
