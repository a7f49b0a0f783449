// A menu call inside a file manager, through its module: the module's answer to the file manager's
// request for a folder's background menu or a selected file's, from the request to the list of the
// library's items it hands back (freed outside the time). The templates folder holds 3 names, 30 (as
// many as the menu shows) or 100,000; the first call, which lists the folder, is made before the
// timing, as every call after it answers from the listing the module keeps until the folder changes. Each module's
// benchmark program registers its own with `registerModuleMenuBenchmarks`, under its own name.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <gio/gio.h>

#include "bench/TemplateFolders.h"
#include "hosts/module-common/ModuleExtension.h"
#include "tests/module-common/ModuleFileInfo.h"

namespace orv::bench {

// The module's extension with the XDG data folder of `home`, which it reads as it is made.
template <class Library>
std::shared_ptr<module_common::ModuleExtension<Library>> moduleExtensionIn(const std::filesystem::path& home) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    // No bus and no Orv: a menu call reaches neither.
    auto extension = module_common::ModuleExtension<Library>::make(
        {nullptr, "/nonexistent/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-module.so",
         [] {}});
    if (kept) ::setenv("XDG_DATA_HOME", kept->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    return extension;
}

// `Files` names the library's file info for test::ModuleFileInfo.
template <class Library, class Files>
void BM_ModuleMenu(benchmark::State& state, MenuKind kind, std::size_t templates) {
    auto extension = moduleExtensionIn<Library>(homeWithTemplates(templates));
    const std::string shown = "/home/ayşe/Belgeler";
    const auto folder = test::ModuleFileInfo<Files>::make(g_file_new_for_path(shown.c_str()), true, true);
    const auto file =
        test::ModuleFileInfo<Files>::make(g_file_new_for_path((shown + "/rapor.txt").c_str()), false, true);
    GList* selection = g_list_prepend(nullptr, file.get());
    const auto request = [&] {
        return kind == menu_kind::contextualMenuForContainer ? extension->backgroundItems(folder.get())
                                                             : extension->fileItems(selection);
    };
    g_list_free_full(request(), g_object_unref);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GList* items = request();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (items == nullptr) state.SkipWithError("the module offered no items");
        g_list_free_full(items, g_object_unref);
    }
    g_list_free(selection);
}

// Registers `module`'s menu calls: the background's and a selection's, with 3, 30 and 100,000 templates.
template <class Library, class Files>
void registerModuleMenuBenchmarks(const std::string& module) {
    for (const std::size_t templates : {std::size_t{3}, std::size_t{30}, std::size_t{100'000}}) {
        for (const auto& [kind, menu] : {std::pair{menu_kind::contextualMenuForContainer, "background"},
                                         std::pair{menu_kind::contextualMenuForItems, "selection"}}) {
            const std::string name = "BM_ModuleMenu/" + module + "/" + menu + "/" + std::to_string(templates);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [kind = kind, templates](benchmark::State& state) {
                                             BM_ModuleMenu<Library, Files>(state, kind, templates);
                                         })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace orv::bench
