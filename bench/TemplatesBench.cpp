// The templates listing against its floor, the bare shallow listing of the same folder.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/BenchPlatform.h"
#include "bench/TemplateFolders.h"
#include "templates/Templates.h"

namespace orv::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::string templatesFolder(std::size_t visible) { return templatesFolderIn(homeWithTemplates(visible)).string(); }

void registerSizes(benchmark::internal::Benchmark* b) {
    for (const auto size : folderSizes) b->Arg(static_cast<std::int64_t>(size));
}

void BM_ListingFloor(benchmark::State& state) {
    const auto visible = static_cast<std::size_t>(state.range(0));
    const auto path = templatesFolder(visible);
    for (auto _ : state) benchmark::DoNotOptimize(listingFloor(path));
    state.counters["entries"] = static_cast<double>(visible + hiddenEntries);
}
BENCHMARK(BM_ListingFloor)->Apply(registerSizes);

// The platform's listing alone, every name made a string: what templateNames adds beyond it is the
// filter, the selection and the comparisons.
void BM_ContentsOfDirectory(benchmark::State& state) {
    const auto visible = static_cast<std::size_t>(state.range(0));
    const auto path = templatesFolder(visible);
    BenchPlatform bench(homeWithTemplates(visible));
    for (auto _ : state) {
        auto names = bench.platform().fileManager.contentsOfDirectory(path);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_ContentsOfDirectory)->Apply(registerSizes);

// Each iteration lists the folder bare, then through templateNames; only the latter is the
// iteration's time. Pairing the two calls keeps the ratio free of drift between separate runs.
void BM_TemplateNames(benchmark::State& state) {
    const auto visible = static_cast<std::size_t>(state.range(0));
    const auto path = templatesFolder(visible);
    BenchPlatform bench(homeWithTemplates(visible));
    const auto& platform = bench.platform();
    if (templateNames(platform).size() != std::min(visible, maxTemplateItems)) {
        state.SkipWithError("the listing did not return the expected number of names");
        return;
    }

    Clock::duration floor{}, listing{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(listingFloor(path));
        const auto floorEnd = Clock::now();
        auto names = templateNames(platform);
        benchmark::DoNotOptimize(names);
        const auto end = Clock::now();
        floor += floorEnd - start;
        listing += end - floorEnd;
        state.SetIterationTime(std::chrono::duration<double>(end - floorEnd).count());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["floor_us"] = std::chrono::duration<double, std::micro>(floor).count() / iterations;
    state.counters["vs_floor"] = std::chrono::duration<double>(listing) / std::chrono::duration<double>(floor);
}
BENCHMARK(BM_TemplateNames)->Apply(registerSizes)->UseManualTime();

}  // namespace
}  // namespace orv::bench
