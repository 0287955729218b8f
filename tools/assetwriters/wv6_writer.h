#pragma once
// The WV6 sound writer: the ADPCM encoder for the decoder's own rule, whole WV6
// files, and the WAV reading of the packer.
#include "tools/assetwriters/asset_writers.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Assets {

// What goes into a WV6 file besides the samples.
struct Wv6Options {
    int sampleRate = 22050;
    bool compressed = true;         // ADPCM; raw 16-bit PCM otherwise
    std::string name;               // the first text field (at most 39 characters kept)
    std::int32_t headerWord = 0x20365657;   // "WV6 "
    std::optional<Bytes> extraBlock1;
    std::optional<Bytes> extraBlock2;
};

// ADPCM data for the samples under the WV6 decoding rule, two samples a byte with
// the high nibble first. Each nibble is the one whose decoded sample comes nearest
// (the lowest nibble on a tie), the decoder's state carried along as it decodes.
// An odd count is padded with a copy of the last sample.
Bytes encodeWv6Adpcm(std::span<const std::int16_t> samples);

// A whole WV6 file: the 140-byte header, the data (ADPCM or raw), the extra blocks.
// Mono, 16 bits, an even sample count (padded as above).
Bytes writeWv6(std::span<const std::int16_t> samples, const Wv6Options& options);

// The samples of a PCM WAV file (8 or 16 bits, any number of channels, which are
// averaged to mono).
struct WavSound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;
};
// False with error saying what is wrong when the bytes are no such file.
bool readWav(std::span<const std::uint8_t> bytes, WavSound& sound, std::string& error);

} // namespace Assets
