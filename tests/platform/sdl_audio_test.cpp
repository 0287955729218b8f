/*
 * Plays sound through the real backend and judges it by what SDL's disk driver writes and by the
 * buffer's cursor, so no sound hardware is needed. Environment variables choose the driver and its
 * file, and they must be set before the device is opened. Each test then builds a Backend, reaches
 * the service through audio(), and opens the device before it asks for buffers. Samples go in
 * between lock and unlock.
 */
#include "platform/real/backend.h"

#include "platform/services.h"
#include "scoped_env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plat::real {
namespace {

char programName[] = "zib";
char* testArgv[] = {programName, nullptr};

// Waits, in real time, until the buffer has played out; false after a few seconds.
bool waitUntilPlayed(AudioBuffer& buffer)
{
    for (int i = 0; i < 500 && buffer.playing(); ++i) {
        SDL_Delay(10);
    }
    return !buffer.playing();
}

// Returns null if the buffer can't be created or locked, so callers need the device open first.
// The size is in bytes, two for each sample.
std::unique_ptr<AudioBuffer> bufferOf(const std::vector<std::int16_t>& samples)
{
    auto buffer = audio().createBuffer(deviceFormat, static_cast<std::uint32_t>(samples.size() * 2));
    AudioRegion region;
    if (buffer == nullptr || !buffer->lock(0, buffer->size(), region)) {
        return nullptr;
    }
    // The lock starts at 0 and spans the whole buffer, so the data is expected in the region's
    // first part alone.
    std::memcpy(region.first, samples.data(), region.firstSize);
    buffer->unlock();
    return buffer;
}

// SDL's disk driver writes the device output to a file, at the pace of a real device.
// Each test has a file of its own: they may run at the same time.
class DiskAudio : public testing::Test {
protected:
    // Must stay ahead of file_, which takes its path: members are initialised in the order they
    // are declared.
    std::filesystem::path output = std::filesystem::path(testing::TempDir()) /
                                   (std::string("zib_sdl_disk_audio_") +
                                    testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
    ScopedEnv driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv file_{"SDL_DISKAUDIOFILE", output.c_str()};
};

TEST_F(DiskAudio, PlaysBuffersThroughTheMixerInTheDeviceFormat)
{
    std::filesystem::remove(output);
    std::vector<std::int16_t> samples(4410);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The values climb from 1000 to 1000 + 7 * 4409 = 31863. They fit 16 bits, none is zero
        // and no two are equal, so the run can't be mistaken for silence or match at a shifted
        // place.
        samples[i] = static_cast<std::int16_t>(1000 + 7 * static_cast<int>(i));
    }
    {
        Backend backend(1, testArgv);
        ASSERT_EQ(audio().open(), AudioOpen::Ok);
        auto buffer = bufferOf(samples);
        ASSERT_NE(buffer, nullptr);
        buffer->play(false);
        EXPECT_TRUE(waitUntilPlayed(*buffer));
        // A buffer that has played to its end without looping reports its cursor back at the
        // start.
        EXPECT_EQ(buffer->position(), 0u);
        audio().close();
        EXPECT_FALSE(audio().isOpen());
        buffer->play(true);     // a buffer outlives the device quietly
    }

    std::ifstream in(output, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    const auto found = std::search(written.begin(), written.end(), samples.begin(), samples.end());
    ASSERT_NE(found, written.end()) << "the buffer's samples in the device output";
    // Silence on both sides of the run shows that the buffer was played once, and that the looping
    // play after the close added nothing.
    EXPECT_TRUE(std::all_of(written.begin(), found, [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::all_of(found + static_cast<std::ptrdiff_t>(samples.size()), written.end(),
                            [](std::int16_t s) { return s == 0; }));
    std::filesystem::remove(output);
}

TEST_F(DiskAudio, PausedOutputHoldsTheCursor)
{
    Backend backend(1, testArgv);
    // Pausing comes before opening, so the state has to be kept and applied to a device that
    // doesn't exist yet.
    audio().setPaused(true);
    ASSERT_EQ(audio().open(), AudioOpen::Ok);
    auto buffer = bufferOf(std::vector<std::int16_t>(44100, 100));
    // Looping keeps the buffer playing however long the test waits, so a cursor at 0 during the
    // pause means it was held, not that the sound had ended.
    buffer->play(true);
    SDL_Delay(100);
    EXPECT_EQ(buffer->position(), 0u);
    audio().setPaused(false);
    for (int i = 0; i < 500 && buffer->position() == 0; ++i) {
        SDL_Delay(10);
    }
    EXPECT_NE(buffer->position(), 0u);
    std::filesystem::remove(output);
}

TEST(SdlAudio, AnUnknownDriverIsNoDevice)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    Backend backend(1, testArgv);
    EXPECT_EQ(audio().open(), AudioOpen::NoDevice);
    EXPECT_FALSE(audio().isOpen());
    // Without an open device createBuffer answers with null rather than a silent buffer.
    EXPECT_EQ(audio().createBuffer(deviceFormat, 64), nullptr);
}

} // namespace
} // namespace plat::real
