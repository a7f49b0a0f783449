// The user's templates folder and the names it holds, as the "Yeni dosya" submenu offers them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Collator.h"
#include "platform/FileURL.h"
#include "platform/Platform.h"
#include "platform/UserDatabase.h"

namespace orv {

inline constexpr std::string_view templatesRelativePath = "Library/Application Support/Orv/Templates";
inline constexpr std::size_t maxTemplateItems = 30;

// Below the user's real home folder (the user database's, not a sandbox container's).
FileURL templatesDirectoryURL(const Platform& platform);
FileURL templatesDirectoryURL(const UserDatabase& users);

// The visible entries' names, in the Finder's order, at most `maxTemplateItems`: the ones that sort
// first. A folder that cannot be listed gives the empty list.
std::vector<std::string> templateNames(const Platform& platform);

// What `templateNames` keeps of a folder's `listing`. Its result, taken as a listing, comes back as
// it is.
std::vector<std::string> templateNamesOf(std::vector<std::string> listing, const Collator& collator);

}  // namespace orv
