// Real templates folders for the benchmarks: one per size, made on first use below one temporary
// folder and removed with it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::bench {

// The visible sizes the listing is measured at; every folder also holds `hiddenEntries` dot-files.
inline constexpr std::size_t folderSizes[] = {0, 30, 1'000, 10'000, 100'000};
inline constexpr std::size_t hiddenEntries = 8;

// A home folder whose templates folder holds `visible` names (plus the hidden ones). The names are
// drawn from a fixed seed so every run lists the same folders: words with accents and mixed case,
// numbers of varying width and a handful of extensions, as a user's templates look. A new folder is
// flushed to disk before this returns, so that no benchmark runs while the kernel still writes it.
const std::filesystem::path& homeWithTemplates(std::size_t visible);
// The templates folder below `home`, where the Linux platform finds it without XDG_DATA_HOME.
std::filesystem::path templatesFolderIn(const std::filesystem::path& home);

// The names `homeWithTemplates(visible)` holds, visible and hidden, in creation order.
std::vector<std::string> templateFolderNames(std::size_t visible);

// The shallow listing every templates listing has to pay for: open the folder, read each entry's
// name from the kernel, close it. Returns the number of entries other than "." and "..".
std::size_t listingFloor(const std::string& path);

// Removes every folder made so far; the process's end does it too.
void removeTemplateFolders();

}  // namespace orv::bench
