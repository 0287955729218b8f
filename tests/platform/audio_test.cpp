/*
 * Tests the software mixer by itself and then the headless audio device, which runs on a virtual
 * clock. Samples go in through lock and unlock, play starts a buffer, and mix pulls the output, so
 * the results do not hang on real time. In the device tests advancing the backend does the
 * pulling, and the captured output is compared with the samples. Positions are in bytes, two per
 * frame for 16-bit mono.
 */
#include "platform/common/audio_mixer.h"

#include <platform/headless/audio.h>
#include <platform/headless/backend.h>
#include <platform/services.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

namespace plat {
namespace {

// With a step other than 0 neighbouring samples differ, so a lost or repeated frame shows; the
// default start of 1 keeps the first sample apart from silence. The last value must fit in 16
// bits: the longest ramp here runs from -20000 to 24099.
std::vector<std::int16_t> ramp(std::size_t count, int start = 1, int step = 1)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(start + step * static_cast<int>(i));
    }
    return samples;
}

// Creates a buffer just as large as the data and fills it. A lock of the whole buffer from offset
// 0 does not wrap, so region.first takes all the bytes. Returns null when the buffer is refused or
// cannot be locked.
std::unique_ptr<AudioBuffer> bufferWith(AudioMixer& mixer, const AudioFormat& format, const void* bytes,
                                        std::uint32_t size)
{
    std::unique_ptr<AudioBuffer> buffer = mixer.createBuffer(format, size);
    AudioRegion region;
    if (buffer == nullptr || !buffer->lock(0, size, region)) {
        return nullptr;
    }
    std::memcpy(region.first, bytes, size);
    buffer->unlock();
    return buffer;
}

std::unique_ptr<AudioBuffer> monoBuffer(AudioMixer& mixer, const std::vector<std::int16_t>& samples, int rate = 44100)
{
    return bufferWith(mixer, AudioFormat{1, 16, rate}, samples.data(),
                      static_cast<std::uint32_t>(samples.size() * 2));
}

std::vector<std::int16_t> mixed(AudioMixer& mixer, std::size_t frames)
{
    // The filler keeps frames that the mixer leaves unwritten from passing for silence.
    std::vector<std::int16_t> out(frames, 12345);
    mixer.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, ConvertsEachFormatToTheDeviceOutput)
{
    struct Case {
        const char* name;
        AudioFormat format;
        std::vector<unsigned char> bytes;
        std::vector<std::int16_t> expected;     // then silence
    };
    const auto le = [](std::initializer_list<int> samples) {
        std::vector<unsigned char> bytes;
        for (const int s : samples) {
            bytes.push_back(static_cast<unsigned char>(s & 0xFF));
            bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
        }
        return bytes;
    };
    // At half rate each sample gives two output frames, the second halfway to the next sample; the
    // last has no successor and is repeated. Stereo gives (1000 + 3000) / 2 = 2000. Unsigned 8-bit
    // samples are centred on 0x80 and scaled by 256, so 0xFF becomes 127 * 256.
    const Case cases[] = {
        {"device format plays sample for sample", {1, 16, 44100}, le({100, -200, 300, -400}), {100, -200, 300, -400}},
        {"half rate interpolates between samples", {1, 16, 22050}, le({0, 1000, -1000}), {0, 500, 1000, 0, -1000, -1000}},
        {"stereo is averaged to mono", {2, 16, 44100}, le({1000, 3000, -500, 500}), {2000, 0}},
        {"8-bit samples are unsigned", {1, 8, 44100}, {0x80, 0xFF, 0x00, 0x81}, {0, 127 * 256, -128 * 256, 256}},
        {"double rate skips every other sample", {1, 16, 88200}, le({7, 8, 9, 10, 11, 12}), {7, 9, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mixer = AudioMixer::make();
        auto buffer = bufferWith(*mixer, c.format, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        ASSERT_NE(buffer, nullptr);
        buffer->play(false);
        std::vector<std::int16_t> expected = c.expected;
        // Three frames past the end show that silence follows and let the buffer stop, which takes
        // its position back to 0.
        expected.resize(expected.size() + 3, 0);
        EXPECT_EQ(mixed(*mixer, expected.size()), expected);
        EXPECT_FALSE(buffer->playing());
        EXPECT_EQ(buffer->position(), 0u);
    }
}

// Both buffers sound at once and the sum is held to the 16-bit range: 30000 + 30000 = 60000
// becomes 32767 instead of wrapping round to -5536.
TEST(AudioMixer, SumsAndClips)
{
    struct Case {
        const char* name;
        std::int16_t a;
        std::int16_t b;
        std::int16_t sum;
    };
    const Case cases[] = {
        {"plain sum", 1000, -300, 700},
        {"clipped high", 30000, 30000, 32767},
        {"clipped low", -30000, -30000, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mixer = AudioMixer::make();
        auto first = monoBuffer(*mixer, {c.a, c.a});
        auto second = monoBuffer(*mixer, {c.b, c.b});
        first->play(false);
        second->play(false);
        EXPECT_EQ(mixed(*mixer, 2), (std::vector<std::int16_t>{c.sum, c.sum}));
    }
}

TEST(AudioMixer, LoopsSeamlesslyAndStopsAtTheEndWhenToldInPlace)
{
    const auto mixer = AudioMixer::make();
    const std::vector<std::int16_t> samples = ramp(700);
    auto buffer = monoBuffer(*mixer, samples);
    buffer->play(true);
    // 1750 frames are two and a half rounds of 700, which leaves the cursor at frame 350, byte
    // 700.
    const std::vector<std::int16_t> out = mixed(*mixer, 1750);
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], samples[i % samples.size()]) << "frame " << i;
    }
    EXPECT_TRUE(buffer->playing());
    EXPECT_EQ(buffer->position(), 350u * 2);

    // Playing once from here: the rest of the buffer, then silence.
    buffer->play(false);
    // A second play on a sounding buffer ends the looping but keeps the cursor. The remaining 350
    // frames fill tail[0] to tail[349].
    EXPECT_EQ(buffer->position(), 350u * 2);
    const std::vector<std::int16_t> tail = mixed(*mixer, 400);
    EXPECT_EQ(tail[0], samples[350]);
    EXPECT_EQ(tail[349], samples[699]);
    EXPECT_EQ(tail[350], 0);
    EXPECT_FALSE(buffer->playing());
}

// Follows the cursor through a stop: byte 40 is frame 20, two frames bring it to 44, and stop
// holds it there while the mixer gives silence, so the next play goes on at frame 22. A place past
// the end becomes the last of the 100 frames, byte 99 * 2 = 198.
TEST(AudioMixer, CursorStopAndPosition)
{
    const auto mixer = AudioMixer::make();
    const std::vector<std::int16_t> samples = ramp(100);
    auto buffer = monoBuffer(*mixer, samples);
    buffer->setPosition(41);    // rounded down to the frame at byte 40
    EXPECT_EQ(buffer->position(), 40u);
    buffer->play(false);
    EXPECT_EQ(mixed(*mixer, 2), (std::vector<std::int16_t>{samples[20], samples[21]}));
    buffer->stop();
    EXPECT_EQ(mixed(*mixer, 2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(buffer->position(), 44u);
    buffer->play(false);
    EXPECT_EQ(mixed(*mixer, 1), (std::vector<std::int16_t>{samples[22]}));
    buffer->setPosition(100000);    // past the end: the last frame
    EXPECT_EQ(buffer->position(), 198u);
}

TEST(AudioMixer, LockHandsOutWrappingRegionsOneAtATime)
{
    const auto mixer = AudioMixer::make();
    auto buffer = mixer->createBuffer(deviceFormat, 16);
    ASSERT_NE(buffer, nullptr);
    AudioRegion region;
    ASSERT_TRUE(buffer->lock(12, 8, region));
    EXPECT_EQ(region.firstSize, 4u);
    EXPECT_EQ(region.secondSize, 4u);
    // 4 bytes fit before the end at 16 and the other 4 wrap to the buffer's beginning, which lies
    // 12 bytes before the first part.
    EXPECT_EQ(region.second + 12, region.first);
    AudioRegion other;
    EXPECT_FALSE(buffer->lock(0, 4, other)) << "a second lock while one is held";
    buffer->unlock();

    struct Case {
        const char* name;
        std::uint32_t offset;
        std::uint32_t size;
    };
    const Case refused[] = {{"offset at the end", 16, 1}, {"larger than the buffer", 0, 17}, {"empty", 0, 0}};
    // The lock was given back above, so these are refused for their own arguments. region still
    // holds the pointers of the earlier lock, and a refused lock has to clear them.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(buffer->lock(c.offset, c.size, region));
        EXPECT_EQ(region.first, nullptr);
    }
    ASSERT_TRUE(buffer->lock(0, 16, region));
    EXPECT_EQ(region.secondSize, 0u);
    buffer->unlock();
}

// A frame of 8 channels with 16 bits takes 16 bytes, so 8 bytes cannot hold one. The count at the
// end checks that a refused buffer does not stay registered with the mixer.
TEST(AudioMixer, RefusesFormatsAndSizesItCannotPlay)
{
    struct Case {
        const char* name;
        AudioFormat format;
        std::uint32_t bytes;
    };
    const Case cases[] = {
        {"no channels", {0, 16, 44100}, 64},
        {"12-bit samples", {1, 12, 44100}, 64},
        {"rate 0", {1, 16, 0}, 64},
        {"rate too high", {1, 16, 400000}, 64},
        {"smaller than the minimum", {1, 16, 44100}, 2},
        {"smaller than one frame", {8, 16, 44100}, 8},
        {"larger than the maximum", {1, 16, 44100}, maxBufferBytes + 1},
    };
    const auto mixer = AudioMixer::make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mixer->createBuffer(c.format, c.bytes), nullptr);
    }
    EXPECT_EQ(mixer->bufferCount(), 0u);
}

// The test's own pointer to the mixer ends with the inner block; the buffer must still accept play
// and be freed afterwards.
TEST(AudioMixer, BuffersOutliveTheirOwner)
{
    std::unique_ptr<AudioBuffer> buffer;
    {
        const auto mixer = AudioMixer::make();
        buffer = mixer->createBuffer(deviceFormat, 64);
    }
    ASSERT_NE(buffer, nullptr);
    buffer->play(true);
    EXPECT_TRUE(buffer->playing());
    buffer.reset();
}

// audio refers to a member of backend, so backend has to be declared first. Capture is switched on
// before a test can open the device.
class HeadlessAudioTest : public testing::Test {
protected:
    HeadlessAudioTest() { audio.capture = true; }
    headless::Backend backend;
    headless::HeadlessAudio& audio = backend.audio;
};

TEST_F(HeadlessAudioTest, IsTheInstalledServiceAndOpensInTheDeviceFormat)
{
    EXPECT_EQ(&plat::audio(), &audio);
    EXPECT_EQ(audio.createBuffer(deviceFormat, 64), nullptr) << "no buffers before the open";
    EXPECT_EQ(audio.open(), AudioOpen::Ok);
    EXPECT_TRUE(audio.isOpen());
    EXPECT_NE(audio.createBuffer(AudioFormat{1, 16, 22050}, 64), nullptr);
    audio.refuseBuffers = true;
    EXPECT_EQ(audio.createBuffer(deviceFormat, 64), nullptr);
}

TEST_F(HeadlessAudioTest, WithoutADeviceNothingOpens)
{
    audio.openResult = AudioOpen::NoDevice;
    EXPECT_EQ(audio.open(), AudioOpen::NoDevice);
    EXPECT_FALSE(audio.isOpen());
    EXPECT_EQ(audio.createBuffer(deviceFormat, 64), nullptr);
}

// At 44100 frames a second 50 ms are 2205 frames of silence, 100 ms move the cursor 4410 frames,
// and the last 900 ms play the other 39690, which ends the buffer exactly. The 5000 ms of pause
// add nothing to the capture, so 1050 ms give 46305 frames.
TEST_F(HeadlessAudioTest, CursorsFollowTheVirtualClockAndHoldWhilePaused)
{
    audio.open();
    const std::vector<std::int16_t> samples = ramp(44100, -20000, 1);
    auto buffer = audio.createBuffer(deviceFormat, 44100 * 2);
    AudioRegion region;
    ASSERT_TRUE(buffer->lock(0, buffer->size(), region));
    std::memcpy(region.first, samples.data(), region.firstSize);
    buffer->unlock();

    backend.advance(50);            // silence before the play
    buffer->play(false);
    backend.advance(100);
    EXPECT_EQ(buffer->position(), 4410u * 2);
    audio.setPaused(true);
    backend.advance(5000);
    EXPECT_EQ(buffer->position(), 4410u * 2);
    audio.setPaused(false);
    backend.advance(900);
    EXPECT_FALSE(buffer->playing());

    const std::vector<std::int16_t>& out = audio.captured();
    ASSERT_EQ(out.size(), 44100u * 1050 / 1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 2205, [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin() + 2205));
}

TEST_F(HeadlessAudioTest, WritesTheCaptureAsAWavFileWhenTheDeviceCloses)
{
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "headless_audio_capture.wav";
    std::filesystem::remove(file);
    audio.outputFile = file.string();
    audio.open();
    auto buffer = audio.createBuffer(deviceFormat, 8);
    AudioRegion region;
    ASSERT_TRUE(buffer->lock(0, 8, region));
    const std::int16_t samples[4] = {1, -2, 3, -4};
    std::memcpy(region.first, samples, 8);
    buffer->unlock();
    buffer->play(true);
    // 44.1 frames are cut to 44, so the buffer of 4 frames goes round 11 times.
    backend.advance(1);     // 44 frames
    audio.close();

    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A WAV header of 44 bytes is followed by 44 frames of 2 bytes, 132 in all. The size is
    // asserted first because the checks below read at fixed places.
    ASSERT_EQ(bytes.size(), 44u + 44 * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(bytes[22], 1);                                    // mono
    EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 44100);
    EXPECT_EQ(bytes[34], 16);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    std::int16_t first[4];
    std::memcpy(first, bytes.data() + 44, 8);
    EXPECT_EQ(std::vector<std::int16_t>(first, first + 4), (std::vector<std::int16_t>{1, -2, 3, -4}));
    std::filesystem::remove(file);
}

} // namespace
} // namespace plat
