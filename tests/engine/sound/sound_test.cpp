/*
 * Plays sounds through the running sound manager into a captured output, then compares that output
 * with a separate decode of the same file. A test usually writes a file into the temporary tree,
 * starts the manager, loads a Sound and notes output().size() before play(), because the capture
 * keeps growing for the whole test. frames() then moves the clock and ticks the manager in small
 * steps, and the samples after the noted position are what that play() produced. The last test
 * hands control to WinMain instead, with a SoundStage doing the loading and playing.
 */
#include "engine/sound/sound.h"

#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "sound_fixtures.h"
#include "tests/engine/files/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Ombrel::Sound;

// Walks the manager list and compares names, so the tests drive the object the engine itself
// registered. It throws when there is no match, which lets callers use the reference without a
// check.
Ombrel::Service::Manager& soundManager()
{
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        if (std::string(node->payload->name()) == "Sound") {
            return *static_cast<Ombrel::Service::Manager*>(node->payload);
        }
    }
    throw std::runtime_error("no Sound manager");
}

constexpr int frameMs = 16;
// The buffer size is in bytes: two halves of two-byte samples make the divisor 4.
constexpr std::size_t halfBuffer = Sound::streamBufferSize / 4;     // samples in one half

// Sounds under install/audio and on the disc, the output captured, frames run
// by hand: the clock moves, then the sound manager ticks.
class SoundTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        // This is a global, so TearDown has to clear it again or later tests would inherit a disc.
        Ombrel::discRoot = "E:\\setup\\game\\";
        backend.audio.capture = true;
    }

    // Stops the manager while the disc root and the tree are still in place. The manager may be
    // stopped already, as after the output failure cases, so a second stop() has to be harmless.
    void TearDown() override
    {
        soundManager().stop();
        Ombrel::discRoot.clear();
        TempTree::TearDown();
    }

    // Kept out of SetUp because some tests must act first: the failure cases choose how the output
    // opens, and the main loop test leaves the start to WinMain.
    void start() { soundManager().start(); }

    void installed(const std::string& name, const Assets::Bytes& file)
    {
        // Built from iterators, not from a C string, so zero bytes in the file do not cut it
        // short. Tests that loop over cases reuse one name and count on the new bytes replacing
        // the old.
        put(local("audio/" + name + ".wv6"), std::string(file.begin(), file.end()));
    }

    // Rounds the time up to whole frames: frames(100) runs 7 of them, 112 ms or about 4940 samples
    // at 44100 Hz. The clock goes first so that each tick sees the time that has just passed.
    void frames(int ms)
    {
        for (int t = 0; t < ms; t += frameMs) {
            backend.advance(frameMs);
            soundManager().tick();
        }
    }

    // Frames until the sound stops, at most limitMs; whether it stopped. Checks at
    // every frame that a sound that says it no longer plays has played out.
    bool framesUntilStopped(Sound& sound, std::size_t from, std::size_t samples, int limitMs)
    {
        // Steps one frame at a time, so the stop is noticed within 16 ms. The caller must take
        // from before play(), and samples counts output samples, not samples in the file.
        for (int t = 0; t < limitMs; t += frameMs) {
            frames(frameMs);
            if (!sound.isPlaying()) {
                EXPECT_GE(output().size() - from, samples) << "stopped before its last sample was out";
                return true;
            }
        }
        return false;
    }

    // Refers to the live capture, which grows with the clock; take a copy, as outputFrom() does,
    // to keep a fixed state.
    const Samples& output() { return backend.audio.captured(); }

    // The output from sample from on.
    Samples outputFrom(std::size_t from) { return Samples(output().begin() + static_cast<std::ptrdiff_t>(from), output().end()); }

    // The newlines on both sides make this match a whole line, so a longer message that merely
    // contains the text does not count.
    bool logged(const std::string& line) const { return backend.debugText().find("\n" + line + "\n") != std::string::npos; }
};

// Looks up each position modulo the length: with 3000 samples, out[3000] is whole[0] again. The
// sound must not be empty, or the modulo divides by zero.
Samples repeated(const Samples& whole, std::size_t count)
{
    Samples out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = whole[i % whole.size()];
    }
    return out;
}

bool silent(const Samples& samples, std::size_t from)
{
    // The min keeps the start inside the vector. An output that ends before from gives an empty
    // range and so counts as silent; its length has to be checked separately.
    return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(std::min(from, samples.size())), samples.end(),
                       [](std::int16_t s) { return s == 0; });
}

TEST_F(SoundTest, StaticSoundsPlayTheWholeDecodeOnce)
{
    struct Case {
        const char* name;
        int rate;
        bool raw;
    };
    const Case cases[] = {
        {"ADPCM at the device rate", 44100, false},
        {"raw samples", 44100, true},
        {"ADPCM at half the rate", 22050, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Assets::Bytes file = wv6Of(tone(8000), c.rate, c.raw);
        installed("fx00", file);
        Sound sound("fx00");
        sound.load();
        ASSERT_TRUE(sound.hasData);
        EXPECT_EQ(sound.ownBuffer.data, nullptr) << "decoded: the file's bytes are freed";
        EXPECT_EQ(sound.ownBuffer.useCount, 0);
        const std::size_t from = output().size();
        sound.play();
        EXPECT_TRUE(sound.isPlaying());
        // Length in output samples: at 22050 Hz the 8000 samples stretch to 8000 * 44100 / 22050 =
        // 16000.
        const std::size_t played = 8000u * 44100u / static_cast<std::size_t>(c.rate);
        ASSERT_TRUE(framesUntilStopped(sound, from, played, 2000));
        const Samples out = outputFrom(from);
        // Only at the device rate does the output carry the decoded values themselves. At half the
        // rate they are converted on the way, so just the length and the silence after it are
        // checked.
        if (c.rate == 44100) {
            const Samples whole = decodeAllOf(file);
            EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin()));
        }
        EXPECT_TRUE(silent(out, played));
        sound.unload();
    }
}

// A stereo file plays with two channels: the output (mono) carries every frame,
// the mean of its left and right values, for as long as the file lasts.
TEST_F(SoundTest, StereoSoundsPlayEveryFrame)
{
    constexpr int frameCount = 20000;
    Assets::Bytes file = wv6Of(tone(2 * frameCount, 3));
    // Decoded while the header still says mono. The change to two channels below leaves the data
    // alone, so these 40000 values become 20000 left and right pairs.
    const Samples values = decodeAllOf(file);
    Assets::setInt(file, 88, 2);
    Samples mixed(frameCount);
    for (int f = 0; f < frameCount; ++f) {
        // The sum is taken as int, so two loud values cannot overflow, and the division rounds
        // toward zero: -3 and 0 give -1.
        mixed[static_cast<std::size_t>(f)] = static_cast<std::int16_t>(
            (values[2 * static_cast<std::size_t>(f)] + values[2 * static_cast<std::size_t>(f) + 1]) / 2);
    }
    installed("st00", file);
    start();
    // Mode 0 decodes the whole sound ahead, 1 streams from the file's bytes in memory and 2
    // streams from the file itself.
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Sound sound("st00");
        sound.mode = mode;
        sound.load();
        ASSERT_TRUE(sound.hasData);
        const std::size_t from = output().size();
        sound.play();
        // One output sample a frame makes 20000 here, not 40000; that is about 454 ms, far inside
        // the limit.
        ASSERT_TRUE(framesUntilStopped(sound, from, frameCount, 4000));
        const Samples out = outputFrom(from);
        ASSERT_GE(out.size(), mixed.size());
        EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), out.begin())) << "every frame, the second half too";
        EXPECT_TRUE(silent(out, mixed.size()));
        sound.unload();
    }
}

TEST_F(SoundTest, ReplayingAPlayingStaticSoundRestartsIt)
{
    start();
    const Assets::Bytes file = wv6Of(tone(20000));
    installed("fx00", file);
    Sound sound("fx00");
    sound.load();
    const std::size_t from = output().size();
    sound.play();
    // 160 ms is about 7050 of the 20000 samples, so the sound is still playing when play() is
    // called again. The next 320 ms, about 14100 samples, do not reach its end either.
    frames(10 * frameMs);
    const std::size_t again = output().size();
    sound.play();
    frames(20 * frameMs);
    const Samples whole = decodeAllOf(file);
    const Samples out = output();
    EXPECT_TRUE(std::equal(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(again), whole.begin()));
    // Matching from the first sample shows a restart; a play() that merely carried on would
    // continue near sample 7050.
    EXPECT_TRUE(std::equal(out.begin() + static_cast<std::ptrdiff_t>(again), out.end(), whole.begin()));
}

TEST_F(SoundTest, ALoopedStaticSoundRepeats)
{
    start();
    const Assets::Bytes file = wv6Of(tone(3000));
    installed("fx00", file);
    Sound sound("fx00");
    sound.loopMode = Sound::loopForever;
    sound.load();
    const std::size_t from = output().size();
    sound.play();
    // 3000 samples last 68 ms, so a second takes the sound round more than fourteen times.
    frames(1000);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_EQ(outputFrom(from), repeated(decodeAllOf(file), output().size() - from));
}

// A looping stream is seamless across the end of its data and across the
// buffer's halves: the output is the whole decode, over and over.
TEST_F(SoundTest, LoopedStreamsAreSeamless)
{
    struct Case {
        const char* name;
        int mode;
        int samples;
    };
    // The lengths are chosen around a half of 32768 samples and a buffer of 65536. A sound of
    // 10000 samples, for example, goes into the first fill six and a half times.
    const Case cases[] = {
        {"shorter than the buffer: the prime wraps several times", 1, 10000},
        {"shorter than a half", 1, 30000},
        {"longer than the buffer", 1, 100000},
        {"from the file, shorter than the buffer", 2, 20000},
        {"from the file, longer than the buffer", 2, 90000},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Assets::Bytes file = wv6Of(tone(c.samples, c.mode));
        installed("mu4a_001", file);
        Sound music("mu4a_001");
        music.mode = c.mode;
        music.loopMode = Sound::loopForever;
        music.load();
        ASSERT_TRUE(music.hasData);
        const std::size_t from = output().size();
        music.play();
        EXPECT_TRUE(music.isActive());
        frames(5000);
        EXPECT_TRUE(music.isPlaying());
        const Samples out = outputFrom(from);
        // Enough output for several refills of both halves; with less, the comparison could pass
        // on the first fill alone.
        ASSERT_GT(out.size(), 5u * halfBuffer);
        EXPECT_EQ(out, repeated(decodeAllOf(file), out.size()));
        music.stop();
        EXPECT_FALSE(music.isActive());
        EXPECT_FALSE(music.isPlaying());
    }
}

// A stream that does not loop plays its data to the last sample, then silence,
// and stops by itself wherever its data end in the buffer.
TEST_F(SoundTest, StreamsThatDoNotLoopPlayTheirTailAndStop)
{
    struct Case {
        const char* name;
        int mode;
        int samples;
    };
    // With halves of 32768 samples, the first fill covers 65536, the first half's refill runs to
    // 98304 and the second half's to 131072. Each length puts the end of the data in a different
    // one of these stretches, or exactly on a border.
    const Case cases[] = {
        {"data end within the first half of the prime", 1, 20000},
        {"data end in the second half of the prime", 1, 50000},
        {"data end while the first half is refilled", 1, 65536 + 10000},
        {"data end while the second half is refilled", 1, 98304 + 10000},
        {"data end with a half", 1, 98304},
        {"several refills, ending in a first half", 1, 4 * 32768 + 5000},
        {"from the file, ending in a first half", 2, 65536 + 20000},
        {"from the file, ending in a second half", 2, 98304 + 3000},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Assets::Bytes file = wv6Of(tone(c.samples, 1));
        installed("vo4aMC_013", file);
        Sound voice("vo4aMC_013");
        voice.mode = c.mode;
        voice.load();
        ASSERT_TRUE(voice.hasData);
        const std::size_t from = output().size();
        voice.play();
        const std::size_t samples = static_cast<std::size_t>(c.samples);
        // Dividing by 44 gives the playing time in milliseconds, slightly rounded up. The 3000 on
        // top leave room for a full buffer of silence, about 1486 ms, before the stop.
        EXPECT_TRUE(framesUntilStopped(voice, from, samples, c.samples / 44 + 3000));
        const Samples out = outputFrom(from);
        const Samples whole = decodeAllOf(file);
        EXPECT_TRUE(out.size() >= whole.size() && std::equal(whole.begin(), whole.end(), out.begin()))
            << "the whole decode, tail and all";
        EXPECT_TRUE(silent(out, whole.size())) << "then silence";
        // The 2000 extra samples are about 45 ms, a little under three frames, for the steps in
        // which the stop is noticed.
        EXPECT_LE(out.size(), whole.size() + 2 * halfBuffer + 2000) << "stopped at most a buffer after its end";
        // Played out, it plays again from the start.
        const std::size_t again = output().size();
        voice.play();
        // About 9170 samples, fewer than the shortest case holds, so the replay is compared with
        // the sound's beginning alone.
        frames(200);
        const Samples replay = outputFrom(again);
        EXPECT_TRUE(std::equal(replay.begin(), replay.end(), whole.begin()));
        voice.stop();
    }
}

TEST_F(SoundTest, AStoppedStreamStartsAgainFromTheBeginning)
{
    start();
    const Assets::Bytes file = wv6Of(tone(200000));
    installed("mu4a_001", file);
    Sound music("mu4a_001");
    music.mode = 1;
    music.load();
    music.play();
    // About 66300 samples, just over one full buffer, so the beginning has been overwritten by
    // later data. The second play() can match only if the stream is rewound and filled afresh.
    frames(1500);
    music.stop();
    frames(100);
    const std::size_t from = output().size();
    music.play();
    frames(1000);
    const Samples out = outputFrom(from);
    const Samples whole = decodeAllOf(file);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
}

TEST_F(SoundTest, SoundsFallBackToTheDisc)
{
    struct Case {
        const char* name;
        bool installedCopy;
        bool discCopy;
        int mode;
        bool loads;
        const char* debugLine;      // null: none
    };
    const Case cases[] = {
        {"installed", true, false, 0, true, nullptr},
        {"on the disc only", false, true, 0, true, nullptr},
        {"on the disc only, streamed from memory", false, true, 1, true, nullptr},
        {"on the disc only, streamed from the file", false, true, 2, true, nullptr},
        {"nowhere", false, false, 0, false, "SoundBuffer: could not load fx20_003"},
        {"nowhere, streamed from the file", false, false, 2, false, "Sound::makeStreamBuffer could not load fx20_003"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that only the copies named by this case exist.
        // Removing a file that is not there is no error.
        std::filesystem::remove(local("audio/fx20_003.wv6"));
        std::filesystem::remove(onDisc("audio/fx20_003.wv6"));
        const Assets::Bytes file = wv6Of(tone(1000));
        if (c.installedCopy) {
            installed("fx20_003", file);
        }
        if (c.discCopy) {
            put(onDisc("audio/fx20_003.wv6"), std::string(file.begin(), file.end()));
        }
        backend.debugOutput.clear();
        Sound sound("fx20_003");
        sound.mode = c.mode;
        sound.load();
        EXPECT_EQ(sound.hasData, c.loads);
        EXPECT_EQ(sound.loaded, c.loads);
        // Called even after a failed load: it must then do nothing, and isPlaying() must stay
        // false.
        sound.play();
        EXPECT_EQ(sound.isPlaying(), c.loads);
        if (c.debugLine != nullptr) {
            EXPECT_TRUE(logged(c.debugLine)) << backend.debugText();
        } else {
            // Finding the sound on the disc is a normal outcome, so even a missing installed copy
            // leaves no message.
            EXPECT_EQ(backend.debugText(), "");
        }
    }
}

TEST_F(SoundTest, TheOutputsFailuresHaveTheirDebugLines)
{
    struct Case {
        const char* name;
        plat::AudioOpen open;
        const char* debugLine;
        bool plays;
    };
    const Case cases[] = {
        {"no device: silence", plat::AudioOpen::NoDevice, "DirectSoundCreate8 failed", false},
        {"no primary buffer", plat::AudioOpen::NoPrimary, "CreateSoundBuffer failed could not create primary", true},
        {"primary format refused", plat::AudioOpen::FormatRefused,
         "SetFormat failed could not create primary of 44100/16 Mono", true},
    };
    installed("fx00", wv6Of(tone(4000)));
    installed("mu00", wv6Of(tone(4000)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.debugOutput.clear();
        // Must be set before start(), which opens the output and logs the result.
        backend.audio.openResult = c.open;
        start();
        EXPECT_EQ(backend.debugText(), std::string("\n") + c.debugLine + "\n");
        Sound effect("fx00");
        Sound music("mu00");
        music.mode = 1;
        // Looped so that it still plays when the buffers are counted after the 100 ms.
        music.loopMode = Sound::loopForever;
        for (Sound* sound : {&effect, &music}) {
            sound->load();
            EXPECT_EQ(sound->hasData, c.plays);
            sound->play();
            EXPECT_EQ(sound->isPlaying(), c.plays);
        }
        frames(100);
        // The effect's 4000 samples last about 91 ms, so it has already played out. Its buffer
        // still counts, since buffers stay until unload().
        EXPECT_EQ(backend.audio.bufferCount(), c.plays ? 2u : 0u);
        for (Sound* sound : {&effect, &music}) {
            sound->stop();
            sound->unload();
            EXPECT_FALSE(sound->isPlaying());
        }
        // Closes the output so that the next case opens it afresh with its own result.
        soundManager().stop();
    }
}

TEST_F(SoundTest, ASoundWhoseBufferCannotBeMadeNeverPlays)
{
    start();
    installed("fx00", wv6Of(tone(4000)));
    // Set after start(), so the output opens normally and the refusal hits the buffers the sounds
    // ask for.
    backend.audio.refuseBuffers = true;
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        backend.debugOutput.clear();
        Sound sound("fx00");
        sound.mode = mode;
        sound.load();
        EXPECT_TRUE(logged("CreateSoundBuffer failed in makeDirectSoundBuffer"));
        EXPECT_FALSE(sound.hasData);
        sound.play();
        frames(50);
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_FALSE(sound.isActive());
        // Both have to cope with a sound that never got a buffer.
        sound.stop();
        sound.unload();
    }
}

TEST_F(SoundTest, RefusedFilesLeaveASilentSound)
{
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
        const char* problem;
    };
    // The offsets are header fields: 88 the channel count, 108 the data offset and 136 the data
    // size. 1 << 20 is 1048576, far more than the roughly 2 KB file holds.
    const Case cases[] = {
        {"nine channels", 88, 9, "the channel count is not 1 to 8"},
        {"data size past the end", 136, 1 << 20, "the data size goes past the end of the file"},
        {"data offset past the end", 108, 1 << 20, "the data offset lies outside the file"},
    };
    start();
    for (const Case& c : cases) {
        for (const int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            Assets::Bytes file = wv6Of(tone(4000));
            Assets::setInt(file, c.offset, c.value);
            installed("st00", file);
            if (mode != 2 && c.offset == 108) {
                continue;   // only the file reader follows the data offset
            }
            backend.debugOutput.clear();
            Sound sound("st00");
            sound.mode = mode;
            sound.load();
            EXPECT_FALSE(sound.hasData);
            EXPECT_TRUE(logged(std::string("WV6: audio\\st00.wv6 refused: ") + c.problem)) << backend.debugText();
            sound.play();
            EXPECT_FALSE(sound.isPlaying());
            EXPECT_EQ(backend.audio.bufferCount(), 0u);
        }
    }
}

TEST_F(SoundTest, LoadingALoadedSoundUnloadsItFirst)
{
    start();
    installed("fx00", wv6Of(tone(4000)));
    installed("vo00", wv6Of(tone(4000)));
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Sound sound("fx00");
        sound.mode = mode;
        sound.load();
        sound.play();
        sound.load();
        sound.load();
        // Three loads leave one buffer, so each load has released the one before it.
        EXPECT_EQ(backend.audio.bufferCount(), 1u);
        EXPECT_FALSE(sound.isPlaying());
        // Only streaming from memory still needs the file's bytes after loading. Mode 0 has
        // decoded them and mode 2 reads from the file.
        EXPECT_EQ(sound.ownBuffer.useCount, mode == 1 ? 1 : 0);
        sound.unload();
        EXPECT_EQ(backend.audio.bufferCount(), 0u);
        EXPECT_EQ(sound.ownBuffer.useCount, 0);
        EXPECT_EQ(sound.ownBuffer.data, nullptr);
    }
}

TEST_F(SoundTest, SharedBytesOutliveEitherSound)
{
    start();
    const Assets::Bytes file = wv6Of(tone(120000));
    installed("mu00", file);
    const Samples whole = decodeAllOf(file);
    for (const bool ownerGoesFirst : {true, false}) {
        SCOPED_TRACE(ownerGoesFirst ? "the owner unloads" : "the sharer unloads");
        Sound owner("mu00");
        owner.mode = 1;
        owner.load();
        Sound sharer("mu00");
        sharer.mode = 1;
        // The sharer counts itself in the owner's buffer and leaves its own unused. The owner
        // object must therefore outlive the sharer, even when it unloads first; being declared
        // earlier, it is destroyed later.
        sharer.load(&owner.ownBuffer);
        ASSERT_TRUE(sharer.hasData);
        EXPECT_EQ(owner.ownBuffer.useCount, 2);
        Sound& gone = ownerGoesFirst ? owner : sharer;
        Sound& left = ownerGoesFirst ? sharer : owner;
        gone.unload();
        EXPECT_EQ(owner.ownBuffer.useCount, 1);
        const std::size_t from = output().size();
        left.play();
        // About 110800 samples, under the sound's 120000 but well past one buffer, so refills have
        // to read the shared bytes after the other sound has let go.
        frames(2500);
        const Samples out = outputFrom(from);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
        left.unload();
        EXPECT_EQ(owner.ownBuffer.data, nullptr) << "freed with its last user";
    }
}

TEST_F(SoundTest, InactiveProgramsAreSilent)
{
    start();
    installed("mu00", wv6Of(tone(30000)));
    Sound music("mu00");
    music.mode = 1;
    music.loopMode = Sound::loopForever;
    music.load();
    music.play();
    frames(100);
    const std::size_t before = output().size();
    Ombrel::onActivateApp(false);
    EXPECT_TRUE(backend.audio.paused());
    // Moves the clock without ticking the manager: the paused output alone must hold back the
    // samples.
    backend.advance(5000);
    EXPECT_EQ(output().size(), before);
    Ombrel::onActivateApp(true);
    EXPECT_FALSE(backend.audio.paused());
    frames(100);
    EXPECT_GT(output().size(), before);
}

// A whole run through the main loop: music loops under a voice line, the program
// loses the focus for a while, and the output (also written as a WAV file at the
// end) is the two decodes summed, without a gap or a lost tail.
Ombrel::Scene soundScene("SoundScene");

class SoundStage : public Ombrel::Stage {
public:
    SoundStage() : Ombrel::Stage("Sound Stage", "SoundScene", "", 640, 480) {}
    // Loading waits for this call because the sounds need the started sound service to make their
    // buffers.
    void afterServicesStarted() override
    {
        music.mode = 1;
        music.loopMode = Sound::loopForever;
        voice.mode = 1;
        music.load();
        voice.load();
        music.play();
        voice.play();
    }
    Sound music{"mu4a_001"};
    Sound voice{"vo4aMC_013"};
};

TEST_F(SoundTest, TheMainLoopPlaysVoiceOverMusic)
{
    const Assets::Bytes musicFile = wv6Of(tone(40000, 2));
    const Assets::Bytes voiceFile = wv6Of(tone(120000, 3));
    installed("mu4a_001", musicFile);
    installed("vo4aMC_013", voiceFile);
    const std::filesystem::path wav = root / "run.wav";
    backend.audio.outputFile = wav.string();
    plat::Event focus;
    focus.kind = plat::EventKind::Activation;
    focus.active = false;
    // Focus is lost at 1000 ms and regained at 4000 ms, so 3000 of the 8000 ms add nothing to the
    // output.
    backend.schedule(1000, focus);
    focus.active = true;
    backend.schedule(4000, focus);
    backend.runLimit = 8000;
    // WinMain is not handed the stage, so it has to exist before the call and last until it
    // returns.
    SoundStage stage;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    EXPECT_FALSE(backend.audio.isOpen());

    const Samples music = decodeAllOf(musicFile);
    const Samples voice = decodeAllOf(voiceFile);
    const Samples& out = backend.audio.captured();
    // 5000 active milliseconds give 220500 samples, with 50 ms or 2205 samples of leeway for frame
    // steps.
    EXPECT_NEAR(static_cast<double>(out.size()), (8000 - 3000) * 44.1, 44.1 * 50) << "silent while inactive";
    Samples expected(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Music wraps every 40000 samples while the voice ends after 120000. The tones peak near
        // 13000 each, so their sum stays within 16 bits and needs no clamp.
        expected[i] = static_cast<std::int16_t>(music[i % music.size()] + (i < voice.size() ? voice[i] : 0));
    }
    EXPECT_EQ(out, expected);

    std::ifstream in(wav, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Assets::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Assets::WavSound written;
    std::string error;
    ASSERT_TRUE(Assets::readWav(bytes, written, error)) << error;
    EXPECT_EQ(written.sampleRate, 44100);
    EXPECT_EQ(written.samples, out);
}

} // namespace
