// The benchmarks; the templates folders they made are removed before the process ends.
#include <benchmark/benchmark.h>

#include "bench/TemplateFolders.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orv::bench::removeTemplateFolders();
    return 0;
}
