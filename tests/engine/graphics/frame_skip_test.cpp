// A frame that did not change is not copied onto the primary again; a frame
// that changed is, on the frame it changed.
#include "engine/graphics/animation.h"
#include "engine/graphics/canvas.h"
#include "engine/graphics/image.h"
#include "engine/graphics/text.h"
#include "image_fixture.h"

#include <functional>

namespace {

using Ombrel::Animation;
using Ombrel::Image;

// Pictures and the frame clock are set up here and then left alone, so a scene stays still until a
// test changes it. The helpers run ticks and read the display's counters around them.
class FrameSkipTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // The clock is set by hand and the animation follows it: the first test adds 100 to bring
        // the next picture, and without that the animation counts as still.
        Ombrel::currentFrameTime = 5000;
        addPicture("back", 64, 48, 0xFF404040u, placed(0, 0, 100));
        addPicture("dot", 4, 4, 0xFF0000FFu, placed(-10, 0, 10));
        // The two spin pictures share their size and placement and differ only in colour, so the
        // switch from one to the other shows in the frame's bytes without anything moving.
        addPicture("spin01", 6, 6, 0xFFFF0000u, placed(10, -10, 20));
        addPicture("spin02", 6, 6, 0xFF00FF00u, placed(10, -10, 20));
        addPicture("arrow", 2, 2, 0xFFFFFF00u, placed(0, 0, 0));
    }

    void TearDown() override
    {
        // The first test points this global at an Image on its own stack, which no longer exists
        // here; it is cleared before the base fixture tears down.
        Ombrel::cursorGraphic = nullptr;
        ImageTest::TearDown();
    }

    // One frame of the Screen manager; whether it copied the frame onto the primary.
    bool copied()
    {
        const int copies = counts().copies;
        Ombrel::screenManager().tick();
        return counts().copies != copies;
    }

    // Whether the frames stop being copied within a few frames of standing still.
    bool settles()
    {
        // Each pass runs a real frame, so a call uses up one to four ticks and, on success, ends
        // on a frame that was not copied.
        for (int i = 0; i < 4; ++i) {
            if (!copied()) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::uint8_t> shownFrame() { return display().lastFrame().bytes; }
};

TEST_F(FrameSkipTest, EachChangeIsCopiedOnTheFrameItHappensAndAStillFrameIsNotCopiedAgain)
{
    start({32});
    Ombrel::Screen screen;
    Image back("back");
    Image dot("dot");
    Animation spin("spin01", "spin02", nullptr);
    Ombrel::Text label{Ombrel::GraphicOptions{.y = 12, .depth = 5, .width = 60, .height = 14, .colour = 0xFFFFFFFFu}};
    label.setText("Ab", false);
    label.frameColour = 0xFF800000u;    // a box, placed with its screen
    Image arrow("arrow");
    for (Ombrel::Graphic* graphic : std::initializer_list<Ombrel::Graphic*>{&back, &dot, &spin, &arrow}) {
        graphic->load();
    }
    for (Ombrel::Graphic* graphic : std::initializer_list<Ombrel::Graphic*>{&back, &dot, &spin, &label}) {
        screen.layer(0)->add(graphic);
    }
    screen.activate();
    spin.play(0, Animation::loop);
    Ombrel::cursorGraphic = &arrow;
    backend.pointerX = 50;
    backend.pointerY = 40;

    ASSERT_TRUE(settles());
    const int presents = counts().presents;
    EXPECT_FALSE(copied());
    EXPECT_FALSE(copied());
    EXPECT_EQ(counts().presents, presents + 2) << "the display is still asked to present; it knows it shows the frame";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on one scene and build on each other: the dot has to be hidden
    // before it can be shown again, and it is still at opacity 128 when it takes the other
    // picture.
    const Case cases[] = {
        {"an image moved", [&] { dot.x += 3; }},
        {"an animation's next frame", [&] { Ombrel::currentFrameTime += 100; }},
        {"a text changed", [&] { label.setText("Cd", false); }},
        {"the cursor moved", [&] { backend.pointerX -= 7; }},
        {"the screen of a text moved", [&] { screen.x += 4; }},
        {"an image hidden", [&] { dot.visible = false; }},
        {"an image shown again", [&] { dot.visible = true; }},
        {"an image made translucent", [&] { dot.opacity = 128; }},
        {"an image made to show another picture", [&] {
             dot.setName("spin02");
             dot.load();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = shownFrame();
        c.change();
        EXPECT_TRUE(copied());
        EXPECT_NE(shownFrame(), before) << "the change is shown";
        // The scene must be at rest before the next case, or a copy still owed to this change
        // would pass for a copy caused by that one.
        EXPECT_TRUE(settles());
    }
}

TEST_F(FrameSkipTest, AFrameAMovieWroteIsReplacedByTheNextComposedFrame)
{
    start({32});
    Ombrel::Screen screen;
    Image back("back");
    back.load();
    screen.layer(0)->add(&back);
    screen.activate();
    ASSERT_TRUE(settles());
    const std::vector<std::uint8_t> composed = shownFrame();

    // A movie writes the primary itself and presents it.
    plat::LockedPixels pixels;
    ASSERT_EQ(Ombrel::primarySurface->lock(pixels), plat::DisplayResult::Ok);
    static_cast<std::uint32_t*>(pixels.bits)[0] = 0xFF0000FFu;
    Ombrel::primarySurface->unlock();
    Ombrel::directDraw->present();
    EXPECT_NE(shownFrame(), composed);

    // Nothing in the scene changed since the last composed frame, yet this tick has to copy,
    // because the primary now holds the movie's pixel instead of that frame.
    EXPECT_TRUE(copied());
    EXPECT_EQ(shownFrame(), composed);
    EXPECT_TRUE(settles());
}

TEST_F(FrameSkipTest, FramesOfPixelsNoSignatureTellsOfAreCopiedEveryTime)
{
    Probe probe("probe", 0, 8, 8);
    probe.fill = 0xFF00FF00u;
    Ombrel::Canvas canvas(0, 0, 0, 16, 16);
    struct Case {
        const char* what;
        Ombrel::Graphic* graphic;    // added to the scene
        Ombrel::Canvas* canvas;      // shown over it
        bool targetWritten;          // the frame target locked between frames
    };
    const Case cases[] = {
        {"a graphic of a class the engine does not know", &probe, nullptr, false},
        {"a canvas", nullptr, &canvas, false},
        {"the frame target written between frames", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start({32});
        Ombrel::Screen screen;
        Image back("back");
        back.load();
        screen.layer(0)->add(&back);
        if (c.graphic != nullptr) {
            screen.layer(0)->add(c.graphic);
        }
        screen.activate();
        if (c.canvas != nullptr) {
            ASSERT_TRUE(c.canvas->load());
            c.canvas->activate();
        }
        // Six frames are more than the four settles() waits for, so skipping that begins only
        // after a few still frames is caught too.
        for (int i = 0; i < 6; ++i) {
            if (c.targetWritten) {
                // The lock writes nothing; taking it is already enough to make the next frame
                // count as changed.
                plat::LockedPixels pixels;
                ASSERT_EQ(Ombrel::backBuffer->lock(pixels), plat::DisplayResult::Ok);
                Ombrel::backBuffer->unlock();
            }
            EXPECT_TRUE(copied()) << "frame " << i;
        }
        if (c.canvas != nullptr) {
            c.canvas->unload();
            c.canvas->deactivate();
        }
        if (c.graphic != nullptr) {
            // The probe outlives this pass's screen, so it leaves the layer before the screen is
            // destroyed.
            c.graphic->detach();
        }
        Ombrel::stopDisplay();
    }
}

TEST_F(FrameSkipTest, ADisplayOfFewerBitsConvertsEveryFrame)
{
    start({16});
    Ombrel::Screen screen;
    Image back("back");
    back.load();
    screen.layer(0)->add(&back);
    screen.activate();
    for (int i = 0; i < 5; ++i) {
        const int locks = counts().locks;
        Ombrel::screenManager().tick();
        // A 16-bit primary is filled through locks, so locks are counted here and not copies; more
        // than locks + 1 means at least two in one tick.
        EXPECT_GT(counts().locks, locks + 1) << "the frame target and the primary, frame " << i;
    }
}

} // namespace
