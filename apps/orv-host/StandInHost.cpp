/*
 * Holds the targeted folder, selection and monitored directories in memory, and hands them to the
 * extension on request. Commands set the first two; the extension registers the directories, which
 * go on to a listener.
 */
#include "apps/orv-host/StandInHost.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/posix/Posix.h"

namespace orv::host {

// Works on the text alone, without following links: "../b/" against "/a/c" gives "/a/b".
std::string absolutePath(const std::string& path, const std::string& base) {
    std::filesystem::path full =
        std::filesystem::path(path).is_absolute() ? std::filesystem::path(path) : std::filesystem::path(base) / path;
    // Normalizing keeps a final slash, so it is cut off below, except for the root "/".
    std::string tidy = full.lexically_normal().string();
    while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
    return tidy;
}

// Falls back to the root when the current folder cannot be determined, for instance because it was
// deleted.
std::string currentFolder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string("/") : folder.string();
}

void StandInHost::setDirectoryURLs(const std::unordered_set<FileURL>& urls) {
    directories_.clear();
    for (const auto& url : urls) directories_.push_back(url.path());
    // The set has no fixed order; sorting gives the listener and the views a stable one.
    std::sort(directories_.begin(), directories_.end());
    if (listener_) listener_(directories_);
}

std::optional<FileURL> StandInHost::targetedURL() const { return targeted_; }

// Nothing selected is an empty list, never nullopt.
std::optional<std::vector<FileURL>> StandInHost::selectedItemURLs() const { return selected_; }

void StandInHost::target(std::optional<std::string> folder) {
    targeted_.reset();
    if (folder) targeted_ = FileURL::fileURLWithPath(*folder, true);
}

void StandInHost::select(const std::vector<std::string>& paths) {
    selected_.clear();
    for (const auto& path : paths)
        selected_.push_back(FileURL::fileURLWithPath(path, posix::isDirectory(path).value_or(false)));
}

void StandInHost::keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targeted,
                                    const std::vector<FileURL>& selected) {
    pickedContexts_.keep(serial, targeted, selected);
}

}  // namespace orv::host
