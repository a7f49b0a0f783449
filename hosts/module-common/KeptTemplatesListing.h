// The templates folder's listing inside a file manager, kept between the changes its watch reports.
// Most file managers ask for a folder's menu far more often than a person opens one (GNOME Files,
// Nemo and Caja on every change of the selection, Thunar on the key presses a view takes, for its
// actions' shortcuts; Dolphin on each right-click alone), and listing a folder of 100,000 names and
// picking the 30 that sort first takes tens of milliseconds on the file manager's thread. Kept, a
// menu costs the same with 100,000 templates as with 3. It includes no GLib, so that a module whose
// toolkit's headers clash with GLib's (Qt's) can use it where it sees only its own.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Collator.h"
#include "platform/FileManager.h"

namespace orv::module_common {

// The module's file manager with the templates folders' listings kept: the first listing of one of
// them after it was made, or after `forget`, reads the folder through `files`; every later one answers
// from memory. What it keeps, and answers, are the names the menus offer of the folder
// (`templateNamesOf` its whole listing), which the menus' own choice of names keeps as they are; a
// folder that cannot be listed is kept as one too, until the watch reports that it appeared.
// Everything else is `files`'s answer. Use it on the file manager's main thread only.
class KeptTemplatesListing final : public FileManager {
public:
    // `files` and `collator` must outlive it.
    KeptTemplatesListing(const FileManager& files, const Collator& collator, std::vector<std::string> templatesFolders)
        : files_(files), collator_(collator), templatesFolders_(std::move(templatesFolders)) {}

    // The folders' names may have changed: the next listing of each reads it again. Call it from the
    // watch, as soon as it hears of the change, before anything asks for a menu.
    void forget() { kept_.clear(); }

    std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions options) const override {
        return files_.mountedVolumeURLs(options);
    }
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override;
    std::optional<bool> isDirectory(const FileURL& url) const override { return files_.isDirectory(url); }

private:
    const FileManager& files_;
    const Collator& collator_;
    std::vector<std::string> templatesFolders_;
    // The kept listing of each templates folder listed since the last change.
    mutable std::map<std::string, std::optional<std::vector<std::string>>, std::less<>> kept_;
};

}  // namespace orv::module_common
