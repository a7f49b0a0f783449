// Writing and reading the action record's JSON form, on the worked example of each kind sent.
#include <benchmark/benchmark.h>

#include <array>

#include "link/OrvAction.h"

namespace orv::bench {
namespace {

using Kind = OrvAction::Kind;

struct Example {
    const char* label;
    OrvAction action;
};

// The position of an entry is the benchmark argument that picks it, so a new example needs a
// larger array size here and a higher upper bound in both DenseRange calls. The list is built at
// the first call, which both benchmarks make before their timed loop.
const std::array<Example, 7>& examples() {
    static const std::array<Example, 7> all = {{
        {"cut", {.kind = Kind::cut}},
        {"paste", {.kind = Kind::paste}},
        {"terminal", {.kind = Kind::terminal, .path = "/Users/user/Projects"}},
        {"moveTo",
         {.kind = Kind::moveTo,
          .path = "/Users/user/Downloads",
          .paths = std::vector<std::string>{"/Users/user/Downloads/a.txt", "/Users/user/Downloads/b.png"}}},
        {"copyTo", {.kind = Kind::copyTo, .paths = std::vector<std::string>{"/Volumes/Backup/photo.jpg"}}},
        {"newFile", {.kind = Kind::newFile, .path = "/Users/user/Desktop", .fileKind = 2}},
        {"newFromTemplate", {.kind = Kind::newFromTemplate, .path = "/Users/user/Desktop", .template_ = "Report.docx"}},
    }};
    return all;
}

void BM_JsonText(benchmark::State& state) {
    const auto& example = examples()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        auto text = jsonText(example.action);
        benchmark::DoNotOptimize(text);
    }
    // The run's own name carries only the index, as in BM_JsonText/3; the label adds that this is
    // moveTo.
    state.SetLabel(example.label);
}
// Both bounds are included: 0 to 6 gives seven runs, and a 7 would index past the array unchecked.
BENCHMARK(BM_JsonText)->DenseRange(0, 6);

void BM_DecodeText(benchmark::State& state) {
    const auto& example = examples()[static_cast<std::size_t>(state.range(0))];
    const auto text = jsonText(example.action);
    // Checked once, untimed: the loop below dereferences the text without a test, and a decode
    // that fails or loses a field would give a meaningless time.
    if (!text || decodeText(*text) != example.action) {
        state.SkipWithError("the worked example does not read back as written");
        return;
    }
    for (auto _ : state) {
        auto action = decodeText(*text);
        benchmark::DoNotOptimize(action);
    }
    state.SetLabel(example.label);
}
BENCHMARK(BM_DecodeText)->DenseRange(0, 6);

}  // namespace
}  // namespace orv::bench
