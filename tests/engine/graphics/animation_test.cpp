/*
 * Exercises Animation: how it finds its frames among the pictures, steps or times its way through
 * them, and places and sizes the one shown. The fixture gives each picture a width, position and
 * colour that follow from its index, so a width or a pixel tells which frame is up. Most tests
 * load an animation by name and then drive it with setFrame() and advance(), or with play() and
 * draw(). Time is the global currentFrameTime, which the tests set by hand, so playback does not
 * depend on a real clock.
 */
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "image_fixture.h"

#include <string>
#include <vector>

namespace {

using Ombrel::Animation;

constexpr int t0 = 5000;    // timed playback never starts at time 0

class AnimationTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // Set again before each test, because the timed tests move this global clock forward.
        Ombrel::currentFrameTime = t0;
    }

    // Frame i of a sequence: 4 + i wide, at x = 10 + 3 i, of a colour of its own.
    static void addFrame(const std::string& name, int i)
    {
        // Frame 2, for example, is 6 wide at (16, -4), which is an offset of (6, -4) from frame 0.
        addPicture(name.c_str(), 4 + i, 4, colourOf(i), placed(10 + 3 * i, -2 * i, 50));
    }
    // Each index adds 0x20 to the red byte: frame 1 is 0xFF302030. The colours stay opaque up to
    // index 7, where red is 0xF0; one more would carry into the top byte.
    static std::uint32_t colourOf(int i) { return 0xFF102030u + static_cast<std::uint32_t>(i) * 0x00200000u; }

    // The frames "name01".."nameNN" of an animation.
    static void addFrames(int count, const std::string& name = "f")
    {
        for (int i = 0; i < count; ++i) {
            char number[16];
            // Picture names count from 1 while frame indexes count from 0, so frame 0 is "f01".
            std::snprintf(number, sizeof number, "%02d", i + 1);
            addFrame(name + number, i);
        }
    }
};

TEST_F(AnimationTest, FramesAreFoundByProbingTwoThenThreeThenOneDigitThenTheNameAlone)
{
    struct Case {
        const char* what;
        const char* animation;
        std::vector<std::string> pictures;
        int frames;
        std::string firstFrame;
    };
    // The first digit width that finds a picture decides, and the widths are not mixed: "e001"
    // alone makes one frame although e1 to e3 exist. Counting stops at the first gap, so a05 is
    // left out because there is no a04. With one digit the number simply grows, from b9 to b10.
    const Case cases[] = {
        {"two digits up to the first gap", "a", {"a01", "a02", "a03", "a05"}, 3, "a01"},
        {"one digit goes past 9", "b", {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10", "b11", "b12"}, 12,
         "b1"},
        {"three digits", "c", {"c001", "c002"}, 2, "c001"},
        {"two digits before three and one", "d", {"d1", "d001", "d01", "d02", "d2", "d3"}, 2, "d01"},
        {"three digits before one", "e", {"e1", "e2", "e3", "e001"}, 1, "e001"},
        {"the name alone", "g", {"g", "g2"}, 1, "g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int i = 0;
        for (const std::string& picture : c.pictures) {
            addFrame(picture, i++);
        }
        Animation animation(c.animation);
        animation.load();
        EXPECT_EQ(animation.frameCount(), c.frames);
        EXPECT_STREQ(animation.frame(0)->name(), c.firstFrame.c_str());
        EXPECT_EQ(animation.currentFrame(), 0);
    }
}

TEST_F(AnimationTest, AMissingAnimationIsFatal)
{
    Animation animation("nothing");
    EXPECT_EQ(fatalText([&] { animation.load(); }), "Animation nothing does not exist.");
}

TEST_F(AnimationTest, NamedFramesLoadInOrderAndFrameZeroPlacesTheAnimation)
{
    addFrame("one", 0);
    addFrame("two", 1);
    addFrame("six", 2);
    // The null pointer ends the list of names. Frames follow the order given here and not the
    // order of adding, so frame 1 is "six", the picture made with index 2; hence its offset of (6,
    // -4) and width of 6 below.
    Animation animation("one", "six", "two", nullptr);
    animation.load();
    ASSERT_EQ(animation.frameCount(), 3);
    EXPECT_STREQ(animation.frame(1)->name(), "six");
    EXPECT_EQ(animation.x, 10);
    EXPECT_EQ(animation.depth, 50);
    EXPECT_EQ(animation.width, 4);
    EXPECT_EQ(animation.naturalWidth, 4);

    EXPECT_EQ(animation.setFrame(1), 1);
    EXPECT_EQ(animation.frameOffsetX, 6);
    EXPECT_EQ(animation.frameOffsetY, -4);
    EXPECT_EQ(animation.width, 6);
    // -1 wraps to 2 with three frames, which makes the last frame current for the two lookups that
    // follow.
    EXPECT_EQ(animation.setFrame(-1), 2) << "a true modulo";
    EXPECT_STREQ(animation.frame(-1)->name(), "two");
    EXPECT_STREQ(animation.frame(-4)->name(), "two") << "a negative index is the current frame";
    // An index past the end wraps without changing the current frame: 4 % 3 is 1.
    EXPECT_STREQ(animation.frame(4)->name(), "six");

    // With the frames gone, the calls below still have to work: indexes read -1, stepping and hit
    // tests answer false, and draw() must cope with having no frame.
    animation.unload();
    EXPECT_EQ(animation.frameCount(), 0);
    EXPECT_EQ(animation.currentFrame(), -1);
    EXPECT_EQ(animation.setFrame(1), -1);
    EXPECT_FALSE(animation.advance());
    EXPECT_FALSE(animation.hitTest(10, 0));
    animation.draw();
}

TEST_F(AnimationTest, AdvanceStepsByModeDirectionAndPosition)
{
    struct Case {
        const char* what;
        int frames;
        int mode;
        int direction;
        int at;
        int shown;
        int directionAfter;
        bool moved;
    };
    // The result of advance() is false whenever a step in once mode would pass an end, even if the
    // frame changed: 2 steps from frame 2 aim at 4, are held at 3 and return false. Ping-pong
    // turns round and steps in one call, so from 3 it shows 2 with direction -1. With a single
    // frame it still flips the direction and returns true.
    const Case cases[] = {
        {"once forward in the middle", 4, Animation::once, 1, 1, 2, 1, true},
        {"once forward at the end", 4, Animation::once, 1, 3, 3, 1, false},
        {"once backward at the start", 4, Animation::once, -1, 0, 0, -1, false},
        {"once by 2 past the end", 4, Animation::once, 2, 2, 3, 2, false},
        {"once by -2 before the start", 4, Animation::once, -2, 1, 0, -2, false},
        {"loop forward wraps", 4, Animation::loop, 1, 3, 0, 1, true},
        {"loop backward wraps", 4, Animation::loop, -1, 0, 3, -1, true},
        {"ping-pong turns at the end", 4, Animation::pingPong, 1, 3, 2, -1, true},
        {"ping-pong turns at the start", 4, Animation::pingPong, -1, 0, 1, 1, true},
        {"ping-pong in the middle", 4, Animation::pingPong, -1, 2, 1, -1, true},
        {"ping-pong of one frame stays at 0", 1, Animation::pingPong, 1, 0, 0, -1, true},
        {"loop of one frame", 1, Animation::loop, 1, 0, 0, 1, true},
        {"once of one frame", 1, Animation::once, 1, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each frame count has a prefix of its own; otherwise the probing for a one-frame
        // animation would run on into the pictures of a four-frame one.
        const std::string name = "count" + std::to_string(c.frames) + "_";
        addFrames(c.frames, name);
        Animation animation(name.c_str());
        animation.load();
        ASSERT_EQ(animation.frameCount(), c.frames);
        animation.setFrame(c.at);
        animation.playMode = c.mode;
        animation.direction = c.direction;
        EXPECT_EQ(animation.advance(), c.moved);
        EXPECT_EQ(animation.currentFrame(), c.shown);
        EXPECT_EQ(animation.direction, c.directionAfter);
        EXPECT_EQ(animation.width, 4 + c.shown) << "the size follows the shown frame";
    }
}

TEST_F(AnimationTest, TimedPlaybackChoosesTheFrameFromTheElapsedTime)
{
    struct Case {
        const char* what;
        int mode;
        int direction;
        int delay;
        int rate;
        std::vector<std::pair<int, int>> timeAndFrame;    // ms after play, frame shown after the draw
    };
    // At 10 frames a second a step lasts 100 ms, so 720 ms is step 7. A forward loop of five
    // frames shows 7 % 5 = 2, and a backward one 4 - 2 = 2. Ping-pong holds the far end for two
    // steps: steps 4 and 5 both show frame 4, step 6 shows 3 and step 9 is back at 0. A step is
    // never shorter than 1 ms, so at the absurd rate 7 ms also means step 7, frame 2.
    const Case cases[] = {
        {"once forward", Animation::once, 1, 0, 10, {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {499, 4}, {500, 4}, {5000, 4}}},
        {"once backward", Animation::once, -1, 0, 10, {{0, 4}, {250, 2}, {400, 0}, {900, 0}}},
        {"loop forward", Animation::loop, 1, 0, 10, {{0, 0}, {450, 4}, {500, 0}, {720, 2}}},
        {"loop backward", Animation::loop, -1, 0, 10, {{0, 4}, {100, 3}, {500, 4}, {720, 2}}},
        {"ping-pong forward", Animation::pingPong, 1, 0, 10,
         {{0, 0}, {400, 4}, {500, 4}, {600, 3}, {900, 0}, {1000, 0}, {3000, 0}}},
        {"ping-pong backward", Animation::pingPong, -1, 0, 10, {{0, 4}, {400, 0}, {500, 0}, {700, 2}, {900, 4}, {2000, 4}}},
        {"a delayed once keeps its frame until the delay is over", Animation::once, 1, 300, 10,
         {{100, 0}, {299, 0}, {300, 0}, {500, 2}}},
        {"a delayed loop steps before its start and is at 0 at the start", Animation::loop, 1, 300, 10,
         {{300, 0}, {400, 1}}},
        {"a direction of 0 chooses nothing", Animation::loop, 0, 0, 10, {{0, 0}, {300, 0}}},
        {"25 frames a second", Animation::loop, 1, 0, 25, {{40, 1}, {120, 3}}},
        {"a rate of 0 plays at one frame a second", Animation::loop, 1, 0, 0, {{999, 0}, {1000, 1}, {3000, 3}}},
        {"a negative rate plays at one frame a second", Animation::loop, 1, 0, -7, {{2000, 2}}},
        {"an absurd rate plays a frame a millisecond", Animation::loop, 1, 0, 1000000, {{3, 3}, {7, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addFrames(5);
        Animation animation("f");
        animation.load();
        animation.direction = c.direction;
        animation.frameRate = c.rate;
        // The case before left the clock at a later time, and play() counts the start from the
        // current frame time.
        Ombrel::currentFrameTime = t0;
        animation.play(c.delay, c.mode);
        EXPECT_EQ(animation.startTime, t0 + c.delay);
        // The times jump unevenly, which shows that the frame follows the elapsed time and not the
        // number of draws: the first case goes from 100 ms straight to 250 ms and must show frame
        // 2.
        for (auto [time, frame] : c.timeAndFrame) {
            Ombrel::currentFrameTime = t0 + time;
            animation.draw();
            EXPECT_EQ(animation.currentFrame(), frame) << "at " << time << " ms";
        }
    }
}

TEST_F(AnimationTest, WithoutPlaybackDrawLeavesTheFrameAlone)
{
    addFrames(3);
    Animation animation("f");
    animation.load();
    animation.setFrame(2);
    // play() was never called, so ten seconds on the clock must not choose a frame.
    Ombrel::currentFrameTime = t0 + 10000;
    animation.draw();
    EXPECT_EQ(animation.currentFrame(), 2);
}

TEST_F(AnimationTest, TheShownFrameIsPlacedAtTheScaledOffsetAndPutBack)
{
    addFrame("s01", 0);
    addPicture("s02", 8, 4, 0xFF00FF00u, placed(17, 0, 0));    // 7 right of frame 0
    Animation animation("s");
    animation.load();
    animation.setFrame(1);
    animation.setHitMode(-1, false);
    animation.x = 100;
    animation.y = 0;
    struct Case {
        const char* what;
        double scale;
        int frameWidth;
        int hitLeft;    // the first column hit
    };
    // An animation's position is its centre, so the left edge is x plus the scaled offset less
    // half the scaled width. At half size the offset 3.5 is cut to 3, giving 100 + 3 - 2 = 101; at
    // double size it is 100 + 14 - 8 = 106.
    const Case cases[] = {
        {"natural size", 100.0, 8, 100 + 7 - 4},
        {"half size: the offset 7 becomes 3", 50.0, 4, 100 + 3 - 2},
        {"double size", 200.0, 16, 100 + 14 - 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        animation.setScale(c.scale);
        EXPECT_EQ(animation.width, c.frameWidth);
        EXPECT_FALSE(animation.hitTest(c.hitLeft - 1, 0));
        EXPECT_TRUE(animation.hitTest(c.hitLeft, 0));
        // A frame may be moved to its place on the stage only while a call runs. Its own x must
        // read 17 again at each scale, as it is the source of the offset.
        EXPECT_EQ(animation.frame(1)->x, 17) << "put back";
    }
}

TEST_F(AnimationTest, OpacityAndHitModeReachTheFramesAtLoadAndTheHitModeLater)
{
    addFrames(2);
    Animation animation("f");
    animation.opacity = 77;
    animation.load();
    EXPECT_EQ(animation.frame(1)->opacity, 77);
    animation.opacity = 10;
    EXPECT_EQ(animation.frame(1)->opacity, 77) << "only a load passes the opacity on";
    // Unlike the opacity, the hit mode is handed on to frames that are already loaded.
    animation.setHitMode(0, true);
    EXPECT_EQ(animation.frame(0)->hitMode, 0);
    EXPECT_TRUE(animation.frame(1)->hitNeedsVisible);
    // The point tested is the animation's own centre, so the miss comes from the hit settings and
    // not from the position.
    EXPECT_FALSE(animation.hitTest(animation.x, animation.y));
    EXPECT_EQ(animation.hitMask, nullptr) << "the frames hold the masks";
}

TEST_F(AnimationTest, ACopyKeepsThePlayStateButHasNoFramesUntilLoaded)
{
    addFrames(3);
    Animation animation("f");
    animation.load();
    animation.setFrame(2);
    animation.playMode = Animation::pingPong;
    animation.direction = -1;
    animation.frameRate = 25;
    animation.x = 33;
    // clone() returns a new object through a base pointer, and the caller has to delete it.
    std::unique_ptr<Animation> copy(static_cast<Animation*>(animation.clone()));
    EXPECT_STREQ(copy->className(), "Animation");
    EXPECT_EQ(copy->frameCount(), 0);
    // The field is read directly, because the copy remembers index 2 while it has no frame there
    // to show.
    EXPECT_EQ(copy->currentFrameIndex, 2);
    EXPECT_EQ(copy->playMode, Animation::pingPong);
    EXPECT_EQ(copy->direction, -1);
    EXPECT_EQ(copy->frameRate, 25);
    EXPECT_EQ(copy->x, 33);
    copy->load();
    EXPECT_EQ(copy->frameCount(), 3);
}

TEST_F(AnimationTest, APlayingAnimationAdvancesOverHeadlessFrames)
{
    addFrames(3);
    start({32});
    Ombrel::Screen screen;
    Animation animation("f");
    animation.load();
    animation.x = 0;
    animation.y = 0;
    // Left at their own places, frame 2 would start 3 columns right of the centre, clear of the
    // pixel read below.
    for (int i = 0; i < 3; ++i) {
        animation.frame(i)->x = 10;    // every frame at the animation's place
        animation.frame(i)->y = 0;
    }
    animation.setFrame(0);
    screen.layer(0)->add(&animation);
    screen.activate();
    animation.play(0, Animation::loop);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // The default rate is relied on here: 100 ms have to be one frame. The fourth step, at 300
        // ms, wraps to frame 0.
        Ombrel::currentFrameTime = t0 + 100 * step;
        screen.invalidate();
        Ombrel::renderFrame();
        EXPECT_EQ(shown(32, 24), colourOf(step % 3)) << "the frame of the step at the centre";
        std::string error;
        EXPECT_TRUE(display().saveFrame(std::string(ZIB_FRAME_DIR) + "/animation-" + std::to_string(step) + ".png",
                                        error))
            << error;
    }
    // The animation was declared after the screen and so is destroyed before it. It leaves its
    // layer here, while both still exist.
    animation.detach();
}

} // namespace
