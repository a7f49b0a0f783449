// The platform's localized standard comparison of names, the Finder's ordering.
#pragma once

#include <compare>
#include <string_view>

namespace orv {

class Collator {
public:
    virtual ~Collator() = default;

    // A total order on names: two different names never compare equal.
    virtual std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) const = 0;
};

}  // namespace orv
