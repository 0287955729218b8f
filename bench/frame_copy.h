#pragma once
// The reference of the presentation benchmarks: a plain copy of one frame's
// pixels, measured in the same program as what it is compared with.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void copyFrameReference(benchmark::State& state, const std::vector<std::uint32_t>& source)
{
    std::vector<std::uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size() * 4));
}
