// The developer scene "Main" run through the real main loop: "hello world"
// drifting and moved by clicks, the read-out of the pointer, the frame rate and
// the frame time, and "EXIT" ending the program.
#include "engine/core/stage.h"
#include "game/main_scene.h"
#include "tests/support/golden.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/renew.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A frame lasts 17 ms: 16 ms and its 1 ms sleep. An event due at t is
// dispatched after the first frame at t - 1 or later, and shows in the next.
constexpr int frameMs = 17;

struct Frame {
    int at = 0;         // the frame time counted from the run's start
    int time = 0;       // frameTime
    float fps = 0.0f;
    int helloX = 0;
    int helloY = 0;
    std::string readOut;
};

class MainSceneTest : public GameTest::SceneRun {
protected:
    // Runs "Main" on a 640 × 480 stage; every frame is kept in frames. firstFrame
    // runs after the first frame (the scene has measured its texts by then).
    int runMain(const std::string& script, int runLimit, std::function<void()> firstFrame = {})
    {
        ZibTest::renew(mainScene);
        GameTest::RecordingStage stage("Main", 640, 480);
        stage.afterFrame = [&] {
            frames.push_back({Ombrel::frameTime() - static_cast<int>(backend.clockBase), Ombrel::frameTime(),
                              Ombrel::fpsValue,
                              mainScene.helloText.x, mainScene.helloText.y, mainScene.debugText.text.chars()});
            if (frames.size() == 1 && firstFrame) {
                firstFrame();
            }
        };
        return run(stage, script, runLimit);
    }

    // The frames in which the read-out changed (its first frame too).
    std::vector<std::size_t> readOutChanges() const
    {
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i == 0 || frames[i].readOut != frames[i - 1].readOut) {
                changed.push_back(i);
            }
        }
        return changed;
    }

    void press(int at, int x, int y)
    {
        plat::Event down;
        down.kind = plat::EventKind::LeftDown;
        down.x = x + 320;
        down.y = y + 240;
        backend.schedule(at, down);
        plat::Event up = down;
        up.kind = plat::EventKind::LeftUp;
        backend.schedule(at + 1, up);
    }

    std::vector<Frame> frames;
};

TEST_F(MainSceneTest, HelloWorldBouncesAndAClickMovesIt)
{
    // Out to 101, back to -101, part of the way up again; then a click at (150, 50).
    ASSERT_EQ(runMain("17000 click left 470 290\n", 21000), 0) << backend.debugText();

    int low = 0;
    int high = 0;
    int heading = 0;
    for (std::size_t i = 1; i < frames.size() && frames[i].at < 17000 - 1; ++i) {
        const Frame& frame = frames[i];
        const int step = frame.helloX - frames[i - 1].helloX;
        EXPECT_LE(std::abs(step), 1) << "at " << frame.at;
        EXPECT_EQ(frame.helloY, 0);
        low = std::min(low, frame.helloX);
        high = std::max(high, frame.helloX);
        heading = step != 0 ? step : heading;
    }
    EXPECT_EQ(high, 101);
    EXPECT_EQ(low, -101);

    // One pixel per poll: 50 ms asked for, the first frame after it taken (51 ms).
    const auto reach = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.helloX == 101; });
    ASSERT_NE(reach, frames.end());
    EXPECT_NEAR(reach->at, 101 * 51, 51);

    // Moved to the pressed position, outside the range: a step further when it
    // was heading right, then back at the same speed.
    const auto moved =
        std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.at > 17000 + frameMs; });
    ASSERT_NE(moved, frames.end());
    EXPECT_EQ(moved->helloY, 50);
    EXPECT_GE(moved->helloX, 150);
    int highest = moved->helloX;
    int last = moved->helloX;
    for (auto it = moved; it != frames.end(); ++it) {
        EXPECT_EQ(it->helloY, 50);
        EXPECT_LE(std::abs(it->helloX - last), 1);
        highest = std::max(highest, it->helloX);
        last = it->helloX;
    }
    EXPECT_EQ(highest, heading > 0 ? 151 : 150);
    EXPECT_NEAR(last, highest - (21000 - 17000) / 51, 2);
}

TEST_F(MainSceneTest, TheReadOutChangesOnlyWhenAMoveRepeatsThePosition)
{
    // The first move at (0, 0) repeats the start position (0, 0).
    ASSERT_EQ(runMain("300 move 320 240\n"
                      "1500 move 420 190\n"       // (100, -50): no change
                      "2500 move 420 190\n"       // repeated: the read-out
                      "3000 move 290 310\n"       // (-30, 70): no change
                      "3500 click left 290 310\n" // a press is no move: no change
                      "4000 move 291 310\n",
                      4500),
              0)
        << backend.debugText();

    // It changed after the moves at 300 and 2500 only.
    const std::vector<std::size_t> changed = readOutChanges();
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(frames[changed[0]].readOut, "");
    for (std::size_t i = 1; i < 3; ++i) {
        const int move = i == 1 ? 300 : 2500;
        const Frame& before = frames[changed[i] - 1];
        EXPECT_GE(before.at, move - 1);
        EXPECT_LE(before.at, move + frameMs);
    }
    EXPECT_EQ(frames[changed[1]].readOut.rfind("x=0 y=0 fps=", 0), 0u) << frames[changed[1]].readOut;

    // The pointer, and the rate and time of the frame before the move.
    const Frame& before = frames[changed[2] - 1];
    int x = 0, y = 0, fps = 0, t = 0;
    const std::string& readOut = frames[changed[2]].readOut;
    ASSERT_EQ(std::sscanf(readOut.c_str(), "x=%d y=%d fps=%d t=%d", &x, &y, &fps, &t), 4) << readOut;
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, -50);
    EXPECT_EQ(t, before.time);
    EXPECT_EQ(fps, static_cast<int>(before.fps));
    EXPECT_EQ(fps, 58) << "a frame every 17 ms";

    // The click moved "hello world" and nothing else.
    EXPECT_EQ(frames.back().helloY, 70);
    EXPECT_GT(frames.back().at, 4400);

    // The frame: backdrop, "hello world" near where it was clicked, the framed
    // EXIT, the read-out at the top and the cursor at the pointer.
    expectFrameMatchesGolden(backend.display.lastFrame(), "developer-scene");
}

TEST_F(MainSceneTest, ClickingExitEndsTheProgram)
{
    int right = 0, bottom = 0;
    const int status = runMain("", 5000, [&] {
        // The word's measured box: just beside it is a miss, its corner a hit.
        const Ombrel::Text& exit = mainScene.exitText;
        right = exit.right();
        bottom = exit.bottom();
        EXPECT_GT(exit.width, 20);
        EXPECT_GT(exit.height, 10);
        press(300, right + 1, 200);
        press(600, right, bottom);
    });
    ASSERT_EQ(status, 0) << backend.debugText();

    const auto missed =
        std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.at > 300 + frameMs; });
    ASSERT_NE(missed, frames.end());
    EXPECT_EQ(missed->helloY, 200) << "the miss moved hello world";
    EXPECT_GE(missed->helloX, right);
    EXPECT_LE(frames.back().at, 600 + frameMs) << "no frame after the click on EXIT";
    EXPECT_LT(backend.elapsed, 700u) << "the program ended at the click, not at the run limit";
}

} // namespace
