/*
 * Checks a countdown animation to the millisecond: when its frames appear, what progress it
 * reports and when it counts as done. The fixture generates the pictures, sets the shared frame
 * time by hand and runs the scheduler once per millisecond, so expected times are exact sums of
 * sleeps. A test loads frames, starts and activates the clock, then advances time. Time only moves
 * forward, so frames must be asked for in rising order.
 */
#include "game/countdown_clock.h"
#include "tests/engine/graphics/image_fixture.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr int t0 = 1000;

// A clock over a generated picture of a given number of frames, stepped by the
// task scheduler one millisecond at a time.
class ClockTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        Ombrel::currentFrameTime = t0;
    }
    void TearDown() override
    {
        // The clock is a fixture member, destroyed only after TearDown, so it is deactivated here
        // before the base fixture goes down.
        clock.deactivate();
        ImageTest::TearDown();
    }

    void loadFrames(int count)
    {
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ga4dcl_0%02d", i);
            addPicture(name, 4, 4, 0xFF000000u + static_cast<std::uint32_t>(i), placed(0, 0, 0));
        }
        clock.animation.load();
        // A failed ASSERT leaves only this helper, not the calling test, and requires the helper
        // to return void.
        ASSERT_EQ(clock.animation.frameCount(), count);
    }

    // Runs the scheduler at each millisecond up to and including until.
    void runUntil(int until)
    {
        while (Ombrel::currentFrameTime < until) {
            ++Ombrel::currentFrameTime;
            Ombrel::runTasks();
        }
    }

    // The time at which the clock first shows frame, or -1 before limit.
    int timeOfFrame(int frame, int limit)
    {
        // The frame is checked before time moves, so one already showing gives the present time;
        // one first showing exactly at limit gives -1.
        while (Ombrel::currentFrameTime < limit) {
            if (clock.animation.currentFrame() == frame) {
                return Ombrel::currentFrameTime;
            }
            runUntil(Ombrel::currentFrameTime + 1);
        }
        return -1;
    }

    int timeOfDone(int limit)
    {
        // Unlike timeOfFrame, finishing exactly at limit still counts, because isDone is asked
        // again after the loop.
        while (Ombrel::currentFrameTime < limit && !clock.isDone()) {
            runUntil(Ombrel::currentFrameTime + 1);
        }
        return clock.isDone() ? Ombrel::currentFrameTime : -1;
    }

    Clock clock;
};

// A sleep of ms steps again at the first millisecond frame after ms has passed.
int slept(int ms) { return ms + 1; }

TEST_F(ClockTest, TimedFramesLastTheLevelValueTimesFortyPlusAHundredThenTheRestCloseAtTwoHundred)
{
    struct Case {
        const char* what;
        int value;
        int frames;
    };
    const Case cases[] = {
        {"default picture of 16 frames", 3, 16},
        {"a value of 0 gives 100 ms frames", 0, 16},
        {"four closing frames", 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.animation.unload();
        loadFrames(c.frames);
        clock.start(c.value);
        EXPECT_EQ(clock.stepMs, c.value * 40);
        const int begin = Ombrel::currentFrameTime;
        clock.activate();
        Ombrel::runTasks();
        // Frames 1 to 15 each last two sleeps: 121 + 101 = 222 ms for value 3, and 1 + 101 = 102
        // ms for value 0.
        const int timed = slept(c.value * 40) + slept(100);
        const int first = begin + slept(1);
        EXPECT_EQ(timeOfFrame(1, begin + 100000), first);
        EXPECT_FLOAT_EQ(clock.progress, 2.0f / static_cast<float>(c.frames));
        EXPECT_EQ(timeOfFrame(15, begin + 100000), first + 14 * timed);
        EXPECT_FLOAT_EQ(clock.progress, 16.0f / static_cast<float>(c.frames));
        const int closing = c.frames - 16;
        if (closing > 0) {
            // With 20 frames and value 2, frame 16 shows at first + 15 * 182 = first + 2730, and
            // frame 19 three sleeps of 201 ms later, at first + 3333.
            EXPECT_EQ(timeOfFrame(c.frames - 1, begin + 100000), first + 15 * timed + (closing - 1) * slept(200));
        }
        EXPECT_EQ(timeOfDone(begin + 100000), first + 15 * timed + closing * slept(200));
        // Closing frames add no progress: with 20 frames it stays at 16 / 20 = 0.8.
        EXPECT_FLOAT_EQ(clock.progress, 16.0f / static_cast<float>(c.frames));
        // Done, it idles and stays done.
        runUntil(Ombrel::currentFrameTime + 1000);
        EXPECT_TRUE(clock.isDone());
        EXPECT_TRUE(clock.isActive());
        // A finished clock is still active, so it is stopped before the next case swaps its
        // pictures.
        clock.deactivate();
    }
}

TEST_F(ClockTest, APictureOfFewerThanSixteenFramesNeverRunsOut)
{
    loadFrames(6);
    clock.start(0);
    clock.activate();
    runUntil(t0 + 20000);
    EXPECT_FALSE(clock.isDone());
    // The last of six frames stays up, with progress at 6 / 6, and the clock still isn't done.
    EXPECT_EQ(clock.animation.currentFrame(), 5);
    EXPECT_FLOAT_EQ(clock.progress, 1.0f);
}

TEST_F(ClockTest, StartRewindsAnActiveClockAndKeepsTheProgressUntilTheFirstStep)
{
    loadFrames(16);
    clock.start(0);
    clock.activate();
    runUntil(t0 + 20000);
    ASSERT_TRUE(clock.isDone());
    clock.start(1);
    EXPECT_FALSE(clock.isDone());
    EXPECT_EQ(clock.animation.currentFrame(), 0);
    EXPECT_TRUE(clock.isActive());
    EXPECT_FLOAT_EQ(clock.progress, 1.0f);
    runUntil(Ombrel::currentFrameTime + 2);   // the fresh start and its 1 ms sleep
    EXPECT_EQ(clock.animation.currentFrame(), 0);
    EXPECT_FLOAT_EQ(clock.progress, 1.0f);
    runUntil(Ombrel::currentFrameTime + 1);
    EXPECT_EQ(clock.animation.currentFrame(), 1);
    EXPECT_FLOAT_EQ(clock.progress, 2.0f / 16.0f);
}

TEST_F(ClockTest, AnInactiveClockDoesNotCount)
{
    loadFrames(16);
    clock.start(0);
    // An active clock with value 0 would be done after about 1.5 seconds, so 5 seconds is ample.
    runUntil(t0 + 5000);
    EXPECT_EQ(clock.animation.currentFrame(), 0);
    EXPECT_FLOAT_EQ(clock.progress, 0.0f);
}

} // namespace
