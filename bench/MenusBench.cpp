// Every menu kind the host asks for, with a templates folder of 30 names.
#include <benchmark/benchmark.h>

#include "bench/BenchPlatform.h"
#include "bench/TemplateFolders.h"
#include "extension/FinderSync.h"
#include "templates/Templates.h"

namespace orv::bench {
namespace {

void BM_MenuForMenuKind(benchmark::State& state) {
    const auto kind = static_cast<MenuKind>(state.range(0));
    BenchPlatform bench(homeWithTemplates(maxTemplateItems));
    // The folder and the extension are made once, outside the loop, so neither counts in the time.
    const auto extension = FinderSync::init(bench.platform());
    for (auto _ : state) {
        // The menu is destroyed at the end of each pass, so its release is timed too.
        auto menu = extension->menuForMenuKind(kind);
        benchmark::DoNotOptimize(menu);
    }
    // Indexed by the kind's number, so the order must follow the values 0 to 3 that DenseRange
    // passes.
    static constexpr const char* kindNames[] = {"contextualMenuForItems", "contextualMenuForContainer",
                                                "contextualMenuForSidebar", "toolbarItemMenu"};
    state.SetLabel(kindNames[kind]);
}
BENCHMARK(BM_MenuForMenuKind)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv::bench
