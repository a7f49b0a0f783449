// The tag of each command menu item: the only link between the menus and the dispatch.
#pragma once

#include <cstdint>

namespace orv {

using CommandTag = std::int64_t;

namespace command_tag {
inline constexpr CommandTag cut = 1;
inline constexpr CommandTag paste = 2;
inline constexpr CommandTag copyPath = 3;
inline constexpr CommandTag terminal = 4;
inline constexpr CommandTag moveTo = 5;
inline constexpr CommandTag copyTo = 6;
// 100 + k is a new file of built-in kind k; the dispatch reads every tag from 100 up that way.
inline constexpr CommandTag newFileBase = 100;
inline constexpr CommandTag newFromTemplate = 1000;
}  // namespace command_tag

// The ten built-in kinds of new file, 0 to 9, always offered in ascending order.
using NewFileKind = std::int64_t;
inline constexpr NewFileKind newFileKindCount = 10;

}  // namespace orv
