// The level screen through the real main loop, reached from the test activity
// or started directly: the buttons open up to MaxLevel, a picked level and the
// departure voice, the picture and the locker button, the prompts.
#include "game/player_profile.h"
#include "tests/game/activity_fixture.h"
#include "tests/support/cases.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using GameTest::ActivityRun;
using GameTest::clickMs;
using GameTest::departureMs;
using GameTest::FrameRecord;
using GameTest::levelButtonX;
using GameTest::levelButtonY;
using GameTest::lockerProbe;
using GameTest::lunchRoom;

// The time checks below allow for whole frames of this length, so 2 * frameMs gives 34 ms of room.
constexpr int frameMs = 17;
// The wait after which the choice prompt must be heard again. The checks ask for strictly more
// than this between two starts.
constexpr int idleMs = 30000;

// What the level buttons showed at a moment of the visit.
struct ButtonState {
    bool shown = false;
    bool down = false;      // the down picture on the screen and visible
};

// Adds two views of a run to the activity fixture: a single snapshot of the level buttons, taken
// while the run goes on, and the start times of a voice, worked out afterwards from the recorded
// frames.
class LevelScreenTest : public ActivityRun {
protected:
    // Records the buttons once, at the first frame at or after t.
    void captureButtonsAt(int t)
    {
        // The snapshot has to be taken during the run, because the buttons are destroyed when the
        // screen is left. Once captured holds something, later frames leave it alone.
        onFrame = [this, t] {
            if (captured.empty() && static_cast<int>(backend.elapsed) >= t && Ombrel::currentScene == &levelScreen) {
                for (Button* button : levelScreen.levelButtons) {
                    captured.push_back({button->shown != 0,
                                        button->downImage.layer != nullptr && button->downImage.visible});
                }
            }
        };
    }

    // The times at which the prompt sound started the named voice.
    std::vector<int> promptStarts(const std::string& voice) const
    {
        std::vector<int> starts;
        // Only the change from silent to playing counts as a start. Frames off, on, on, off, on
        // give two starts, at the second and the fifth frame.
        bool before = false;
        for (const FrameRecord& frame : frames) {
            const bool now = frame.prompt == voice && frame.promptPlaying;
            if (now && !before) {
                starts.push_back(frame.at);
            }
            before = now;
        }
        return starts;
    }

    // k is the level number, counted from 1, while captured is indexed from 0.
    std::string clickOn(int k) const { return "click left " + at(levelButtonX(k), levelButtonY(k)); }

    std::vector<ButtonState> captured;
};

struct OpenCase {
    const char* name;
    int maxLevel, currentLevel;
};
// Lets GoogleTest print the case by its name in failure messages.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class LevelButtons : public LevelScreenTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(LevelButtons, OpenUpToMaxLevelWithTheCurrentOnePressed)
{
    const OpenCase& c = GetParam();
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", c.maxLevel, c.currentLevel, 0}});
    lastActivityName = "LunchRoom";
    // The snapshot at 300 ms comes before the click at 400 ms, so it shows the buttons as the
    // screen set them up.
    captureButtonsAt(300);
    // A click on the first closed button does nothing.
    const std::string script = c.maxLevel < 30 ? "400 " + clickOn(c.maxLevel + 1) + "\n" : "";
    ASSERT_EQ(runFrom("LevelScreen", script, 800), 0) << backend.debugText();

    // This has to stop the test on failure, since the loop below indexes thirty entries.
    ASSERT_EQ(captured.size(), 30u) << "thirty buttons built";
    for (int k = 1; k <= 30; ++k) {
        SCOPED_TRACE("level " + std::to_string(k));
        // With a highest level of 12 and a current one of 5, buttons 1 to 12 are shown, 13 to 30
        // are not, and only button 5 is down.
        EXPECT_EQ(captured[k - 1].shown, k <= c.maxLevel);
        EXPECT_EQ(captured[k - 1].down, k == c.currentLevel);
    }
    EXPECT_EQ(promptStarts("vo30RC_005").size(), 1u) << "the prompt on entry";
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("LunchRoom"), c.currentLevel);
    // firstFrame gives -1 when no frame matches, so this says that the screen was never left, not
    // even by the click on the closed button.
    EXPECT_EQ(firstFrame([](const FrameRecord& f) { return f.scene != "LevelScreen"; }), -1);
}

const OpenCase openCases[] = {
    {"MaxLevel1", 1, 1},
    {"MaxLevel12Current5", 12, 5},
    {"MaxLevel30Current30", 30, 30},
};
INSTANTIATE_TEST_SUITE_P(LevelScreen, LevelButtons, ::testing::ValuesIn(openCases), ZibTest::caseName);

TEST_F(LevelScreenTest, APickedLevelIsStoredAndTheActivityStartsThereAfterTheDepartureVoice)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 12, 5, 0}});
    lastActivityName = "LunchRoom";
    // The click on level 10 comes 100 ms after the one on level 9, while the first choice is still
    // being carried out. It must change neither the stored level nor the one started.
    ASSERT_EQ(runFrom("LevelScreen", "600 move " + at(levelButtonX(9), levelButtonY(9)) + "\n1000 " + clickOn(9) +
                                         "\n1100 " + clickOn(10) + "\n",
                      3000),
              0)
        << backend.debugText();

    EXPECT_EQ(PlayerProfile::instance()->currentLevel("LunchRoom"), 9);
    const int clicked = firstFrame([](const FrameRecord& f) { return f.clickPlaying; });
    ASSERT_GE(clicked, 1000);
    EXPECT_LE(clicked, 1000 + 2 * frameMs);
    // The departure voice once the click has ended, then the activity.
    const auto departing = [](const FrameRecord& f) {
        return (f.prompt == "vo30RC_006" || f.prompt == "vo30RC_007") && f.promptPlaying;
    };
    const int departure = firstFrame(departing);
    // The sounds follow each other, so each check starts from the time measured before it and not
    // from the script. The lower bound gives one frame of room, the upper one 200 ms and two
    // frames.
    ASSERT_GE(departure, clicked + clickMs - frameMs);
    EXPECT_LE(departure, clicked + clickMs + 200 + 2 * frameMs);
    const int entered = firstFrame([](const FrameRecord& f) { return f.scene == "LunchRoom"; });
    EXPECT_GE(entered, departure + departureMs - frameMs);
    EXPECT_LE(entered, departure + departureMs + 200 + 2 * frameMs);
    ASSERT_EQ(lunchRoom.starts.size(), 1u);
    EXPECT_EQ(lunchRoom.starts[0].level, 9) << "the second click came with the mouse off";
    EXPECT_EQ(lunchRoom.starts[0].music, "mu4c_300");
    EXPECT_TRUE(levelScreen.levelButtons.empty()) << "the buttons are destroyed on leaving";
}

// The picture and the locker button leave at once and without a voice.
struct LeaveCase {
    const char* name;
    int x, y;
    const char* scene;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveAtOnce : public LevelScreenTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveAtOnce, WithoutAVoiceAndWithTheLevelKept)
{
    const LeaveCase& c = GetParam();
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 12, 5, 0}});
    lastActivityName = "LunchRoom";
    ASSERT_EQ(runFrom("LevelScreen", "700 click left " + at(c.x, c.y) + "\n", 1200), 0) << backend.debugText();

    // Copied to a std::string so that the comparison in the lambda is by text.
    const std::string target = c.scene;
    const int entered = firstFrame([&](const FrameRecord& f) { return f.scene == target; });
    ASSERT_GE(entered, 700);
    // Two frames after the click leave no room for a click sound or a voice to be waited for.
    EXPECT_LE(entered, 700 + 2 * frameMs);
    EXPECT_TRUE(promptStarts("vo30RC_006").empty());
    EXPECT_TRUE(promptStarts("vo30RC_007").empty());
    // Level 5 is the current level written above, so leaving this way must not store another.
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("LunchRoom"), 5);
    // The two targets keep their entries in different records, so each is checked through its own.
    if (target == "LunchRoom") {
        ASSERT_EQ(lunchRoom.starts.size(), 1u);
        EXPECT_EQ(lunchRoom.starts[0].level, 5);
    } else {
        EXPECT_EQ(lockerProbe.entries.size(), 1u);
    }
}

const LeaveCase leaveCases[] = {
    {"PictureBackIntoTheActivity", GameTest::pictureX, GameTest::pictureY, "LunchRoom"},
    {"LockerButton", GameTest::lockerX, GameTest::exitY, "Locker"},
};
INSTANTIATE_TEST_SUITE_P(LevelScreen, LeaveAtOnce, ::testing::ValuesIn(leaveCases), ZibTest::caseName);

// Started without an activity played (a developer start): a picked level leads
// to the locker instead of a scene without a name.
TEST_F(LevelScreenTest, WithoutAnActivityPlayedAPickedLevelLeadsToTheLocker)
{
    writeRecords({{"MailRoom", 1, 1, 0}});
    lastActivityName = "";
    ASSERT_EQ(runFrom("LevelScreen", "700 " + clickOn(1) + "\n", 4000), 0) << backend.debugText();
    EXPECT_GE(firstFrame([](const FrameRecord& f) { return f.scene == "Locker"; }), 700);
    EXPECT_EQ(lockerProbe.entries.size(), 1u);
}

TEST_F(LevelScreenTest, TheIdlePromptComesEveryThirtySeconds)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 3, 2, 0}});
    lastActivityName = "LunchRoom";
    // The limit of 62000 ms leaves room for the third prompt: with the latest times allowed below
    // it starts at 34 + 2 * 30234 = 60502 ms.
    ASSERT_EQ(runFrom("LevelScreen", "", 2 * idleMs + 2000), 0) << backend.debugText();

    const std::vector<int> starts = promptStarts("vo30RC_005");
    // The prompt on entry and two repeats. The loop below indexes all three, so a wrong count
    // stops the test here.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_LE(starts[0], 2 * frameMs);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(starts[i] - starts[i - 1], idleMs);
        EXPECT_LE(starts[i] - starts[i - 1], idleMs + 200 + 2 * frameMs);
    }
}

TEST_F(LevelScreenTest, AfterTheFinalLevelTheCompletionVoiceComesFirst)
{
    // Dispatch is already at level 30, so the win brought about by the key at 300 ms is one of the
    // final level.
    writeRecords({{"MailRoom", 3, 1, 1}, {"Dispatch", 30, 30, 2}});
    ASSERT_EQ(runFrom("Dispatch", "300 key W\n", idleMs + 3000), 0) << backend.debugText();

    ASSERT_EQ(GameTest::dispatchRoom.wins.size(), 1u);
    EXPECT_EQ(GameTest::dispatchRoom.starts[0].music, "mu4g_300");
    const int entered = firstFrame([](const FrameRecord& f) { return f.scene == "LevelScreen"; });
    ASSERT_GE(entered, 300);
    const std::vector<int> completion = promptStarts("vo4gRB_001");
    ASSERT_EQ(completion.size(), 1u);
    // The completion voice takes the place of the prompt on entry, so it must be heard within the
    // first two frames of the screen.
    EXPECT_LE(completion[0], entered + 2 * frameMs);
    const std::vector<int> prompts = promptStarts("vo30RC_005");
    ASSERT_EQ(prompts.size(), 1u) << "the choice prompt only after 30 s";
    EXPECT_GT(prompts[0] - entered, idleMs);
    // The wait is measured from the entry to the screen and not from the end of the completion
    // voice.
    EXPECT_LE(prompts[0] - entered, idleMs + 200 + 3 * frameMs);
    EXPECT_EQ(finalLevelCompleted, 0) << "cleared by the level screen";
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("Dispatch"), 30);
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("Dispatch"), 30);
}

} // namespace

namespace {

TEST_F(LevelScreenTest, ARoundTripFromTheActivityStartsItsScriptAfresh)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 3, 3, 0}});
    // Starts with a space and ends the line, so a time can be put directly in front of it.
    const std::string exit = " click left " + at(GameTest::levelX, GameTest::exitY) + "\n";
    ASSERT_EQ(runFrom("LunchRoom", "100" + exit + "600" + exit + "4000 " + clickOn(2) + "\n", 7000), 0)
        << backend.debugText();

    const int screenAt = firstFrame([](const FrameRecord& f) { return f.scene == "LevelScreen"; });
    // These two bounds place the level screen after the second exit click, at 600 ms, and before
    // the pick of level 2 at 4000 ms, which would otherwise miss its button.
    ASSERT_GT(screenAt, 600);
    ASSERT_LT(screenAt, 4000);
    // One start for the first visit and one for the return. The checks below look at the second.
    ASSERT_EQ(lunchRoom.starts.size(), 2u);
    EXPECT_EQ(lunchRoom.starts[1].level, 2);
    EXPECT_EQ(lunchRoom.starts[1].music, "mu4c_200");
    EXPECT_TRUE(lunchRoom.starts[1].mouseOn) << "the mouse switched off by the exit is on again";
    // The level script runs from its top again: it starts the music.
    EXPECT_GE(firstFrame([](const FrameRecord& f) { return f.musicPlaying; }, lunchRoom.starts[1].at), 0);
    // What the first visit left behind must be gone: no departure is pending, and the graphics are
    // counted once although the activity was started twice.
    EXPECT_EQ(lunchRoom.leaving, 0);
    EXPECT_EQ(lunchRoom.graphicsAdded, 1);
}

} // namespace
