/*
 * Encodes samples to WV6 in memory, decodes them again and measures how far the result strays from
 * the original. The compressed form is lossy, so tones are compared by signal to error ratio,
 * while silence, raw output and header fields must match exactly. WAV input is covered by headers
 * built byte by byte and by a capture from the headless platform. When the packer is built in, its
 * command also runs on a real file in a temporary folder, with its exit status and output checked.
 */
#include "sound_fixtures.h"

#include "tools/assetwriters/wv6_writer.h"
#ifdef ZIB_HAVE_PACKER
#include "tools/packer/wv6_command.h"
#endif

#include <platform/headless/audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>

namespace {

// Signal to error ratio in decibels.
double snr(const Samples& original, const Samples& decoded)
{
    // The loop is bounded by the original alone, so decoded must be at least as long; callers
    // assert the length or cut the padding first.
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        signal += double(original[i]) * original[i];
        const double e = double(original[i]) - decoded[i];
        noise += e * e;
    }
    // A perfect match would divide by zero, so it returns a huge ratio that passes every minimum.
    // An error a tenth the size of the signal gives a power ratio of 100, hence 20 dB.
    return noise == 0 ? 1e9 : 10 * std::log10(signal / noise);
}

Samples sine(int count, double hz, double amplitude, int rate = 22050)
{
    Samples out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The cast truncates and does not clamp, so amplitude has to stay within the 16-bit range.
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    }
    return out;
}

TEST(Wv6Writer, TheEncoderFollowsTheDecoder)
{
    struct Case {
        const char* name;
        Samples samples;
        double minimumSnr;
    };
    // Eight runs of 500 samples alternate between -12000 and 12000. Each edge is a jump of 24000,
    // and the minimum ratio for this case is the lowest in the table.
    Samples steps(4000);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i] = static_cast<std::int16_t>((i / 500) % 2 != 0 ? 12000 : -12000);
    }
    const Case cases[] = {
        {"a quiet low tone", sine(8000, 220, 2000), 35},
        {"a loud tone", sine(8000, 440, 20000), 28},
        {"speech-like tones", tone(8000), 28},
        {"square steps", steps, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Samples decoded = decodeAllOf(wv6Of(c.samples));
        ASSERT_EQ(decoded.size(), c.samples.size());
        EXPECT_GT(snr(c.samples, decoded), c.minimumSnr);
    }
    // Silence has no signal power, so a ratio would say nothing useful; the samples are compared
    // directly.
    EXPECT_EQ(decodeAllOf(wv6Of(Samples(100, 0))), Samples(100, 0)) << "silence stays exact";
}

TEST(Wv6Writer, HeaderAndPadding)
{
    Assets::Wv6Options options;
    options.sampleRate = 11025;
    options.name = std::string(60, 'n');
    const Samples samples = {100, 200, 300};
    const Assets::Bytes file = Assets::writeWv6(samples, options);
    // Three samples are padded to four, which take two bytes at four bits each after 140 bytes of
    // header. The field at 100 counts the same four samples as 16-bit data, 8 bytes.
    ASSERT_EQ(file.size(), 140u + 2);
    EXPECT_EQ(Assets::getInt(file, 88), 1);
    EXPECT_EQ(Assets::getInt(file, 92), 16);
    EXPECT_EQ(Assets::getInt(file, 96), 11025);
    EXPECT_EQ(Assets::getInt(file, 100), 8) << "an odd count gets one more sample";
    EXPECT_EQ(Assets::getInt(file, 104), 1);
    EXPECT_EQ(Assets::getInt(file, 108), 136);
    EXPECT_EQ(Assets::getInt(file, 136), 2);
    EXPECT_EQ(file[4 + 39], 0) << "the name is cut to fit its field";

    // Raw output is lossless, which reveals the padding: the last sample, 300, is repeated.
    options.compressed = false;
    const Assets::Bytes raw = Assets::writeWv6(samples, options);
    EXPECT_EQ(decodeAllOf(raw), (Samples{100, 200, 300, 300}));
}

// Builds a 44-byte header followed by pcm. Nothing is validated, so cases can ask for a rate of 0
// or an unsupported depth.
Assets::Bytes wavOf(int channels, int bits, int rate, const Assets::Bytes& pcm, std::uint16_t tag = 1)
{
    Assets::Bytes file(44 + pcm.size(), 0);
    // Copies exactly four characters, leaving out the terminating zero.
    const auto name = [&](std::size_t at, const char* four) { std::memcpy(file.data() + at, four, 4); };
    name(0, "RIFF");
    Assets::setInt(file, 4, static_cast<std::int32_t>(file.size() - 8));
    name(8, "WAVE");
    name(12, "fmt ");
    Assets::setInt(file, 16, 16);
    // Two 16-bit fields share one write: the tag in the low half, the channel count in the high
    // half. Mono PCM gives 0x00010001.
    Assets::setInt(file, 20, tag | channels << 16);
    Assets::setInt(file, 24, rate);
    Assets::setInt(file, 28, rate * channels * bits / 8);
    Assets::setInt(file, 32, (channels * bits / 8) | bits << 16);
    name(36, "data");
    Assets::setInt(file, 40, static_cast<std::int32_t>(pcm.size()));
    std::copy(pcm.begin(), pcm.end(), file.begin() + 44);
    return file;
}

TEST(Wv6Writer, ReadsPcmWavFiles)
{
    struct Case {
        const char* name;
        Assets::Bytes file;
        bool read;
        int rate;
        Samples samples;
    };
    const Samples headless = {5, -6, 7};
    const std::vector<unsigned char> written = plat::headless::wavFileBytes(headless, 44100, 1);
    Assets::Bytes noData = wavOf(1, 16, 22050, {});
    // Cuts the file right after the fmt chunk, before the data chunk's name and size.
    noData.resize(36);
    // Stereo frames are averaged: (16 + 48) / 2 = 32. 8-bit samples are unsigned around 0x80, so
    // 0xFF becomes 127 * 256.
    const Case cases[] = {
        {"16-bit mono", wavOf(1, 16, 22050, {0x10, 0x00, 0xF0, 0xFF}), true, 22050, {16, -16}},
        {"16-bit stereo is averaged", wavOf(2, 16, 44100, {0x10, 0x00, 0x30, 0x00}), true, 44100, {32}},
        {"8-bit", wavOf(1, 8, 8000, {0x80, 0xFF}), true, 8000, {0, 127 * 256}},
        {"the headless capture", Assets::Bytes(written.begin(), written.end()), true, 44100, headless},
        {"not a WAV file", Assets::Bytes(40, 'x'), false, 0, {}},
        {"24-bit samples", wavOf(1, 24, 22050, {1, 2, 3}), false, 0, {}},
        {"floating point", wavOf(1, 32, 22050, {1, 2, 3, 4}, 3), false, 0, {}},
        {"a rate of 0", wavOf(1, 16, 0, {1, 2}), false, 0, {}},
        {"no data chunk", noData, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets::WavSound sound;
        std::string error;
        EXPECT_EQ(Assets::readWav(c.file, sound, error), c.read) << error;
        // The error text must be set exactly when reading fails.
        EXPECT_EQ(error.empty(), c.read);
        if (c.read) {
            EXPECT_EQ(sound.sampleRate, c.rate);
            EXPECT_EQ(sound.samples, c.samples);
        }
    }
}

#ifdef ZIB_HAVE_PACKER
TEST(Wv6Writer, ThePackerTurnsAWavFileIntoAWv6Sound)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zibpack_wv6";
    std::filesystem::create_directories(folder);
    // An odd count, so the packed sound comes back with 3002 samples and only the first 3001 are
    // compared.
    const Samples samples = sine(3001, 300, 8000);
    const std::vector<unsigned char> wav = plat::headless::wavFileBytes(samples, 22050, 1);
    const std::filesystem::path input = folder / "vo00.wav";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // packer opens it.
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* output;     // null: none expected
    };
    const Case cases[] = {
        {"beside the input", {input.string()}, 0, "vo00.wv6"},
        {"to a named file, raw", {"--raw", "-o", (folder / "raw.wv6").string(), input.string()}, 0, "raw.wv6"},
        {"no input", {}, 2, nullptr},
        {"an unknown option", {"--loud", input.string()}, 2, nullptr},
        {"a missing input", {(folder / "none.wav").string()}, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(Packer::runWv6(c.arguments, out, err), c.status) << err.str();
        if (c.output != nullptr) {
            std::ifstream in(folder / c.output, std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            const Assets::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const Samples decoded = decodeAllOf(file);
            ASSERT_EQ(decoded.size(), 3002u);
            EXPECT_EQ(Assets::getInt(file, 96), 22050);
            EXPECT_GT(snr(samples, Samples(decoded.begin(), decoded.begin() + 3001)), 25);
        }
    }
    std::filesystem::remove_all(folder);
}
#endif

} // namespace
