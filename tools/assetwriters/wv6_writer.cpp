/*
 * Turns mono 16-bit samples into WV6 bytes, and WAV bytes into such samples. The writer pads to an
 * even count, encodes or copies the samples, fills a zeroed header at fixed offsets and appends
 * the data and optional blocks. The encoder has no decoding rule of its own: it tries each nibble
 * through WV6::decodeNibble, so it follows the decoder's state. The WAV reader walks the chunks
 * first, then checks the format, and touches its output only after the checks pass.
 */
#include "tools/assetwriters/wv6_writer.h"

#include "engine/sound/wv6.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Assets {
namespace {

std::vector<std::int16_t> evenCount(std::span<const std::int16_t> samples)
{
    std::vector<std::int16_t> even(samples.begin(), samples.end());
    // An empty input counts as even, so back() is not reached on an empty vector.
    if (even.size() % 2 != 0) {
        even.push_back(even.back());
    }
    return even;
}

// The nibble whose decoded sample lies nearest to target; the state moves on as
// the decoder's would.
unsigned nearestNibble(int target, int& predictor, int& stepIndex)
{
    unsigned best = 0;
    int bestDistance = 0x7FFFFFFF;
    int bestPredictor = predictor;
    int bestIndex = stepIndex;
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
        // Each trial decodes on copies of the state; only the winner's copies are kept.
        int p = predictor;
        int index = stepIndex;
        const int distance = std::abs(WV6::decodeNibble(nibble, p, index) - target);
        if (distance < bestDistance) {
            best = nibble;
            bestDistance = distance;
            bestPredictor = p;
            bestIndex = index;
        }
    }
    predictor = bestPredictor;
    stepIndex = bestIndex;
    return best;
}

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p)
{
    // Cast before shifting: a top byte of 0x80 or more would otherwise run into the sign bit of an
    // int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

Bytes encodeWv6Adpcm(std::span<const std::int16_t> samples)
{
    const std::vector<std::int16_t> even = evenCount(samples);
    Bytes bytes(even.size() / 2);
    int predictor = 0;
    int stepIndex = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The state runs on from the high nibble to the low one, so the high one must be chosen
        // first. 51 samples are padded to 52 and give 26 bytes.
        const unsigned high = nearestNibble(even[2 * i], predictor, stepIndex);
        const unsigned low = nearestNibble(even[2 * i + 1], predictor, stepIndex);
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return bytes;
}

Bytes writeWv6(std::span<const std::int16_t> samples, const Wv6Options& options)
{
    // Padded before encoding because the raw data and the decoded size use this count too: 51
    // samples give 104 at offset 100.
    const std::vector<std::int16_t> even = evenCount(samples);
    Bytes stored;
    if (options.compressed) {
        stored = encodeWv6Adpcm(even);
    } else {
        for (const std::int16_t s : even) {
            stored.push_back(static_cast<std::uint8_t>(s));
            stored.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
        }
    }

    // The header; the second text field, the integer at 84 and the four at 120 stay 0.
    Bytes file(WV6::headerSize, 0);
    setInt(file, 0, options.headerWord);
    // Stops one byte short of the field, so a long name still ends in a zero from the fill.
    std::memcpy(file.data() + 4, options.name.data(), std::min<std::size_t>(options.name.size(), WV6::textSize - 1));
    setInt(file, 88, 1);                                            // channels
    setInt(file, 92, 16);                                           // bits per sample
    setInt(file, 96, options.sampleRate);
    setInt(file, 100, static_cast<std::int32_t>(even.size() * 2)); // decoded size
    setInt(file, 104, options.compressed ? 1 : 0);
    setInt(file, 108, 136);                                         // offset of the data size
    setInt(file, 112, options.extraBlock1 ? 1 : 0);
    setInt(file, 116, options.extraBlock2 ? 1 : 0);
    setInt(file, 136, static_cast<std::int32_t>(stored.size()));
    file.insert(file.end(), stored.begin(), stored.end());
    // A block that is present but empty still writes its size of 0, matching its header flag of 1;
    // an absent one adds nothing.
    for (const std::optional<Bytes>* block : {&options.extraBlock1, &options.extraBlock2}) {
        if (block->has_value()) {
            const std::size_t at = file.size();
            file.resize(at + 4);
            setInt(file, at, static_cast<std::int32_t>((*block)->size()));
            file.insert(file.end(), (*block)->begin(), (*block)->end());
        }
    }
    return file;
}

bool readWav(std::span<const std::uint8_t> bytes, WavSound& sound, std::string& error)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int channels = 0;
    int bits = 0;
    int rate = 0;
    const std::uint8_t* pcm = nullptr;
    std::size_t pcmSize = 0;
    std::size_t at = 12;
    // The step at the loop's end is capped by room, so at cannot pass the end and this unsigned
    // subtraction cannot wrap.
    while (bytes.size() - at >= 8) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::size_t size = get32(chunk + 4);
        const std::size_t room = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > room) {
                error = "the format chunk is cut short";
                return false;
            }
            std::uint16_t tag = get16(chunk + 8);
            if (tag == 0xFFFE && size >= 40) {
                tag = get16(chunk + 8 + 24);    // the sub-format of an extensible header
            }
            if (tag != 1) {
                error = "only PCM WAV files can be converted";
                return false;
            }
            channels = get16(chunk + 10);
            rate = static_cast<int>(get32(chunk + 12));
            bits = get16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            pcm = chunk + 8;
            pcmSize = std::min(size, room);     // writers that stream may leave the size open
        }
        // Chunks are padded to even sizes: a size of 5 moves on by 14.
        at += 8 + std::min(size + (size & 1), room);
    }
    // Tested after the walk, so the chunks may come in either order; it also keeps zero out of the
    // divisions below.
    if (channels == 0) {
        error = "the file has no format chunk";
        return false;
    }
    if (pcm == nullptr) {
        error = "the file has no data chunk";
        return false;
    }
    if (bits != 8 && bits != 16) {
        error = "only 8- and 16-bit samples can be converted";
        return false;
    }
    if (rate < 100 || rate > 200000) {
        error = "the sample rate is out of range";
        return false;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
    // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const std::size_t frames = pcmSize / frameBytes;
    sound.sampleRate = rate;
    sound.samples.assign(frames, 0);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* p = pcm + f * frameBytes;
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768 and 255 becomes
            // 32512.
            sum += bits == 16 ? static_cast<std::int16_t>(get16(p + 2 * c)) : (p[c] - 128) * 256;
        }
        sound.samples[f] = static_cast<std::int16_t>(sum / channels);
    }
    return true;
}

} // namespace Assets
