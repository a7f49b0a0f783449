// The system symbols that the menus and the toolbar use, each shown by a host on Linux as the
// freedesktop icon of the same meaning. Any other name is unknown, as an unknown symbol is on the Mac.
#pragma once

#include <optional>
#include <string_view>

#include "platform/SystemSymbols.h"

namespace orv::linux_platform {

class FreedesktopSymbols final : public SystemSymbols {
public:
    bool hasSystemSymbol(std::string_view name) const override;

    // The freedesktop icon name ("edit-cut" for "scissors"), or none for an unknown symbol.
    static std::optional<std::string_view> iconName(std::string_view symbol);
};

}  // namespace orv::linux_platform
