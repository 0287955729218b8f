// WV6 decoding in samples per second beside a plain copy of as many 16-bit
// samples, measured in the same run: compare WV6_DecodeAll10s with
// Reference_Copy/441000 and WV6_StreamRefill with Reference_Copy/32768.
#include "engine/sound/wv6.h"
#include "tools/assetwriters/wv6_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr int tenSeconds = 10 * rate;
constexpr int refill = 32768;

// Ten seconds of a voice-like sound, encoded once.
const Assets::Bytes& sound()
{
    static const Assets::Bytes file = [] {
        std::vector<std::int16_t> samples(tenSeconds);
        for (int i = 0; i < tenSeconds; ++i) {
            samples[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(9000 * std::sin(i * 0.05) + 4000 * std::sin(i * 0.31) + 2000 * std::sin(i * 1.7));
        }
        Assets::Wv6Options options;
        options.sampleRate = rate;
        return Assets::writeWv6(samples, options);
    }();
    return file;
}

void WV6_DecodeAll10s(benchmark::State& state)
{
    WV6 decoder;
    decoder.parseHeader(sound().data(), sound().size());
    std::vector<std::int16_t> out(static_cast<std::size_t>(decoder.valueCount()));
    for (auto _ : state) {
        decoder.decodeAll(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * decoder.valueCount());
}
BENCHMARK(WV6_DecodeAll10s);

// A plain copy of as many 16-bit samples: ten seconds, then one refill.
void Reference_Copy(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::int16_t> in(count, 1);
    std::vector<std::int16_t> out(count);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), count * sizeof(std::int16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Reference_Copy)->Arg(tenSeconds)->Arg(refill);

// One stream refill: half the 128 KB buffer, from the bytes in memory, looping.
void WV6_StreamRefill(benchmark::State& state)
{
    WV6 decoder;
    decoder.parseHeader(sound().data(), sound().size());
    decoder.loop = true;
    decoder.reset();
    std::vector<std::int16_t> out(refill);
    for (auto _ : state) {
        decoder.decodeFromMemory(out.data(), refill);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * refill);
}
BENCHMARK(WV6_StreamRefill);

} // namespace

BENCHMARK_MAIN();
