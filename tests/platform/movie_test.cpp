// The movie player on the headless backend: movies made by the test-movie writer
// are played on the virtual clock, their frames taken from the display's presents
// and their sound from the captured output.
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>
#include <platform/movie.h>
#include <platform/movie_writer.h>
#include <platform/services.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plat {
namespace {

using headless::Backend;
using headless::HeadlessDisplay;
using movie::TestMovie;
using movie::VideoCodec;

// The program's step between two advances, not the length of a movie frame, which solidMovie sets
// to 100 ms unless told otherwise.
constexpr Millis frameMs = 16;
// Opaque, with alpha in the top byte, and all different, so the colour on the display tells which
// frame is showing.
constexpr std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu,
                                     0xFFFF00FFu, 0xFF808080u, 0xFFFFFFFFu, 0xFF400000u, 0xFF004000u};

// count frames of width × height, frame k all of colours[k].
TestMovie solidMovie(int width, int height, int count, int frameLength = 100)
{
    TestMovie m;
    m.width = width;
    m.height = height;
    m.frameMs = frameLength;
    for (int k = 0; k < count; ++k) {
        // The colours repeat after ten frames, so a longer movie could no longer be told apart by
        // colour alone.
        m.frames.push_back(movie::solidFrame(width, height, colours[k % std::size(colours)]));
    }
    return m;
}

// The first four-letter tag in bytes, where room bytes from it still lie
// within them; else bytes.end().
std::vector<unsigned char>::iterator findTag(std::vector<unsigned char>& bytes, const char (&tag)[5], std::ptrdiff_t room)
{
    // The tag array has a fifth element, the terminating zero, which must stay out of the search.
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    // If nothing is found the distance is 0, so this one comparison covers both a missing tag and
    // one too close to the end. Callers may then read or write room bytes from the result without
    // a further check.
    return bytes.end() - at >= room ? at : bytes.end();
}

// Gives each test a fresh backend with captured sound, an open 32-bit display and a folder for its
// files. The backend is declared first and so destroyed last; movies are locals of the tests and
// are gone before it.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tempFolder.path();
        // Set before the output opens, so that captured() has everything played from then on.
        backend.audio.capture = true;
        ASSERT_EQ(backend.audio.open(), AudioOpen::Ok);
        openDisplay(32);
    }


    // The display in the mode of that depth at 640 × 480, the player bound to its primary.
    void openDisplay(int depth)
    {
        HeadlessDisplay& display = backend.display;
        // A test may call this again for another depth, so the display from SetUp has to be closed
        // first.
        display.close();
        ASSERT_EQ(display.open(), DisplayResult::Ok);
        ASSERT_EQ(display.enterFullScreen(), DisplayResult::Ok);
        ASSERT_EQ(display.setMode(640, 480, depth), DisplayResult::Ok);
        Surface* primary = nullptr;
        ASSERT_EQ(display.createPrimary(primary), DisplayResult::Ok);
        // Each opening creates a new primary, and the player would otherwise go on with the
        // earlier one.
        movies().attach(&display, primary);
    }

    std::string write(const std::string& name, const TestMovie& m)
    {
        const std::string path = (folder / name).string();
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that gives one back.
        EXPECT_TRUE(movie::writeTestMovie(path, m, error)) << error;
        return path;
    }

    std::string writeBytes(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = (folder / name).string();
        // Truncated so that a longer file written earlier under the same name leaves no tail. The
        // stream closes on return, before the caller opens the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Opens the movie, starts it from the beginning and advances once without moving the clock, so
    // the first picture is up at time 0. It is also used on files that do not open, which the
    // caller finds out from opened().
    std::unique_ptr<Movie> play(const std::string& path)
    {
        std::unique_ptr<Movie> m = movies().open(path);
        m->rewind();
        m->start();
        m->advance();
        return m;
    }

    // One frame of the program: the clock moves on, then the movie advances.
    void step(Movie& m, Millis ms = frameMs)
    {
        backend.advance(ms);
        m.advance();
    }

    // A running total, so most tests remember a value and look at the difference.
    int presents() const { return backend.display.counts().presents; }
    // The default is the centre of the 640 × 480 stage, which the picture covers whatever its
    // aspect.
    std::uint32_t shown(int x = 320, int y = 240) const { return backend.display.lastFrame().colour(x, y); }

    Backend backend;
    ZibTest::TempFolder tempFolder{"movie"};    // goes with the fixture
    std::filesystem::path folder;
};

TEST_F(MovieTest, EachFrameIsPresentedOnceAtItsTimeAndTheMovieIsDoneAfterTheLast)
{
    const auto m = play(write("ten.mov", solidMovie(640, 480, 10)));
    ASSERT_TRUE(m->opened());
    ASSERT_EQ(presents(), 1) << "the first frame at once";
    EXPECT_EQ(shown(), colours[0]);

    int lastShown = 0;
    int presented = 1;
    // The clock moves in steps of 16 ms, so a frame due at 100 appears in the step that reaches
    // 112.
    for (Millis t = frameMs; t <= 1200; t += frameMs) {
        step(*m);
        ASSERT_EQ(m->position(), t);
        // Frame k covers k × 100 up to (k + 1) × 100 ms; the limit keeps the tenth frame, index 9,
        // as the one due after the end.
        const int due = std::min<int>(static_cast<int>(t / 100), 9);
        // The count goes up by one per step at most. Two presents in one step would leave it
        // behind, and the next step would fail the comparison with lastShown + 1.
        if (presents() != presented) {
            ++presented;
            EXPECT_EQ(due, lastShown + 1) << "at " << t << " ms: frames are neither skipped nor late";
            lastShown = due;
            EXPECT_EQ(shown(), colours[due]) << "at " << t << " ms";
        }
        // Outside the condition on purpose, since this catches a frame that was due and did not
        // come.
        EXPECT_EQ(lastShown, due) << "at " << t << " ms";
        // Ten frames of 100 ms end at 1000, so the movie is first done in the step that reaches
        // 1008, not when its last frame appears.
        EXPECT_EQ(m->done(), t >= 1000) << "at " << t << " ms";
    }
    EXPECT_EQ(presented, 10);
}

TEST_F(MovieTest, TheSameClockGivesTheSameFrames)
{
    const std::string path = write("seven.mov", solidMovie(64, 48, 7, 70));
    std::vector<std::pair<Millis, std::uint32_t>> runs[2];
    // The movie of the first run is destroyed before the second is opened, so both start from the
    // same file and none of the earlier playback.
    for (auto& run : runs) {
        const auto m = play(path);
        int presented = presents();
        for (Millis t = 0; t < 600; t += 10) {
            step(*m, 10);
            if (presents() != presented) {
                presented = presents();
                run.emplace_back(m->position(), shown());
            }
        }
    }
    // Seven frames are shown, but play has already presented the first before the count is taken,
    // which leaves six changes at 70, 140 and so on up to 420 ms.
    ASSERT_EQ(runs[0].size(), 6u);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(MovieTest, PicturesArriveInTheDisplaysFormat)
{
    struct Case {
        const char* name;
        int depth;
        // The three masks are used for 16 bits only and stay 0 in the other rows.
        std::uint32_t red16;
        std::uint32_t green16;
        std::uint32_t blue16;
        // Grey shows the rounding of each format. In 5-6-5, 0x80 keeps its top bits as 16, 32 and
        // 16, which makes 0x8000 + 0x0400 + 0x0010 = 0x8410.
        std::uint32_t red, green, blue, grey;   // native values of the primary
    };
    const Case cases[] = {
        {"32 bits", 32, 0, 0, 0, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u},
        {"24 bits", 24, 0, 0, 0, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u},
        {"16 bits 5-6-5", 16, 0xF800, 0x07E0, 0x001F, 0xF800, 0x07E0, 0x001F, 0x8410},
        {"16 bits 5-5-5", 16, 0x7C00, 0x03E0, 0x001F, 0x7C00, 0x03E0, 0x001F, 0x4210},
        {"16 bits 4-4-4 at the top", 16, 0xF000, 0x0F00, 0x00F0, 0xF000, 0x0F00, 0x00F0, 0x8880},
    };
    // Four bands: red, green, blue, grey.
    TestMovie bands;
    bands.width = 64;
    bands.height = 48;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            pixels.push_back(x < 16 ? 0xFFFF0000u : x < 32 ? 0xFF00FF00u : x < 48 ? 0xFF0000FFu : 0xFF808080u);
        }
    }
    bands.frames = {pixels};
    const std::string path = write("bands.mov", bands);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Masks and padding have to be set before openDisplay, which creates the primary they
        // describe.
        if (c.depth == 16) {
            backend.display.redMask16 = c.red16;
            backend.display.greenMask16 = c.green16;
            backend.display.blueMask16 = c.blue16;
        }
        backend.display.primaryPadding = 6;
        openDisplay(c.depth);
        const auto m = play(path);
        const headless::Frame& frame = backend.display.lastFrame();
        ASSERT_FALSE(frame.empty());
        // Each band is 16 of 64 columns and grows to 160 of 640, so columns 40, 200, 440 and 600
        // lie well inside the four bands. Row 479 in the last check is the bottom row of the
        // stage.
        EXPECT_EQ(frame.native(40, 240), c.red);
        EXPECT_EQ(frame.native(200, 240), c.green);
        EXPECT_EQ(frame.native(440, 240), c.blue);
        EXPECT_EQ(frame.native(600, 479), c.grey);
    }
}

TEST_F(MovieTest, MotionJpegPicturesComeThroughYuvCloseToTheirColours)
{
    TestMovie m = solidMovie(64, 48, 4);
    m.codec = VideoCodec::photoJpeg;
    const auto played = play(write("jpeg.mov", m));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // play has already shown frame 0, so the colour is read before stepping, and the step of
        // one frame length at the end brings up frame k + 1 for the next round.
        const std::uint32_t got = shown();
        for (int shift : {16, 8, 0}) {
            const int want = static_cast<int>((colours[k] >> shift) & 0xFF);
            // JPEG loses detail and the conversion from YUV rounds, so each channel may be off by
            // 6 where the other tests ask for equality.
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), want, 6) << "channel at bit " << shift;
        }
        step(*played, 100);
    }
}

TEST_F(MovieTest, PicturesAreScaledToTheStageWithTheirAspectKept)
{
    struct Case {
        const char* name;
        int width;
        int height;
        // Right and bottom are the first column and row after the picture. 160 × 60 is enlarged
        // four times to 640 × 240, which leaves 240 rows, 120 above and 120 below; 60 × 120
        // becomes 240 × 480 with 200 columns on either side.
        int left, top, right, bottom;   // the picture's place on 640 × 480
    };
    const Case cases[] = {
        {"the stage's aspect fills it", 160, 120, 0, 0, 640, 480},
        {"a wide picture gets bars above and below", 160, 60, 0, 120, 640, 360},
        {"a tall picture gets bars beside it", 60, 120, 200, 0, 440, 480},
        {"the stage's size is taken as it is", 640, 480, 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left half red, right half blue.
        TestMovie halves;
        halves.width = c.width;
        halves.height = c.height;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                pixels.push_back(x < c.width / 2 ? 0xFFFF0000u : 0xFF0000FFu);
            }
        }
        halves.frames = {pixels};
        const auto m = play(write("halves.mov", halves));
        const int middle = (c.top + c.bottom) / 2;
        // A quarter of the width from each edge is the middle of one half, far from the seam where
        // scaling blends red into blue.
        const int quarter = (c.right - c.left) / 4;
        EXPECT_EQ(shown(c.left + quarter, middle), 0xFFFF0000u);
        EXPECT_EQ(shown(c.right - quarter, middle), 0xFF0000FFu);
        EXPECT_EQ(shown(c.left + 1, c.top + 1), 0xFFFF0000u) << "the corner is the picture's";
        // With exclusive edges, minus 2 is one pixel inside the last one, matching the plus 1 at
        // the opposite corner.
        EXPECT_EQ(shown(c.right - 2, c.bottom - 2), 0xFF0000FFu);
        if (c.top > 0) {
            // These are the last row of the upper bar and the first row of the lower one, so a
            // picture one row too high, too low or too large is noticed. The bars must be opaque
            // black.
            EXPECT_EQ(shown(320, c.top - 1), 0xFF000000u);
            EXPECT_EQ(shown(320, c.bottom), 0xFF000000u);
        }
        if (c.left > 0) {
            EXPECT_EQ(shown(c.left - 1, 240), 0xFF000000u);
            EXPECT_EQ(shown(c.right, 240), 0xFF000000u);
        }
    }
}

TEST_F(MovieTest, StopHoldsTheMovieStartRunsOnAndRewindStartsOver)
{
    const auto m = play(write("ten.mov", solidMovie(64, 48, 10)));
    for (int i = 0; i < 16; ++i) {
        step(*m);
    }
    // 16 steps of 16 ms, which falls in frame 2, from 200 to 299 ms.
    ASSERT_EQ(m->position(), 256u);
    EXPECT_EQ(shown(), colours[2]);

    m->stop();
    EXPECT_FALSE(m->running());
    const int presented = presents();
    // 480 ms go by on the clock; had the movie counted them, it would be at 736 ms afterwards.
    for (int i = 0; i < 30; ++i) {
        step(*m);
    }
    EXPECT_EQ(presents(), presented) << "a stopped movie draws nothing";
    EXPECT_EQ(m->position(), 256u) << "and its time stands";
    EXPECT_FALSE(m->done());

    m->start();
    m->start();
    // 256 + 44 lands exactly on the start of frame 3, so time lost or counted twice by the second
    // start would show.
    step(*m, 44);
    EXPECT_EQ(m->position(), 300u) << "a second start changes nothing";
    EXPECT_EQ(shown(), colours[3]);

    m->rewind();
    EXPECT_EQ(m->position(), 0u);
    // No start is needed here, because rewinding a running movie leaves it running.
    m->advance();
    EXPECT_EQ(shown(), colours[0]) << "the first frame again";
    step(*m, 100);
    EXPECT_EQ(shown(), colours[1]);

    // Rewinding a stopped movie that has played to its end.
    for (int i = 0; i < 70; ++i) {
        step(*m);
    }
    ASSERT_TRUE(m->done());
    m->stop();
    m->rewind();
    // Rewinding alone takes back the end, but the movie was stopped and needs start before it
    // draws again.
    EXPECT_FALSE(m->done());
    m->start();
    m->advance();
    EXPECT_EQ(shown(), colours[0]);
}

TEST_F(MovieTest, TheSoundReachesTheOutputSampleForSample)
{
    TestMovie m = solidMovie(64, 48, 5);
    // Mono at 44100 Hz is the form in which the output is captured, so no resampling takes place
    // and the samples can be compared for equality. 500 ms make 22050 of them.
    m.samples = movie::tone(44100, 1, 441, 500);
    const std::string path = write("tone.mov", m);

    const std::unique_ptr<Movie> played = movies().open(path);
    // The captured output keeps growing with the clock, so all positions below count from this
    // point, taken before the start.
    const std::size_t from = backend.audio.captured().size();
    played->rewind();
    played->start();
    for (int i = 0; i < 10; ++i) {
        step(*played);
    }
    // Stopped for 200 ms: the sound holds and goes on where it stood.
    played->stop();
    // The output runs on while the movie is stopped, which adds 200 ms of silence to the capture.
    step(*played, 200);
    const std::size_t stoppedAt = backend.audio.captured().size();
    played->start();
    // 640 ms, more than the 340 ms of sound still to come.
    for (int i = 0; i < 40; ++i) {
        step(*played);
    }
    EXPECT_TRUE(played->done());

    const std::vector<std::int16_t>& out = backend.audio.captured();
    // Ten steps of 16 ms are 160 ms, or 7056 samples.
    const std::size_t before = 160 * 44100 / 1000;   // frames played before the stop
    const std::size_t pause = stoppedAt - from - before;
    EXPECT_EQ(pause, 200u * 44100 / 1000);
    // The 100 samples beyond the sound give the last loop something to check, and the assertion
    // keeps the indexing below in range.
    ASSERT_GE(out.size(), from + before + pause + m.samples.size() + 100);
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        // Sample 7055 lies directly before the pause and sample 7056 after it, 8820 places later
        // than it would be without the stop.
        const std::size_t at = from + i + (i < before ? 0 : pause);
        ASSERT_EQ(out[at], m.samples[i]) << "sample " << i;
    }
    for (std::size_t i = from + before; i < from + before + pause; ++i) {
        ASSERT_EQ(out[i], 0) << "silence while stopped, at " << i - from;
    }
    for (std::size_t i = from + before + pause + m.samples.size(); i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0) << "silence after the sound, at " << i - from;
    }
}

TEST_F(MovieTest, SoundOfAnotherFormatIsResampledToTheDevice)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"22050 Hz stereo", 22050, 2},
        {"8000 Hz mono", 8000, 1},
        {"48000 Hz mono", 48000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovie m;
        m.sampleRate = c.rate;
        m.channels = c.channels;
        m.samples = movie::tone(c.rate, c.channels, 250, 400);
        const auto played = movies().open(write("sound.mov", m));
        ASSERT_TRUE(played->opened());
        const std::size_t from = backend.audio.captured().size();
        played->start();
        // The second condition ends the loop if the movie is never done, so the test fails instead
        // of hanging.
        while (!played->done() && played->position() < 2000) {
            step(*played);
        }
        EXPECT_GE(played->position(), 400u);
        // 400 ms are exactly 25 steps, and one more step is allowed for the end to be noticed.
        EXPECT_LE(played->position(), 416u) << "a sound-only movie ends with its sound";
        const std::vector<std::int16_t>& out = backend.audio.captured();
        // About 400 ms of a 250 Hz tone: 100 rising zero crossings, at full strength.
        int crossings = 0;
        int loudest = 0;
        std::size_t last = from;
        for (std::size_t i = from + 1; i < out.size(); ++i) {
            // Counts changes from negative to non-negative, one for each period of the tone. The
            // resampler's edges at both ends may add or lose a few, hence the tolerance of 2.
            crossings += out[i - 1] < 0 && out[i] >= 0 ? 1 : 0;
            loudest = std::max(loudest, std::abs(static_cast<int>(out[i])));
            // Remembers the last sample that is not silent, so last - from measures the length
            // actually heard: 17640 samples, give or take one percent.
            last = out[i] != 0 ? i : last;
        }
        EXPECT_NEAR(crossings, 100, 2);
        // The peak must stay near 8000 for stereo too, so bringing two channels down to one may
        // neither halve nor double the strength.
        EXPECT_NEAR(loudest, 8000, 200);
        EXPECT_NEAR(static_cast<double>(last - from), 0.4 * 44100, 0.4 * 44100 * 0.01);
    }
}

TEST_F(MovieTest, ASoundAtARateOfNoMovieIsLeftOut)
{
    // 100 ms at 8000 Hz with the rate of its description changed: at 1 Hz, its 800
    // samples would be 800 s of sound at the device's rate.
    struct Case {
        const char* name;
        // With 0 there is no picture to fall back on, and a refused sound leaves the movie with
        // nothing to play.
        int frames;
        std::uint16_t rate;
        // Whether a sound buffer is expected; 999 and 1000 Hz lie on either side of the limit.
        bool sound;
    };
    const Case cases[] = {
        {"pictures and a sound at 1 Hz", 3, 1, false},
        {"pictures and a sound at 999 Hz", 3, 999, false},
        {"pictures and a sound at 1000 Hz", 3, 1000, true},
        {"a sound at 1 Hz alone", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovie m = solidMovie(16, 12, c.frames);
        m.sampleRate = 8000;
        m.samples = movie::tone(8000, 1, 250, 100);
        std::string error;
        std::vector<unsigned char> bytes = movie::testMovieBytes(m, error);
        ASSERT_FALSE(bytes.empty()) << error;
        // The 16.16 rate of a version 0 sound description, 28 bytes after its format.
        const auto sowt = findTag(bytes, "sowt", 32);
        ASSERT_NE(sowt, bytes.end());
        // Confirms that the bytes about to be changed hold the rate, so a change in the writer's
        // layout fails here instead of damaging another field. Only the whole part of the 16.16
        // number is replaced, high byte first.
        ASSERT_EQ(sowt[28] * 256 + sowt[29], 8000);
        sowt[28] = static_cast<unsigned char>(c.rate >> 8);
        sowt[29] = static_cast<unsigned char>(c.rate);

        backend.debugOutput.clear();
        const std::size_t buffers = backend.audio.bufferCount();
        // Taken before play, which presents the first picture, so the difference at the end
        // includes it.
        const int presented = presents();
        const auto played = play(writeBytes("rate.mov", bytes));
        // Pictures keep the movie playable when its sound is refused.
        ASSERT_EQ(played->opened(), c.frames > 0);
        if (!played->opened()) {
            EXPECT_NE(backend.debugText().find("has neither a picture nor a sound that can be played"),
                      std::string::npos)
                << backend.debugText();
            continue;
        }
        // A refused sound must not even get a buffer.
        EXPECT_EQ(backend.audio.bufferCount(), buffers + (c.sound ? 1 : 0));
        while (!played->done() && played->position() < 3000) {
            step(*played);
        }
        EXPECT_TRUE(played->done());
        EXPECT_EQ(presents() - presented, c.frames);
        if (c.sound) {
            // The sound outlasts the 300 ms of pictures, and the movie runs until the longer of
            // the two is over.
            EXPECT_GE(played->position(), 800u) << "800 samples at 1000 Hz";
        } else {
            EXPECT_LE(played->position(), 300u + 2 * frameMs) << "the pictures' length";
        }
    }
}

TEST_F(MovieTest, AResampledSoundIsTheSameWhateverSoundCameBefore)
{
    // The player keeps its resampler from one sound to the next.
    const auto played = [&](int rate, int channels) {
        TestMovie m;
        m.sampleRate = rate;
        m.channels = channels;
        m.samples = movie::tone(rate, channels, 250, 400);
        const auto movie = movies().open(write("sound.mov", m));
        EXPECT_TRUE(movie->opened());
        const std::size_t from = backend.audio.captured().size();
        movie->start();
        while (!movie->done() && movie->position() < 2000) {
            step(*movie);
        }
        const std::vector<std::int16_t>& out = backend.audio.captured();
        // Cut at 390 ms, 17199 samples, shortly before the tone ends. The results then have equal
        // length and leave out the end of the sound, where the step that ends the movie matters.
        const std::size_t length = std::min<std::size_t>(out.size() - from, 44100 * 39 / 100);
        return std::vector<std::int16_t>(out.begin() + static_cast<std::ptrdiff_t>(from),
                                         out.begin() + static_cast<std::ptrdiff_t>(from + length));
    };
    const std::vector<std::int16_t> first = played(22050, 2);
    ASSERT_EQ(first.size(), 44100u * 39 / 100);
    // Called for its effect on the kept resampler; the samples returned are of no interest here.
    played(8000, 1);
    EXPECT_EQ(played(22050, 2), first) << "after a sound of other rates";
    played(22050, 1);
    EXPECT_EQ(played(22050, 2), first) << "after a sound of the same rates";
    // A sound of 65 channels (the description of a mono one changed, 20 bytes
    // after its format): decoded, but more than the resampler takes. Long enough
    // that its index, read with 65 channels, still fits the file.
    TestMovie wide;
    wide.sampleRate = 22050;
    wide.samples = movie::tone(22050, 1, 250, 4000);
    std::string error;
    std::vector<unsigned char> bytes = movie::testMovieBytes(wide, error);
    ASSERT_FALSE(bytes.empty()) << error;
    const auto sowt = findTag(bytes, "sowt", 32);
    ASSERT_NE(sowt, bytes.end());
    // The two bytes together are 1, so the high one is 0 and writing the low one is enough to make
    // 65.
    ASSERT_EQ(sowt[20] * 256 + sowt[21], 1);
    sowt[21] = 65;
    const std::size_t buffers = backend.audio.bufferCount();
    play(writeBytes("wide.mov", bytes));
    // Without this check the test could pass although the resampler had accepted the sound after
    // all.
    ASSERT_EQ(backend.audio.bufferCount(), buffers) << "no sound of it";
    EXPECT_EQ(played(22050, 2), first) << "after a sound the resampler could not take";
    EXPECT_EQ(played(22050, 2), first) << "right after itself";
}

TEST_F(MovieTest, APictureIsTheSameWhateverPictureCameBefore)
{
    // The player keeps its scaler from one movie to the next.
    const auto shownOf = [&](int width, int height) {
        TestMovie m;
        m.width = width;
        m.height = height;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Red grows with x and green with y, so a scaler left over from another size would
                // put visibly different colours on the stage.
                pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 255 / width) << 16 |
                                 static_cast<std::uint32_t>(y * 255 / height) << 8 | 0x40u);
            }
        }
        m.frames = {pixels};
        const auto movie = play(write("picture.mov", m));
        EXPECT_TRUE(movie->opened());
        // The lambda returns a vector of its own, which stays unchanged when later movies are
        // presented.
        return backend.display.lastFrame().colours();
    };
    const std::vector<std::uint32_t> first = shownOf(64, 48);
    ASSERT_FALSE(first.empty());
    // 40 × 30 has the same aspect as 64 × 48, so both fill the stage and only the source size
    // changes between the calls.
    shownOf(40, 30);
    EXPECT_EQ(shownOf(64, 48), first) << "after a picture of another size";
    EXPECT_EQ(shownOf(64, 48), first) << "right after itself";
}

TEST_F(MovieTest, APictureTrackWithoutSamplesLeavesTheSoundToPlayAndRewind)
{
    TestMovie m = solidMovie(16, 12, 3);
    m.sampleRate = 8000;
    m.samples = movie::tone(8000, 1, 440, 300);
    std::string error;
    std::vector<unsigned char> bytes = movie::testMovieBytes(m, error);
    ASSERT_FALSE(bytes.empty()) << error;
    // The pictures' sample count, after the first "stsz" tag's version, flags and
    // common size, set to none.
    const auto stsz = findTag(bytes, "stsz", 16);
    ASSERT_NE(stsz, bytes.end());
    // The count is big-endian and must match the three frames, which confirms that this tag
    // belongs to the pictures and not to the sound.
    ASSERT_EQ(std::vector<unsigned char>(stsz + 12, stsz + 16), (std::vector<unsigned char>{0, 0, 0, 3}));
    std::fill(stsz + 12, stsz + 16, 0);
    const int presented = presents();
    const auto played = play(writeBytes("no_pictures.mov", bytes));
    ASSERT_TRUE(played->opened());
    // The second pass plays after the rewind at the end of the first, without another start.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::size_t from = backend.audio.captured().size();
        // Measures the clock since the start or the rewind, independently of position().
        Millis t = 0;
        for (; t < 2000 && !played->done(); t += frameMs) {
            step(*played);
        }
        EXPECT_TRUE(played->done());
        EXPECT_GE(t, 300u) << "the sound's length";
        // 290 of the 300 ms, leaving a little room; it shows that the output kept running in the
        // second pass too.
        EXPECT_GE(backend.audio.captured().size() - from, 44100u * 29 / 100);
        played->rewind();
        EXPECT_FALSE(played->done());
    }
    EXPECT_EQ(presents(), presented);
}

TEST_F(MovieTest, AMovieThatCannotBeReadIsDoneAtOnceWithADebugLine)
{
    std::string error;
    const std::vector<unsigned char> good = movie::testMovieBytes(solidMovie(16, 12, 3), error);
    ASSERT_FALSE(good.empty()) << error;
    // The same movie with its index claiming pictures of 4 MB: its equal frames
    // have one sample size, after the "stsz" tag's version and flags.
    std::vector<unsigned char> oversized = good;
    const auto stsz = findTag(oversized, "stsz", 12);
    ASSERT_NE(stsz, oversized.end());
    // A common size of 0 would mean a table with one size per sample, and writing here would then
    // not change the sizes used.
    ASSERT_NE(std::vector<unsigned char>(stsz + 8, stsz + 12), std::vector<unsigned char>(4, 0)) << "one size";
    // Big-endian 0x00400000, the 4194304 named in the expected message.
    const unsigned char claimed[] = {0x00, 0x40, 0x00, 0x00};
    std::copy(std::begin(claimed), std::end(claimed), stsz + 8);
    // The same movie with its pictures of a kind no decoder knows.
    std::vector<unsigned char> unknownKind = good;
    const auto fourcc = findTag(unknownKind, "rle ", 4);
    ASSERT_NE(fourcc, unknownKind.end());
    std::fill(fourcc, fourcc + 4, 'z');
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool exists;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", {}, false, "cannot be read (No such file or directory)"},
        {"empty", {}, true, "is not a QuickTime movie"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, true, "is not a QuickTime movie"},
        {"first half of a movie: the index is cut",
         std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), true,
         "has neither a picture nor a sound that can be played"},
        {"a header and nothing else", std::vector<unsigned char>(good.begin(), good.begin() + 40), true,
         "is not a QuickTime movie"},
        {"a sample larger than the file", oversized, true,
         "has a damaged index (a sample of 4194304 bytes in a file of " + std::to_string(good.size()) + ")"},
        {"pictures of an unknown kind", unknownKind, true, "has neither a picture nor a sound that can be played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "bad.mov").string();
        // Every case uses the same path, so the file of the case before has to go, above all for a
        // case that expects none.
        std::filesystem::remove(path);
        if (c.exists) {
            writeBytes("bad.mov", c.bytes);
        }
        backend.debugOutput.clear();
        const int presented = presents();
        const std::unique_ptr<Movie> m = movies().open(path);
        EXPECT_FALSE(m->opened());
        EXPECT_TRUE(m->done());
        // The whole set of calls must be harmless on a movie that did not open: it does not run,
        // draws nothing and stays done.
        m->rewind();
        m->start();
        m->advance();
        EXPECT_FALSE(m->running());
        EXPECT_TRUE(m->done());
        m->stop();
        EXPECT_EQ(presents(), presented);
        // The newline in front requires the message to begin a line of its own.
        EXPECT_NE(backend.debugText().find("\nMovie " + path + ": " + c.reason), std::string::npos)
            << backend.debugText();
        EXPECT_EQ(backend.audio.bufferCount(), 0u);
    }
}

TEST_F(MovieTest, DamagedPicturesAndSoundPlayToTheEndWithoutHarm)
{
    TestMovie m = solidMovie(64, 48, 8);
    m.samples = movie::tone(44100, 1, 300, 800);
    std::string error;
    const std::vector<unsigned char> good = movie::testMovieBytes(m, error);
    ASSERT_FALSE(good.empty()) << error;
    // Every n-th byte of the sample data (before the index at the end) changed.
    for (std::size_t stride : {11u, 97u, 3u}) {
        SCOPED_TRACE(stride);
        std::vector<unsigned char> bytes = good;
        // Starts after the first 48 bytes and stops at two thirds of the file, so the header and
        // the index stay readable and the damage reaches the decoders.
        for (std::size_t i = 48; i < bytes.size() * 2 / 3; i += stride) {
            // XOR with a value other than 0 changes every byte it touches, whatever it was.
            bytes[i] ^= 0x5A;
        }
        const auto played = play(writeBytes("damaged.mov", bytes));
        // 200 steps are 3200 ms against a movie of 800, so pictures that fail to decode may not
        // delay the end.
        for (int i = 0; i < 200 && !played->done(); ++i) {
            step(*played);
        }
        EXPECT_TRUE(played->done());
    }
}

TEST_F(MovieTest, MoviesDrawWhereTheServiceIsAttachedAndNothingWithoutIt)
{
    const auto m = movies().open(write("ten.mov", solidMovie(64, 48, 10)));
    // Detached after opening, so the target is looked up when drawing and not fixed when the movie
    // is opened.
    movies().attach(nullptr, nullptr);
    m->start();
    for (int i = 0; i < 10; ++i) {
        step(*m);
    }
    EXPECT_EQ(presents(), 0);
    // One attach from SetUp and the one with null pointers above.
    EXPECT_EQ(backend.movieAttaches.size(), 2u);

    Surface* primary = backend.display.primary();
    movies().attach(&backend.display, primary);
    step(*m, 100);
    EXPECT_EQ(presents(), 1) << "the next frame due goes to the surface attached now";
    // The movie's time went on without a surface: 160 + 100 = 260 ms, which is frame 2. Frame 1 is
    // not made up for.
    EXPECT_EQ(shown(), colours[2]);

    // A movie that outlives its service draws nothing.
    std::unique_ptr<MovieService> own = makeFfmpegMovies();
    own->attach(&backend.display, primary);
    const auto orphan = own->open(write("seven.mov", solidMovie(64, 48, 7)));
    // The movie is still alive here, so start and advance below must not rely on the service that
    // opened it.
    own.reset();
    orphan->start();
    orphan->advance();
    EXPECT_EQ(presents(), 1);
}

TEST_F(MovieTest, WithoutSoundOutputTheMovieIsSilentAndKeepsItsLength)
{
    // Closed before the movie is opened, so no sound buffer can be made for it.
    backend.audio.close();
    TestMovie m = solidMovie(64, 48, 2);
    m.samples = movie::tone(44100, 1, 441, 500);
    const auto played = play(write("long_sound.mov", m));
    EXPECT_EQ(backend.audio.bufferCount(), 0u);
    for (Millis t = frameMs; t <= 600; t += frameMs) {
        step(*played);
        // Two pictures last 200 ms but the sound 500, so the movie is done in the step that
        // reaches 512. The length has to come from the file and the clock, since nothing is
        // played.
        EXPECT_EQ(played->done(), t >= 500) << "at " << t << " ms: the length of the sound counts";
    }
}

TEST_F(MovieTest, TheWriterGivesTheSameBytesAndRefusesBadMovies)
{
    std::string error;
    TestMovie m = solidMovie(16, 12, 2);
    m.samples = movie::tone(8000, 1, 440, 50);
    // Two calls with the same movie must agree byte for byte, so nothing such as the current time
    // may go into the file.
    EXPECT_EQ(movie::testMovieBytes(m, error), movie::testMovieBytes(m, error));
    m.codec = VideoCodec::photoJpeg;
    EXPECT_FALSE(movie::testMovieBytes(m, error).empty()) << error;

    struct Case {
        const char* name;
        TestMovie movie;
    };
    TestMovie wrongSize = solidMovie(16, 12, 2);
    // The second frame is one pixel short while the first is right, so checking the first frame
    // alone would not find it.
    wrongSize.frames[1].pop_back();
    TestMovie nothing;
    TestMovie zeroLength = solidMovie(16, 12, 1, 0);
    TestMovie noChannels = m;
    noChannels.channels = 0;
    const Case cases[] = {
        {"a frame of the wrong size", wrongSize},
        {"neither pictures nor sound", nothing},
        {"frames of no length", zeroLength},
        {"sound without channels", noChannels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "refused.mov").string();
        EXPECT_FALSE(movie::writeTestMovie(path, c.movie, error));
        EXPECT_FALSE(error.empty());
        // A refused movie must not leave a file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace
} // namespace plat
