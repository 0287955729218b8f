// The movie player on the real backend: frames in an SDL window (skipped without
// an X display; run under xvfb-run -a), the sound through SDL's disk driver.
#include "platform/real/backend.h"

#include "platform/movie_writer.h"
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

// Writes a small movie file, plays it through the backend and checks both ends: the pixels are
// read back from the renderer while it still exists, the samples from the disk driver's file once
// the device is closed.
TEST(SdlMovie, FramesReachTheWindowAndTheSoundTheDevice)
{
    const char* x = std::getenv("DISPLAY");
    if (x == nullptr || *x == 0) {
        GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    }
    const std::filesystem::path folder = testing::TempDir();
    const std::filesystem::path output = folder / "zib_sdl_movie_audio.raw";
    std::filesystem::remove(output);
    // The driver, its file and the render hint below have to be in place before the device and the
    // renderer are made, because SDL consults them at that point.
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv file{"SDL_DISKAUDIOFILE", output.c_str()};
    // The software renderer keeps the presented frame where it can be read back.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");

    // Left half red, right half blue; a tone of 300 ms.
    movie::TestMovie m;
    m.width = 64;
    m.height = 48;
    std::vector<std::uint32_t> halves;
    for (int py = 0; py < 48; ++py) {
        for (int px = 0; px < 64; ++px) {
            halves.push_back(px < 32 ? 0xFFFF0000u : 0xFF0000FFu);
        }
    }
    m.frames = {halves, halves, halves};
    m.samples = movie::tone(44100, 1, 441, 300);
    const std::string path = (folder / "zib_sdl_movie.mov").string();
    std::string error;
    ASSERT_TRUE(movie::writeTestMovie(path, m, error)) << error;

    {
        Backend backend(1, testArgv);
        ASSERT_TRUE(window().create("zib", 640, 480)) << SDL_GetError();
        window().show(nullptr);
        Display& screen = display();
        ASSERT_EQ(screen.open(), DisplayResult::Ok);
        ASSERT_EQ(screen.enterFullScreen(), DisplayResult::Ok);
        ASSERT_EQ(screen.setMode(640, 480, 32), DisplayResult::Ok);
        Surface* primary = nullptr;
        ASSERT_EQ(screen.createPrimary(primary), DisplayResult::Ok);
        ASSERT_NE(audio().open(), AudioOpen::NoDevice);
        // The movie player draws to this screen and surface, so the mode is set and the primary
        // surface created before they are attached.
        movies().attach(&screen, primary);

        const std::unique_ptr<Movie> played = movies().open(path);
        ASSERT_TRUE(played->opened());
        played->rewind();
        played->start();
        // The movie moves on through these advance calls. 400 turns of at least 5 ms allow two
        // seconds or more, and a movie that hangs fails the check below instead of blocking the
        // run.
        for (int i = 0; i < 400 && !played->done(); ++i) {
            Event event;
            // Empties the event queue on each turn, so that window events don't pile up during
            // playback.
            while (events().poll(event)) {
            }
            played->advance();
            SDL_Delay(5);
        }
        EXPECT_TRUE(played->done());
        // The disk driver writes at a device's pace, behind the movie on a loaded
        // machine: keep the device open until the tone and half a second more are out.
        const std::uintmax_t wanted = (m.samples.size() + 22050) * 2;
        const Uint32 deadline = SDL_GetTicks() + 10000;
        const auto written = [&output] {
            // Taking the error code keeps file_size from throwing while the file doesn't exist
            // yet; it then counts as empty.
            std::error_code failed;
            const std::uintmax_t size = std::filesystem::file_size(output, failed);
            return failed ? std::uintmax_t{0} : size;
        };
        // Running into the deadline is no failure in itself; the sample checks at the end decide.
        while (SDL_GetTicks() < deadline && written() < wanted) {
            SDL_Delay(20);
        }

        SDL_Renderer* renderer = backend.sdlRenderer();
        int w = 0;
        int h = 0;
        ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &w, &h), 0);
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // Resetting the viewport makes the read cover the whole output, the size for which shown
        // and its row length of w * 4 are made.
        SDL_RenderSetViewport(renderer, nullptr);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4), 0)
            << SDL_GetError();
        // Index of the first pixel in the middle row. For a 640 by 480 output that is 240 * 640 =
        // 153600, and the points tested are at x = 160 and x = 480, far from the border where
        // scaling could blend the colours. The mask drops alpha.
        const std::size_t middle = static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w);
        EXPECT_EQ(shown[middle + static_cast<std::size_t>(w / 4)] & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(shown[middle + static_cast<std::size_t>(w * 3 / 4)] & 0xFFFFFFu, 0x0000FFu);
        audio().close();
        window().destroy();
    }

    std::ifstream in(output, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    const auto first = std::find_if(out.begin(), out.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(first, out.end()) << "no sound reached the device";
    // The first non-zero sample is therefore the tone's second: found at index 5000, it puts the
    // start at 4999.
    const std::size_t start = static_cast<std::size_t>(first - out.begin()) - 1;     // the tone starts at 0
    // Guards the loop below against reading past the end when the tone was cut short.
    ASSERT_GE(out.size(), start + m.samples.size());
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        // The match is exact, so the sound must pass through the movie file and the mixer without
        // any change of level or rate.
        ASSERT_EQ(out[start + i], m.samples[i]) << "sample " << i;
    }
}

} // namespace
} // namespace plat::real
