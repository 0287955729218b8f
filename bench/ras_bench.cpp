// Loading a 20 MB archive from a warm file cache through the engine (read,
// records made and checked, resources added to the archive), beside a plain
// read of the same file into one buffer, measured in the same run: compare the
// bytes per second of RasLoadArchive with ReferencePlainRead below it.
#include "engine/files/file.h"
#include "engine/resources/ras.h"
#include "tools/assetwriters/asset_writers.h"

#include <platform/headless/backend.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The working folder while the benchmarks run, with data/big.wad: sixteen
// 640 × 480 backgrounds of 32 bits and a few hundred small run-length sprites,
// about 20 MB.
class Installation {
public:
    Installation()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zib-ras-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "data");
        Assets::WadWriter wad;
        Assets::PixelmapOptions raw;
        raw.coding = Assets::Coding::raw;
        for (int i = 0; i < 16; ++i) {
            std::vector<std::uint32_t> pixels(640 * 480, 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203));
            wad.add(Assets::pixelmapRecord("bg" + std::to_string(i), Assets::Plane::colours(640, 480, pixels), raw));
        }
        std::vector<std::uint32_t> sprite(64 * 64);
        for (std::size_t i = 0; i < sprite.size(); ++i) {
            sprite[i] = (i / 7) % 3 == 0 ? 0 : static_cast<std::uint32_t>(1 + i % 200);
        }
        for (int i = 0; i < 300; ++i) {
            Assets::PixelmapOptions options;
            options.palette = "pal";
            wad.add(Assets::pixelmapRecord("ga" + std::to_string(i), Assets::Plane::indexed(64, 64, sprite, 0), options));
        }
        wad.add(Assets::paletteRecord("pal", std::vector<std::uint32_t>(256, 0x123456)));
        path_ = (folder_ / "data" / "big.wad").string();
        wad.write(path_);
        size_ = static_cast<std::int64_t>(std::filesystem::file_size(path_));
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    ~Installation()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
    std::string path_;
    std::int64_t size_ = 0;
};

Installation& installation()
{
    static Installation one;
    return one;
}

void RasLoadArchive(benchmark::State& state)
{
    plat::headless::Backend backend;
    const Installation& data = installation();
    Ombrel::forgetPathCache();
    for (auto _ : state) {
        Ombrel::Ras* ras = Ombrel::Ras::open("big", nullptr, &Ombrel::dataDevice);
        ras->waitLoaded();
        benchmark::DoNotOptimize(ras->memoryUsed());
        ras->release();
        backend.debugOutput.clear();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(RasLoadArchive)->Unit(benchmark::kMillisecond);

void ReferencePlainRead(benchmark::State& state)
{
    const Installation& data = installation();
    std::vector<char> buffer(static_cast<std::size_t>(data.size()));
    for (auto _ : state) {
        std::FILE* file = std::fopen(data.path().c_str(), "rb");
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(ReferencePlainRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
