// The Finder's ordering of names on ICU: the user's collation locale, digits compared as numbers,
// case and accents first ignored, then used to break ties, then code points, so the order is total.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Collator.h"

namespace orv::icu {

class IcuCollator final : public Collator {
public:
    // The locale from LC_ALL, then LC_COLLATE, then LANG; unset, "C" and "POSIX" mean ICU's root.
    IcuCollator();
    // A locale by its ICU or POSIX name ("tr_TR.UTF-8", "tr", "" for the root).
    explicit IcuCollator(const std::string& locale);
    IcuCollator(IcuCollator&&) noexcept;
    IcuCollator& operator=(IcuCollator&&) noexcept;
    ~IcuCollator() override;

    std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) const override;

    // The locale the environment names for collation, in ICU's form ("" for the root).
    static std::string environmentLocale();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::icu
