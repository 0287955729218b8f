// The display on SDL2 in a real window, through the engine's own start and present.
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame.h"

#include <platform/real/backend.h>
#include <platform/clock.h>
#include <platform/services.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

char programName[] = "zib";
char* testArgv[] = {programName, nullptr};

class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) {
            GTEST_SKIP() << "no X display (run under xvfb-run -a)";
        }
        // The software renderer keeps the presented frame where it can be read back.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        backend_ = std::make_unique<plat::real::Backend>(1, testArgv);
        ASSERT_TRUE(plat::window().create("zib", 640, 480)) << SDL_GetError();
        plat::window().show(nullptr);
        settle();
    }

    void TearDown() override
    {
        Ombrel::stopDisplay();
        if (backend_ != nullptr) {
            plat::window().destroy();
        }
        backend_.reset();
    }

    // Takes events until the renderer scales the stage to the window's size: the
    // window reaches its full-screen size some time after it is shown.
    void settle()
    {
        SDL_Window* window = backend_->sdlWindow();
        SDL_Renderer* renderer = backend_->sdlRenderer();
        for (int i = 0; i < 200; ++i) {
            plat::Event event;
            while (plat::events().poll(event)) {
            }
            int w = 0;
            int h = 0;
            SDL_GetWindowSize(window, &w, &h);
            float scaleX = 0;
            float scaleY = 0;
            SDL_RenderGetScale(renderer, &scaleX, &scaleY);
            if (std::abs(scaleX - std::min(w / 640.0f, h / 480.0f)) < 0.001f) {
                return;
            }
            SDL_Delay(10);
        }
    }

    // Fills the frame: red left half, blue right half.
    static void paint()
    {
        Ombrel::currentTarget = &Ombrel::mainTarget;
        Ombrel::acquireTarget();
        ASSERT_NE(Ombrel::mainTarget.pixels, nullptr);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                Ombrel::mainTarget.pixels[y * 640 + x] = x < 320 ? 0xFFFF0000u : 0x000000FFu;
            }
        }
        Ombrel::releaseTarget();
    }

    Ombrel::Stage stage_{"zib", "Main", "", 640, 480};
    std::unique_ptr<plat::real::Backend> backend_;
};

TEST_F(SdlDisplayTest, OpensAt32BitsDrawsIntoTheBackBufferAndPresents)
{
    Ombrel::startDisplay();
    EXPECT_EQ(Ombrel::displayDepth, 32u);
    ASSERT_NE(Ombrel::primarySurface, nullptr);
    EXPECT_EQ(Ombrel::renderTarget, nullptr);
    EXPECT_EQ(Ombrel::mainTarget.surface, Ombrel::backBuffer);
    EXPECT_EQ(Ombrel::primarySurface->width(), 640);
    EXPECT_EQ(Ombrel::primarySurface->height(), 480);

    paint();
    for (int frame = 0; frame < 3; ++frame) {
        Ombrel::presentFrame();
    }
    plat::LockedPixels pixels;
    ASSERT_EQ(Ombrel::primarySurface->lock(pixels), plat::DisplayResult::Ok);
    EXPECT_EQ(static_cast<const std::uint32_t*>(pixels.bits)[0], 0xFFFF0000u);
    EXPECT_EQ(static_cast<const std::uint32_t*>(pixels.bits)[479 * 640 + 639], 0x000000FFu);
    Ombrel::primarySurface->unlock();

    // What the window shows: the frame scaled to fit, the alpha bytes no transparency.
    SDL_Renderer* renderer = backend_->sdlRenderer();
    ASSERT_NE(renderer, nullptr);
    int logicalW = 0;
    int logicalH = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
    EXPECT_EQ(logicalW, 640);
    EXPECT_EQ(logicalH, 480);
    int outputW = 0;
    int outputH = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &outputW, &outputH), 0);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(outputW) * outputH);
    SDL_RenderSetViewport(renderer, nullptr);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), outputW * 4), 0)
        << SDL_GetError();
    const float scale = std::min(outputW / 640.0f, outputH / 480.0f);
    const int offsetX = static_cast<int>((outputW - 640 * scale) / 2);
    const int offsetY = static_cast<int>((outputH - 480 * scale) / 2);
    const auto at = [&](int stageX, int stageY) {
        const int px = offsetX + static_cast<int>((stageX + 0.5f) * scale);
        const int py = offsetY + static_cast<int>((stageY + 0.5f) * scale);
        return shown[static_cast<std::size_t>(py) * outputW + px] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(319, 240), 0xFF0000u);
    EXPECT_EQ(at(320, 240), 0x0000FFu);
    EXPECT_EQ(at(639, 479), 0x0000FFu);
    if (offsetY > 0) {
        EXPECT_EQ(shown[0] & 0xFFFFFFu, 0u) << "the bars beside the stage are black";
    }
    Ombrel::stopDisplay();
    EXPECT_EQ(Ombrel::primarySurface, nullptr);
}

// What the window shows at the centre of a stage pixel.
std::uint32_t shownAt(SDL_Renderer* renderer, int stageX, int stageY)
{
    int outputW = 0;
    int outputH = 0;
    EXPECT_EQ(SDL_GetRendererOutputSize(renderer, &outputW, &outputH), 0);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(outputW) * outputH);
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_RenderSetViewport(renderer, nullptr);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), outputW * 4), 0);
    SDL_RenderSetViewport(renderer, &viewport);
    const float scale = std::min(outputW / 640.0f, outputH / 480.0f);
    const int px = static_cast<int>((outputW - 640 * scale) / 2 + (stageX + 0.5f) * scale);
    const int py = static_cast<int>((outputH - 480 * scale) / 2 + (stageY + 0.5f) * scale);
    return shown[static_cast<std::size_t>(py) * outputW + px] & 0xFFFFFFu;
}

TEST_F(SdlDisplayTest, AnUnchangedFrameIsNotPresentedAgainAndEveryChangeIs)
{
    Ombrel::startDisplay();
    SDL_Renderer* renderer = backend_->sdlRenderer();
    paint();
    Ombrel::presentFrame();
    ASSERT_EQ(shownAt(renderer, 100, 100), 0xFF0000u);

    // Something else draws on the window; the same frame again leaves it there.
    SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    ASSERT_EQ(shownAt(renderer, 100, 100), 0x00FF00u);
    paint();
    Ombrel::presentFrame();
    EXPECT_EQ(shownAt(renderer, 100, 100), 0x00FF00u) << "the same frame is not presented again";

    // One changed pixel puts the whole frame on the screen.
    Ombrel::acquireTarget();
    Ombrel::mainTarget.pixels[300 * 640 + 500] = 0xFFFFFF00u;
    Ombrel::releaseTarget();
    Ombrel::presentFrame();
    EXPECT_EQ(shownAt(renderer, 100, 100), 0xFF0000u);
    EXPECT_EQ(shownAt(renderer, 500, 300), 0xFFFF00u);
    EXPECT_EQ(shownAt(renderer, 600, 100), 0x0000FFu);

    // So does a frame that something wrote on the primary (a movie does), and the
    // engine's next frame after it.
    plat::LockedPixels pixels;
    ASSERT_EQ(Ombrel::primarySurface->lock(pixels), plat::DisplayResult::Ok);
    static_cast<std::uint32_t*>(pixels.bits)[100 * 640 + 100] = 0xFF00FFFFu;
    Ombrel::primarySurface->unlock();
    plat::display().present();
    EXPECT_EQ(shownAt(renderer, 100, 100), 0x00FFFFu);
    Ombrel::presentFrame();
    EXPECT_EQ(shownAt(renderer, 100, 100), 0xFF0000u);
}

// A clock that stands still until it is moved or slept on.
class SteppedClock final : public plat::Clock {
public:
    plat::Millis milliseconds() override { return now; }
    void sleep(plat::Millis ms) override
    {
        now += ms;
        slept += ms;
    }
    plat::Millis now = 5000;
    plat::Millis slept = 0;
};

TEST_F(SdlDisplayTest, TheVerticalBlankWaitHoldsAFastLoopToTheRefreshRate)
{
    // Installed until the backend goes, after the test.
    static SteppedClock clock;
    plat::Services services;
    services.clock = &clock;
    services.window = &plat::window();
    services.events = &plat::events();
    services.display = &plat::display();
    services.debug = &plat::debug();
    plat::install(services);
    SDL_DisplayMode mode;
    const int rate = SDL_GetWindowDisplayMode(backend_->sdlWindow(), &mode) == 0 && mode.refresh_rate >= 20
                         ? mode.refresh_rate
                         : 60;

    // A loop that needs 2 ms a frame presents no more often than the display refreshes.
    int frames = 0;
    for (const plat::Millis start = clock.now; clock.now - start < 1000; clock.now += 2) {
        ASSERT_EQ(plat::display().waitVerticalBlank(), plat::DisplayResult::Ok);
        ++frames;
    }
    EXPECT_LE(frames, rate + 1);
    EXPECT_GE(frames, rate - rate / 10);

    // One slower than the display is not held back, and does not catch up in a burst after.
    clock.slept = 0;
    for (int i = 0; i < 10; ++i) {
        clock.now += 40;
        plat::display().waitVerticalBlank();
    }
    EXPECT_EQ(clock.slept, 0u);
    clock.now += 1;
    plat::display().waitVerticalBlank();
    EXPECT_GT(clock.slept, 0u) << "the next frame a whole period after the last";
}

TEST_F(SdlDisplayTest, PointerPositionsStayStagePixelsWhateverTheWindowSize)
{
    Ombrel::startDisplay();
    paint();
    Ombrel::presentFrame();
    SDL_Window* window = backend_->sdlWindow();
    ASSERT_NE(window, nullptr);
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    RecordProperty("window", std::to_string(windowW) + "x" + std::to_string(windowH));
    // The stage scaled to fit, its aspect kept, centred.
    const float scale = std::min(windowW / 640.0f, windowH / 480.0f);
    const float offsetX = (windowW - 640 * scale) / 2;
    const float offsetY = (windowH - 480 * scale) / 2;
    // Points the X server lets the pointer reach: without a window manager the
    // window keeps its first place, and the pointer stops at the screen's edge.
    struct Case {
        int stageX, stageY;
    };
    for (const Case& c : {Case{320, 240}, Case{10, 20}, Case{100, 300}}) {
        SCOPED_TRACE(std::to_string(c.stageX) + "," + std::to_string(c.stageY));
        SDL_WarpMouseInWindow(window, static_cast<int>(offsetX + (c.stageX + 0.5f) * scale),
                              static_cast<int>(offsetY + (c.stageY + 0.5f) * scale));
        plat::Event event;
        for (int i = 0; i < 20; ++i) {
            SDL_Delay(5);
            while (plat::events().poll(event)) {
            }
        }
        int x = -1;
        int y = -1;
        plat::events().pointerPosition(x, y);
        EXPECT_NEAR(x, c.stageX, 1);
        EXPECT_NEAR(y, c.stageY, 1);
    }
}

} // namespace
