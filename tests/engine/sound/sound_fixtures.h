#pragma once
#include "engine/sound/wv6.h"
#include "tools/assetwriters/wv6_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Samples = std::vector<std::int16_t>;

// A sound with some movement in it, so that decoding errors show.
inline Samples tone(int count, int seed = 0)
{
    Samples samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(9000 * std::sin(i * 0.05 + seed) + 4000 * std::sin(i * 0.31 + 2 * seed));
    }
    return samples;
}

// The whole decode of a WV6 file.
inline Samples decodeAllOf(const Assets::Bytes& file)
{
    WV6 decoder;
    EXPECT_TRUE(decoder.parseHeader(file.data(), file.size())) << decoder.problem();
    Samples out(static_cast<std::size_t>(decoder.decodedSize / 2));
    decoder.decodeAll(out.data());
    return out;
}

// A mono WV6 file of the samples, ADPCM unless raw.
inline Assets::Bytes wv6Of(const Samples& samples, int sampleRate = 44100, bool raw = false)
{
    Assets::Wv6Options options;
    options.sampleRate = sampleRate;
    options.compressed = !raw;
    return Assets::writeWv6(samples, options);
}
