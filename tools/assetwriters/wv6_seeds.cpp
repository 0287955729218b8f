// Writes the seed corpus of the WV6 fuzz target: small sounds made by the WV6
// writer, a few of them damaged on purpose.
//   zib_wv6_seeds FOLDER
#include "tools/assetwriters/wv6_writer.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Assets::Bytes;
using Samples = std::vector<std::int16_t>;

// A sound with some movement in it.
Samples tone(int count)
{
    Samples samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(9000 * std::sin(i * 0.05) + 4000 * std::sin(i * 0.31));
    }
    return samples;
}

Bytes sound(const Samples& samples, bool compressed = true)
{
    Assets::Wv6Options options;
    options.name = "seed";
    options.compressed = compressed;
    return Assets::writeWv6(samples, options);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zib_wv6_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    Assets::Wv6Options withBlocks;
    withBlocks.name = "seed";
    withBlocks.extraBlock1 = Bytes{1, 2, 3, 4};
    withBlocks.extraBlock2 = Bytes{9};
    // An odd count: the writer pads it, the header tells the odd size.
    Bytes oddCount = sound(tone(51));
    Assets::setInt(oddCount, 100, 102);
    Bytes stereo = sound(tone(20));
    Assets::setInt(stereo, 88, 2);
    Bytes offsetFar = sound(tone(20));
    Assets::setInt(offsetFar, 108, 1000);
    // The data size 4 bytes further on: the file reader follows the offset, the
    // memory reader reads an empty sound at 136.
    Bytes offsetMoved = sound(tone(20));
    Assets::setInt(offsetMoved, 108, 140);
    offsetMoved.insert(offsetMoved.begin() + 136, 4, 0);
    Bytes truncated = sound(tone(100));
    truncated.resize(100);

    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"adpcm_100.wv6", sound(tone(100))},
        {"odd_count.wv6", oddCount},
        {"loud.wv6", sound(Samples(200, 32767))},
        {"raw_40.wv6", sound(tone(40), false)},
        {"extra_blocks.wv6", Assets::writeWv6(tone(30), withBlocks)},
        {"stereo.wv6", stereo},
        {"offset_far.wv6", offsetFar},
        {"offset_moved.wv6", offsetMoved},
        {"truncated.wv6", truncated},
    };
    for (const auto& seed : seeds) {
        Assets::writeFile((folder / seed.name).string(), seed.bytes);
    }
    std::cout << "zib_wv6_seeds: " << std::size(seeds) << " seeds in " << folder.string() << "\n";
    return 0;
}
