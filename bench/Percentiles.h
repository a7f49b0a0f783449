// The percentiles the benchmarks that time each iteration report beside Google Benchmark's mean.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace orv::bench {

inline double microseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The sample at `fraction` (0.5, 0.99) of the way through the sorted samples; `samples` is not empty.
inline double percentile(std::vector<double> samples, double fraction) {
    std::ranges::sort(samples);
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples.size()));
    return samples[std::min(rank, samples.size() - 1)];
}

}  // namespace orv::bench
