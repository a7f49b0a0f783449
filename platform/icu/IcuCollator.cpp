// The Finder's ordering of names, built on ICU's collation service.
#include "platform/icu/IcuCollator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <unicode/ucol.h>
#include <unicode/uset.h>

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
        id.insert(languageEnd, s.script);
        id.insert(languageEnd, 1, '_');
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

std::int32_t icuLength(std::string_view name) { return static_cast<std::int32_t>(name.size()); }

bool isASCII(char c) { return static_cast<unsigned char>(c) < 0x80; }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

// The part of a name before its first ASCII digit, and the value of the digits from there.
struct LeadingNumber {
    std::string_view before;
    std::uint64_t value;
};

// None when the name has no ASCII digit, or when the digits might not make a number of their own in
// the collation: a character other than ASCII right before or after them (a combining mark, a digit
// of another script that would join the number), or more significant digits than a 64-bit value holds.
std::optional<LeadingNumber> leadingNumber(std::string_view name) {
    std::size_t at = 0;
    while (at < name.size() && !isASCIIDigit(name[at])) ++at;
    if (at == name.size() || (at > 0 && !isASCII(name[at - 1]))) return std::nullopt;
    const auto before = name.substr(0, at);
    while (at < name.size() && name[at] == '0') ++at;
    constexpr int mostSignificantDigits = 18;
    std::uint64_t value = 0;
    for (int significant = 0; at < name.size() && isASCIIDigit(name[at]); ++at) {
        if (++significant > mostSignificantDigits) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(name[at] - '0');
    }
    if (at < name.size() && !isASCII(name[at])) return std::nullopt;
    return LeadingNumber{before, value};
}

// Whether the ASCII digits stand apart in this collation: no mapping of a sequence or a context has a
// digit in it, and no digit is mapped anew. The root collation has no such mapping; a tailoring lists
// what it maps in its tailored set.
bool digitsStandApart(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(collator, &status);
    if (U_FAILURE(status)) return false;
    bool apart = true;
    for (UChar32 digit = '0'; apart && digit <= '9'; ++digit) apart = !uset_contains(tailored, digit);
    const std::int32_t items = uset_getItemCount(tailored);
    for (std::int32_t item = 0; apart && item < items; ++item) {
        UChar32 first = 0, last = 0;
        std::array<UChar, 64> text{};
        UErrorCode itemStatus = U_ZERO_ERROR;
        const std::int32_t length = uset_getItem(tailored, item, &first, &last, text.data(),
                                                 static_cast<std::int32_t>(text.size()), &itemStatus);
        // A range has length 0; the digits among ranges were looked for above.
        if (U_FAILURE(itemStatus) || length < 0 || static_cast<std::size_t>(length) > text.size()) {
            apart = false;
            break;
        }
        apart =
            std::none_of(text.begin(), text.begin() + length, [](UChar unit) { return unit >= u'0' && unit <= u'9'; });
    }
    uset_close(tailored);
    return apart;
}

}  // namespace

struct IcuCollator::Impl {
    // Null when ICU cannot open even its root collation: names then keep their code point order.
    CollatorPointer collator;
    std::string localeID;  // the one `collator` was opened with

    // The same collation at the first level only, made on first use; null when the digits do not
    // stand apart in it.
    std::once_flag firstLevelMade;
    CollatorPointer firstLevel;

    // Names that tie in their letters mostly differ in a number after them ("Rapor 2.docx" and
    // "rapor 10.txt"); ICU compares such names on its slow path, at several times the cost of one that
    // its fast path decides. When the parts before the numbers tie at the first level, the first level
    // of the whole names comes down to the numbers' values, and the first level decides before accents
    // and case are looked at. So the values are compared here, and ICU only checks the tie before
    // them, at the first level, on its fast path. None when that does not decide.
    std::optional<std::weak_ordering> numberDecides(std::string_view a, std::string_view b) {
        const auto left = leadingNumber(a);
        if (!left) return std::nullopt;
        const auto right = leadingNumber(b);
        if (!right || left->value == right->value) return std::nullopt;
        std::call_once(firstLevelMade, [this] {
            if (!digitsStandApart(collator.get())) return;
            firstLevel = openCollator(localeID);
            if (firstLevel) ucol_setStrength(firstLevel.get(), UCOL_PRIMARY);
        });
        if (!firstLevel) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        const auto tie = ucol_strcollUTF8(firstLevel.get(), left->before.data(), icuLength(left->before),
                                          right->before.data(), icuLength(right->before), &status);
        if (U_FAILURE(status) || tie != UCOL_EQUAL) return std::nullopt;
        return left->value < right->value ? std::weak_ordering::less : std::weak_ordering::greater;
    }
};

IcuCollator::IcuCollator() : IcuCollator(environmentLocale()) {}

IcuCollator::IcuCollator(const std::string& locale) : impl_(std::make_unique<Impl>()) {
    impl_->localeID = icuLocaleID(locale);
    impl_->collator = openCollator(impl_->localeID);
    if (!impl_->collator && !impl_->localeID.empty()) {
        impl_->localeID.clear();
        impl_->collator = openCollator(impl_->localeID);
    }
}

IcuCollator::IcuCollator(IcuCollator&&) noexcept = default;
IcuCollator& IcuCollator::operator=(IcuCollator&&) noexcept = default;
IcuCollator::~IcuCollator() = default;

std::weak_ordering IcuCollator::localizedStandardCompare(std::string_view a, std::string_view b) const {
    if (impl_ && impl_->collator && fitsICU(a) && fitsICU(b)) {
        if (const auto decided = impl_->numberDecides(a, b)) return *decided;
        UErrorCode status = U_ZERO_ERROR;
        const auto result =
            ucol_strcollUTF8(impl_->collator.get(), a.data(), icuLength(a), b.data(), icuLength(b), &status);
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
