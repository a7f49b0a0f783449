// The Finder's ordering of names, built on ICU's collation service.
#include "platform/icu/IcuCollator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include <unicode/ucol.h>

namespace orv::icu {

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPointer = std::unique_ptr<UCollator, CollatorCloser>;

// A POSIX locale name, "language[_territory][.codeset][@modifier]", in ICU's form. The codeset
// says nothing about collation; of the modifiers glibc uses, the script ones and "valencia" choose
// another collation, the rest ("euro") do not. An ICU keyword list ("@collation=phonebook") stays.
std::string icuLocaleID(std::string_view name) {
    std::string_view modifier;
    if (auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.empty() || name == "C" || name == "POSIX") return {};

    std::string id(name);
    struct ScriptModifier {
        std::string_view modifier;
        std::string_view script;
    };
    static constexpr std::array scripts{ScriptModifier{"latin", "Latn"}, ScriptModifier{"cyrillic", "Cyrl"},
                                        ScriptModifier{"devanagari", "Deva"}};
    for (const auto& s : scripts) {
        if (modifier != s.modifier) continue;
        const auto languageEnd = std::min(id.find('_'), id.size());
        id.insert(languageEnd, "_" + std::string(s.script));
        return id;
    }
    if (modifier == "valencia") return id + "_VALENCIA";
    if (modifier.find('=') != std::string_view::npos) return id + "@" + std::string(modifier);
    return id;
}

CollatorPointer openCollator(const std::string& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    CollatorPointer collator(ucol_open(localeID.c_str(), &status));
    if (U_FAILURE(status)) return nullptr;
    // Digits compare as numbers ("Şablon 2" before "Şablon 10"), and a composed and a decomposed
    // accent (the latter is how many volumes store names) compare alike.
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Up to the tertiary level ICU compares level by level over the whole name: every primary
    // difference (letters) decides before any secondary one (accents), every secondary before any
    // tertiary one (case). One collator at this strength therefore breaks primary ties at the
    // secondary, then the tertiary level, and it is never changed after this, so any number of
    // threads may compare with it at once.
    ucol_setStrength(collator.get(), UCOL_TERTIARY);
    if (U_FAILURE(status)) return nullptr;
    return collator;
}

bool fitsICU(std::string_view name) {
    return name.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

struct IcuCollator::Impl {
    // Null when ICU cannot open even its root collation: names then keep their code point order.
    CollatorPointer collator;
};

IcuCollator::IcuCollator() : IcuCollator(environmentLocale()) {}

IcuCollator::IcuCollator(const std::string& locale) : impl_(std::make_unique<Impl>()) {
    const auto id = icuLocaleID(locale);
    impl_->collator = openCollator(id);
    if (!impl_->collator && !id.empty()) impl_->collator = openCollator("");
}

IcuCollator::IcuCollator(IcuCollator&&) noexcept = default;
IcuCollator& IcuCollator::operator=(IcuCollator&&) noexcept = default;
IcuCollator::~IcuCollator() = default;

std::weak_ordering IcuCollator::localizedStandardCompare(std::string_view a, std::string_view b) const {
    if (impl_ && impl_->collator && fitsICU(a) && fitsICU(b)) {
        UErrorCode status = U_ZERO_ERROR;
        const auto result = ucol_strcollUTF8(impl_->collator.get(), a.data(), static_cast<std::int32_t>(a.size()),
                                             b.data(), static_cast<std::int32_t>(b.size()), &status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL)
            return result == UCOL_LESS ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    // Names the collation cannot tell apart (canonically equivalent ones, "a1" and "a01", ill-formed
    // bytes that ICU reads as U+FFFD) go by their bytes, which for UTF-8 is code point order.
    // Comparing as unsigned bytes keeps the order total for any input.
    return a <=> b;
}

std::string IcuCollator::environmentLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return icuLocaleID(value);
    }
    return {};
}

}  // namespace orv::icu
