// The user's templates folder and the names it holds, as the "Yeni dosya" submenu offers them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Collator.h"
#include "platform/FileURL.h"
#include "platform/Platform.h"

namespace orv {

// Below the platform's application support folder: on the Mac, "Library/Application Support" below
// the user's real home folder; on Linux, the XDG data folder (ApplicationSupport.h).
inline constexpr std::string_view templatesSubfolder = "Orv/Templates";
inline constexpr std::size_t maxTemplateItems = 30;

// The folders the templates may lie in, in the order they are looked for: the templates folder in
// each of the platform's application support folders. The first is where they belong; one after it
// is read only while none before it can be listed, so that templates a person keeps where this
// system looked for them before are still offered.
std::vector<FileURL> templatesDirectoryURLs(const ApplicationSupport& applicationSupport);
std::vector<FileURL> templatesDirectoryURLs(const Platform& platform);
// The first of them.
FileURL templatesDirectoryURL(const Platform& platform);

// The visible entries' names of the first of those folders that can be listed, in the Finder's order,
// at most `maxTemplateItems`: the ones that sort first. Where none can be listed, the empty list.
std::vector<std::string> templateNames(const Platform& platform);

// What `templateNames` keeps of a folder's `listing`. Its result, taken as a listing, comes back as
// it is.
std::vector<std::string> templateNamesOf(std::vector<std::string> listing, const Collator& collator);

}  // namespace orv
