// The file manager that loads the module (GNOME Files, Nemo, Caja, Thunar or Dolphin) as the
// extension's host: the monitored set that the extension hands over, and the targeted folder and
// selection of the menu whose item is being carried out. Each of them asks for menus with the files
// they are for and keeps no "current" folder for the module, so the context of a command is the one
// its menu was built for, handed in for the time of the command. The context of each cut and paste
// is kept for the main application's question about its post.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "link/PickedContext.h"
#include "platform/FileURL.h"
#include "platform/HostController.h"

namespace orv::module_common {

// The targeted folder and the selection of one menu, as the host shows them.
struct MenuContext {
    std::optional<FileURL> targeted;
    std::vector<FileURL> selected;  // in the host's order
    friend bool operator==(const MenuContext&, const MenuContext&) = default;
};

// Used on the file manager's main thread only.
class FileManagerHost final : public HostController {
public:
    void setDirectoryURLs(const std::unordered_set<FileURL>& urls) override;
    std::optional<FileURL> targetedURL() const override;
    std::optional<std::vector<FileURL>> selectedItemURLs() const override;
    void keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targeted,
                           const std::vector<FileURL>& selected) override;
    PickedContexts& pickedContexts() { return pickedContexts_; }

    // Whether `path` (absolute, without a trailing slash) is a monitored folder or lies below one.
    bool serves(const std::string& path) const;
    // The monitored folders' paths as last handed over, sorted.
    const std::vector<std::string>& directories() const { return directories_; }

    // Answers `context` as the targeted folder and selection until the returned scope ends; outside
    // a command there is neither.
    class CommandScope {
    public:
        ~CommandScope() { host_.context_ = {}; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        friend class FileManagerHost;
        explicit CommandScope(FileManagerHost& host) : host_(host) {}
        FileManagerHost& host_;
    };
    [[nodiscard]] CommandScope command(const MenuContext& context);

private:
    std::vector<std::string> directories_;
    MenuContext context_;
    PickedContexts pickedContexts_;
};

}  // namespace orv::module_common
