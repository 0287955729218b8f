// Presenting a 640 × 480 frame, and the conversions of a 32-bit frame to 5-6-5
// and to 24 bits, each beside memcpy of the same frame.
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/pixel_format.h"

#include <platform/headless/backend.h>

#include "bench/frame_copy.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Each benchmark starts from the same generated frame of 32-bit pixels and prepares its buffers
// before the timed loop. The copy and the two conversions run on plain vectors, while presentAt
// starts a display, fills its target once and then repeats presentFrame. Every result is credited
// with the bytes of the 32-bit source, whatever the output depth, so the rates compare directly.
constexpr int width = 640;
constexpr int height = 480;
constexpr std::size_t pixels = static_cast<std::size_t>(width) * height;
// 307,200 pixels of 4 bytes give 1,228,800 bytes, although the 5-6-5 target holds only 614,400 and
// the 24-bit one 921,600.
constexpr std::int64_t frameBytes = static_cast<std::int64_t>(pixels) * 4;

// The seed is fixed and the unsigned arithmetic wraps modulo 2^32, so every call returns
// identical, varied pixels.
std::vector<std::uint32_t> frame()
{
    std::vector<std::uint32_t> f(pixels);
    std::uint32_t v = 0x12345678u;
    for (std::uint32_t& p : f) {
        v = v * 1664525u + 1013904223u;
        p = v;
    }
    return f;
}

void BM_Memcpy(benchmark::State& state) { copyFrameReference(state, frame()); }
BENCHMARK(BM_Memcpy);

void BM_Convert565(benchmark::State& state)
{
    const std::vector<std::uint32_t> source = frame();
    std::vector<std::uint16_t> target(pixels);
    for (auto _ : state) {
        Ombrel::convertTo565(source.data(), target.data(), pixels);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * frameBytes);
}
BENCHMARK(BM_Convert565);

void BM_Convert24(benchmark::State& state)
{
    const std::vector<std::uint32_t> source = frame();
    std::vector<std::uint8_t> target(pixels * 3);
    for (auto _ : state) {
        Ombrel::convertTo24(source.data(), target.data(), pixels);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * frameBytes);
}
BENCHMARK(BM_Convert24);

// The whole present on the headless display at a depth: the locks or the copy,
// the conversion, and no copy of the frame kept.
void presentAt(benchmark::State& state, int depth)
{
    plat::headless::Backend backend;
    // The single listed mode carries the depth under test, the only thing that differs between the
    // three present benchmarks.
    backend.display.modeList = {{width, height, depth}};
    backend.display.keepFrames = false;
    Ombrel::Stage stage("Bench", "Main", "", width, height);
    Ombrel::startDisplay();
    Ombrel::acquireTarget();
    const std::vector<std::uint32_t> source = frame();
    // The target is filled between acquireTarget and releaseTarget, as one contiguous block of
    // 32-bit pixels whatever the depth.
    std::memcpy(Ombrel::mainTarget.pixels, source.data(), pixels * 4);
    Ombrel::releaseTarget();
    for (auto _ : state) {
        Ombrel::presentFrame();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * frameBytes);
    Ombrel::stopDisplay();
}

void BM_Present32(benchmark::State& state) { presentAt(state, 32); }
BENCHMARK(BM_Present32);

void BM_Present16(benchmark::State& state) { presentAt(state, 16); }
BENCHMARK(BM_Present16);

void BM_Present24(benchmark::State& state) { presentAt(state, 24); }
BENCHMARK(BM_Present24);

} // namespace

BENCHMARK_MAIN();
