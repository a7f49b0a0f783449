// The extension's principal object: what the file-manager host creates and calls. It tells the host
// which folders it serves, answers the toolbar item, builds the menus and carries out the commands.
// It holds nothing but its way to the platform; every answer is computed anew from constants and
// from the platform's current answers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "extension/CommandTag.h"
#include "platform/FileURL.h"
#include "platform/Menu.h"
#include "platform/Platform.h"

namespace orv {

inline constexpr std::string_view extensionBundleIdentifier = "app.orv.mac.finder";

class FinderSync {
public:
    // Registers the monitored directories with the host, then subscribes to volume mounts and
    // unmounts. The subscriptions are never removed: the platform holds them weakly.
    static std::shared_ptr<FinderSync> init(const Platform& platform);

    // Hands the host the whole monitored set anew; called after every mount and unmount.
    void updateDirectories() const;

    std::string toolbarItemName() const;
    std::string toolbarItemToolTip() const;
    // Never null: the empty image when the platform has no such symbol.
    Image toolbarItemImage() const;

    // A new menu for any kind; kinds above 3 give an empty one.
    Menu menuForMenuKind(MenuKind kind) const;

    // Carries out the chosen item's command, told by its tag (and, for templates, its title).
    void handle(const MenuItem& sender) const;

private:
    explicit FinderSync(const Platform& platform) : platform_(platform) {}

    std::unordered_set<FileURL> monitoredDirectoryURLs() const;
    MenuItem newFileMenuItem() const;
    MenuItem commandItem(std::string title, CommandTag tag, std::string_view symbol) const;
    std::optional<Image> menuImage(std::string_view symbol) const;
    std::optional<FileURL> terminalDirectory(const std::optional<FileURL>& targeted,
                                             const std::vector<FileURL>& selected) const;
    void copyPaths(const std::optional<FileURL>& targeted, const std::vector<FileURL>& selected) const;

    Platform platform_;
};

// The title of built-in kind k (0 to 9).
std::string newFileKindTitle(NewFileKind k);

}  // namespace orv
