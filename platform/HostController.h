// The host's one controller for the extension (FIFinderSyncController's default controller).
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/FileURL.h"

namespace orv {

class HostController {
public:
    virtual ~HostController() = default;

    // The host serves these folders and everything below them; each call replaces the previous set.
    virtual void setDirectoryURLs(const std::unordered_set<FileURL>& urls) = 0;

    // The folder on which the current menu acts, if any.
    virtual std::optional<FileURL> targetedURL() const = 0;
    // The selected items in the host's order, or none.
    virtual std::optional<std::vector<FileURL>> selectedItemURLs() const = 0;

    // A cut or a paste, picked with `targeted` and `selected`, went to the main application as the
    // post numbered `serial` (DistributedNotificationCenter.h). A host that the main application asks
    // what a post concerns keeps them for that question; the Finder is asked nothing, and keeps nothing.
    virtual void keepPickedContext(std::uint32_t /*serial*/, const std::optional<FileURL>& /*targeted*/,
                                   const std::vector<FileURL>& /*selected*/) {}
};

}  // namespace orv
