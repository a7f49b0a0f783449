// A zip archive written in memory over zlib, which every system Orv runs on has: what the Office
// packages need and no more — files stored deflated, in the order given, names in UTF-8, one fixed
// time (the earliest a zip can say, 1980-01-01), so that the same parts always give the same bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orv::app {

struct ZipEntry {
    std::string_view name;
    std::string_view content;
};

// The archive of `entries`. Throws PackageError (FileKinds.h) with zlib's words when zlib fails.
std::string zipArchive(std::span<const ZipEntry> entries);

}  // namespace orv::app
