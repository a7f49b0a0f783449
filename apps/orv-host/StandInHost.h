// The file manager's side of the extension on Linux: the host's controller, whose targeted folder and
// selection are whatever the person or the command line chose.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "link/PickedContext.h"
#include "platform/HostController.h"

namespace orv::host {

// `path` made absolute against `base` and tidied ("a/../b" is "b"), without a trailing slash.
std::string absolutePath(const std::string& path, const std::string& base);
std::string currentFolder();

class StandInHost final : public HostController {
public:
    void setDirectoryURLs(const std::unordered_set<FileURL>& urls) override;
    std::optional<FileURL> targetedURL() const override;
    std::optional<std::vector<FileURL>> selectedItemURLs() const override;

    // An absolute folder path, or none.
    void target(std::optional<std::string> folder);
    // Absolute paths, in this order; each item's directory flag is read from the file system now.
    void select(const std::vector<std::string>& paths);

    const std::optional<FileURL>& targeted() const { return targeted_; }
    const std::vector<FileURL>& selected() const { return selected_; }

    // Kept for Orv's question about each cut and paste (link/gdbus/PickedContextService.h).
    void keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targeted,
                           const std::vector<FileURL>& selected) override;
    PickedContexts& pickedContexts() { return pickedContexts_; }

    // The monitored directories as last registered, sorted; `listener` hears every registration.
    const std::vector<std::string>& directories() const { return directories_; }
    void onDirectories(std::function<void(const std::vector<std::string>&)> listener) {
        listener_ = std::move(listener);
    }

private:
    std::optional<FileURL> targeted_;
    std::vector<FileURL> selected_;
    PickedContexts pickedContexts_;
    std::vector<std::string> directories_;
    std::function<void(const std::vector<std::string>&)> listener_;
};

}  // namespace orv::host
