// Which system symbol images the platform has.
#pragma once

#include <string_view>

namespace orv {

class SystemSymbols {
public:
    virtual ~SystemSymbols() = default;

    virtual bool hasSystemSymbol(std::string_view name) const = 0;
};

}  // namespace orv
