// Hit masks of a full 640 × 480 picture: building the rendered mask and one
// hit test on it, beside a memcpy of the same picture.
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/graphics/display.h"
#include "engine/graphics/hit_mask.h"
#include "engine/graphics/image.h"
#include "engine/resources/ras.h"
#include "engine/resources/resource.h"
#include "tools/assetwriters/asset_writers.h"

#include <platform/headless/backend.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr std::uint32_t key = 0xFFFF00FFu;

// Stripes 16 pixels wide inside a disc over the colour key: about 30 runs a row.
std::vector<std::uint32_t> picture()
{
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2;
            const int dy = y - height / 2;
            const bool inside = dx * dx + dy * dy < 230 * 230 && (x / 16) % 2 == 0;
            pixels.push_back(inside ? 0xFF336699u : key);
        }
    }
    return pixels;
}

// A stage on the headless display with the picture "big" in the root archive,
// its coding flagged for alpha so that its mask is rendered.
class Setting {
public:
    Setting()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zib-hitmask-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "data");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        backend_.display.modeList = {{width, height, 32}};
        backend_.display.keepFrames = false;
        Ombrel::startDisplay();
        Ombrel::forgetPathCache();
        Ombrel::rasManager().start();
        Assets::PixelmapOptions options;
        options.coding = Assets::Coding::raw;
        options.alphaFlag = true;
        const Assets::Bytes record =
            Assets::pixelmapRecord("big", Assets::Plane::colours(width, height, picture()), options);
        Ombrel::Resource* resource = Ombrel::createResource("sp5", "big");
        resource->parse(record.data());
        Ombrel::rootRas->addResource(resource);
    }
    ~Setting()
    {
        Ombrel::stopDisplay();
        Ombrel::rasManager().stop();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    plat::headless::Backend backend_;
    Ombrel::Stage stage_{"Bench", "Main", "", width, height};
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

void BM_ReferenceCopyPicture(benchmark::State& state)
{
    const std::vector<std::uint32_t> source = picture();
    std::vector<std::uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceCopyPicture)->Unit(benchmark::kMicrosecond);

void BM_BuildRenderedMask(benchmark::State& state)
{
    Setting setting;
    Ombrel::Image image("big");
    image.load();
    for (auto _ : state) {
        image.setHitMode(1, false);
        benchmark::DoNotOptimize(image.hitMask);
    }
    state.counters["runs"] = static_cast<double>(image.hitMask->runs.size());
}
BENCHMARK(BM_BuildRenderedMask)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state)
{
    Setting setting;
    Ombrel::Image image("big");
    image.load();
    image.x = 0;
    image.y = 0;
    image.setHitMode(1, false);
    // Near the right end of the middle row: the longest walk.
    int px = 220;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.hitTest(px, 0));
        benchmark::DoNotOptimize(px);
    }
}
BENCHMARK(BM_HitTest);

} // namespace

BENCHMARK_MAIN();
