// The real presentation path: the engine's 640 × 480 frame copied to the SDL
// display's primary, uploaded, scaled to the window and presented, beside
// memcpy of the same frame. Needs an X display (bench/run_all starts virtual
// ones of several sizes); exits with 77 without one. The window fills the
// screen; SDL_RENDER_DRIVER picks another of SDL's renderers to compare.
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame.h"

#include <platform/real/backend.h>
#include <platform/services.h>

#include "bench/frame_copy.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr std::size_t pixels = static_cast<std::size_t>(width) * height;
constexpr std::int64_t frameBytes = static_cast<std::int64_t>(pixels) * 4;

char programName[] = "present_bench";
char* benchArgv[] = {programName, nullptr};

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

// The real backend with the stage window open and the display started.
struct RealDisplay {
    RealDisplay()
    {
        backend = std::make_unique<plat::real::Backend>(1, benchArgv);
        if (!plat::window().create("present_bench", width, height)) {
            return;
        }
        plat::window().show(nullptr);
        // The window reaches its full-screen size a little after it is shown.
        for (int i = 0; i < 30; ++i) {
            plat::Event event;
            while (plat::events().poll(event)) {
            }
            plat::clock().sleep(10);
        }
        Ombrel::startDisplay();
        if (Ombrel::primarySurface == nullptr) {
            return;
        }
        Ombrel::acquireTarget();
        const std::vector<std::uint32_t> source = frame();
        std::memcpy(Ombrel::mainTarget.pixels, source.data(), pixels * 4);
        Ombrel::releaseTarget();
        ready = true;
    }
    ~RealDisplay()
    {
        Ombrel::stopDisplay();
        plat::window().destroy();
    }
    RealDisplay(const RealDisplay&) = delete;
    RealDisplay& operator=(const RealDisplay&) = delete;

    Ombrel::Stage stage{"present_bench", "Main", "", width, height};
    std::unique_ptr<plat::real::Backend> backend;
    bool ready = false;
};

// One present as the frame's last step does it, without the wait for the
// vertical blank (which paces the game to the display's rate).
void present()
{
    Ombrel::primarySurface->copyFrom(*Ombrel::backBuffer, 0, 0);
    Ombrel::directDraw->present();
}

void BM_Memcpy(benchmark::State& state) { copyFrameReference(state, frame()); }
BENCHMARK(BM_Memcpy);

// A frame that changed (one pixel): copy, upload, scale and present.
void BM_PresentChanged(benchmark::State& state)
{
    std::uint32_t n = 0;
    for (auto _ : state) {
        Ombrel::acquireTarget();
        Ombrel::mainTarget.pixels[(n++ * 7919u) % pixels] ^= 0x00FFFFFFu;
        Ombrel::releaseTarget();
        present();
    }
    state.SetBytesProcessed(state.iterations() * frameBytes);
}
BENCHMARK(BM_PresentChanged)->MeasureProcessCPUTime()->UseRealTime();

// The same frame again: the comparison alone.
void BM_PresentUnchanged(benchmark::State& state)
{
    present();
    for (auto _ : state) {
        present();
    }
    state.SetBytesProcessed(state.iterations() * frameBytes);
}
BENCHMARK(BM_PresentUnchanged)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Listing needs no window (looked for before Initialize takes the flags out).
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strncmp(argv[i], "--benchmark_list_tests", 22) == 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::unique_ptr<RealDisplay> opened;
    if (!listing) {
        const char* x = std::getenv("DISPLAY");
        if (x == nullptr || *x == 0) {
            std::fprintf(stderr, "present_bench: no X display (run it under xvfb-run -a)\n");
            return 77;
        }
        opened = std::make_unique<RealDisplay>();
        if (!opened->ready) {
            std::fprintf(stderr, "present_bench: the window or the display did not open\n");
            return 77;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
