// A menu call inside Dolphin, through its plugin: the plugin's answer to Dolphin's request for the
// actions of a folder's background or of a selected file, from the request to the list of Qt actions
// it hands back. The templates folder holds 3 names, 30 (as many as the menu shows) or 100,000; the
// first call, which lists the folder, is made before the timing, as every call after it answers from
// the listing the plugin keeps until the folder changes. A Qt program of its own, on Qt's offscreen
// display: Qt never meets the other benchmarks' GTK.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <KUrlNavigator>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "bench/TemplateFolders.h"

namespace {

using orv::bench::homeWithTemplates;

// The plugin with the XDG data folder of `home`, which it reads as it is made.
std::unique_ptr<KAbstractFileItemActionPlugin> pluginIn(const std::filesystem::path& home) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    const KPluginMetaData metaData(QStringLiteral(ORV_BENCH_DOLPHIN_PLUGIN));
    auto plugin = std::unique_ptr<KAbstractFileItemActionPlugin>(
        KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(metaData).plugin);
    if (kept) ::setenv("XDG_DATA_HOME", kept->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    return plugin;
}

void BM_ModuleMenu(benchmark::State& state, bool background, std::size_t templates) {
    auto plugin = pluginIn(homeWithTemplates(templates));
    if (!plugin) {
        state.SkipWithError("the plugin cannot be loaded");
        return;
    }
    const QString shown = QStringLiteral("/home/ayşe/Belgeler");
    QWidget window;
    auto* navigator = new KUrlNavigator(&window);
    navigator->setLocationUrl(QUrl::fromLocalFile(shown));
    const KFileItemListProperties items(KFileItemList{
        background ? KFileItem(QUrl::fromLocalFile(shown), QString(), S_IFDIR)
                   : KFileItem(QUrl::fromLocalFile(shown + QStringLiteral("/rapor.txt")), QString(), S_IFREG)});
    plugin->actions(items, &window);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QList<QAction*> actions = plugin->actions(items, &window);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (actions.isEmpty()) state.SkipWithError("the plugin offered no actions");
        // What the call made goes at the next call, as its menu closes, when Dolphin's event loop
        // turns: a turn of a loop, out of the time.
        QEventLoop turn;
        QTimer::singleShot(0, &turn, &QEventLoop::quit);
        turn.exec();
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    for (const std::size_t templates : {std::size_t{3}, std::size_t{30}, std::size_t{100'000}}) {
        for (const bool background : {true, false}) {
            const std::string name = std::string("BM_ModuleMenu/dolphin/") + (background ? "background" : "selection") +
                                     "/" + std::to_string(templates);
            benchmark::RegisterBenchmark(
                name.c_str(),
                [background, templates](benchmark::State& state) { BM_ModuleMenu(state, background, templates); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orv::bench::removeTemplateFolders();
    return 0;
}
