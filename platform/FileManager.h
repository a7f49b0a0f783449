// The default file manager: mounted volumes, shallow listings and a URL's directory flag.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/FileURL.h"

namespace orv {

enum class VolumeEnumerationOptions : unsigned {
    none = 0,
    skipHiddenVolumes = 2,
};

class FileManager {
public:
    virtual ~FileManager() = default;

    // The directory URLs of the mounted volumes, or none when the platform gives no list.
    virtual std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions options) const = 0;

    // The names of the folder's direct entries, hidden ones included ("." and ".." excluded), in no
    // defined order; none when the folder cannot be listed. Names are text: an entry whose name is
    // not valid UTF-8 is left out, as Foundation's listing, whose names are strings, leaves it out.
    virtual std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const = 0;

    // The URL's directory flag, or none when it cannot be read.
    virtual std::optional<bool> isDirectory(const FileURL& url) const = 0;
};

}  // namespace orv
