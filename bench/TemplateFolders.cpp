// Real templates folders for the benchmarks, made once per size.
#include "bench/TemplateFolders.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

#include <dirent.h>
#include <unistd.h>

#include "templates/Templates.h"

namespace orv::bench {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 16> words = {
    "Rapor",  "rapor",  "RAPOR",   "Özet",    "özet",  "ozet",   "Fatura", "fatura",
    "Şablon", "şablon", "Çizelge", "cizelge", "Sunum", "Mektup", "résumé", "Resume",
};
constexpr std::array<const char*, 6> extensions = {".docx", ".xlsx", ".txt", ".md", ".pptx", ""};
// An initializer shorter than `hiddenEntries` would leave null pointers, which
// `templateFolderNames` would turn into strings.
constexpr std::array<const char*, hiddenEntries> hiddenNames = {
    ".DS_Store", ".gitkeep", ".localized", ".sablon.txt", ".Trash", ".cache", ".~lock.Rapor 1.docx#", ".hidden",
};

class Folders {
public:
    ~Folders() { removeAll(); }

    // The map's nodes stay put as sizes are added, so the returned reference holds until
    // `removeAll`.
    const fs::path& home(std::size_t visible) {
        auto found = homes_.find(visible);
        if (found != homes_.end()) return found->second;
        if (root_.empty()) {
            // mkdtemp writes the final name over the X's, so it needs a buffer it can change.
            std::string pattern = (fs::temp_directory_path() / "orv-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            root_ = pattern;
        }
        const fs::path home = root_ / std::to_string(visible);
        const fs::path folder = templatesFolderIn(home);
        fs::create_directories(folder);
        // Each temporary stream makes an empty file and closes it at once, so descriptors don't
        // pile up at 100,000 names.
        for (const auto& name : templateFolderNames(visible)) std::ofstream{folder / name};
        ::sync();
        // Stored only once the folder is filled: a throw before this leaves no half-made entry to
        // be found later.
        return homes_.emplace(visible, home).first->second;
    }

    void removeAll() {
        // With no root there is nothing to delete, so the destructor's call after
        // `removeTemplateFolders` does nothing.
        if (root_.empty()) return;
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        root_.clear();
        homes_.clear();
    }

private:
    fs::path root_;
    std::map<std::size_t, fs::path> homes_;
};

Folders& folders() {
    static Folders instance;
    return instance;
}

}  // namespace

const fs::path& homeWithTemplates(std::size_t visible) { return folders().home(visible); }

fs::path templatesFolderIn(const fs::path& home) { return home / ".local/share" / templatesSubfolder; }

std::vector<std::string> templateFolderNames(std::size_t visible) {
    // Seeded by the size, so a size gets the same names on every run; plain modulo keeps the draws
    // independent of the library's distributions.
    std::mt19937 random(static_cast<std::mt19937::result_type>(visible) + 1);
    // The hidden names come on top of `visible`: 30 visible ones give 38 in all.
    std::vector<std::string> names(hiddenNames.begin(), hiddenNames.end());
    names.reserve(visible + hiddenNames.size());
    for (std::size_t i = 0; i < visible; ++i) {
        // The index keeps each name unique; the word and the extension are drawn.
        std::string name = words[random() % words.size()];
        name += ' ';
        name += std::to_string(i + 1);
        name += extensions[random() % extensions.size()];
        names.push_back(std::move(name));
    }
    return names;
}

// Counts what a bare readdir pass yields, hidden names included; a folder that can't be opened
// gives 0, as an empty one does.
std::size_t listingFloor(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        benchmark::DoNotOptimize(name);
        // Drops just "." and "..": ".cache" is counted, as its second character is neither the end
        // nor a dot.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ++count;
    }
    ::closedir(dir);
    return count;
}

// References that `homeWithTemplates` returned dangle after this.
void removeTemplateFolders() { folders().removeAll(); }

}  // namespace orv::bench
