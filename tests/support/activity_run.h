#pragma once
// An activity of the tests' own on the activity scene base, run with the level
// screen through the real main loop: the pictures and sounds both need, the
// player records to start from, and a record of every frame (the scene, the
// voice channel, the level screen's prompt).
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "game/activity_scene.h"
#include "game/base_scene.h"
#include "game/game_state.h"
#include "game/level_screen.h"
#include "tests/support/scene_run.h"

#include <functional>
#include <string>
#include <vector>

namespace GameTest {

// Stage positions of the exit buttons and of the level screen's pictures
// (their records place them) on the 320 × 240 stage.
inline constexpr int stageW = 320, stageH = 240;
inline constexpr int lockerX = -130, levelX = 130, exitY = -100;
inline constexpr int pictureX = 0, pictureY = 80;
inline int levelButtonX(int k) { return -110 + (k - 1) % 10 * 24; }
inline int levelButtonY(int k) { return -40 + (k - 1) / 10 * 30; }

// How long the tests' sounds last.
inline constexpr int closingMs = 600;       // vo4aMC_013
inline constexpr int warningMs = 2000;      // vo30RC_008 and vo30RC_004
inline constexpr int departureMs = 400;     // vo30RC_006 and vo30RC_007
inline constexpr int clickMs = 200;         // fx30CK_001

// What the test activity saw as a level began (in its begin hook).
struct LevelStart {
    int at = 0;                 // ms since the run began
    int level = 0;
    std::string music;
    int indicatorFrame = -1;
    bool goldShown = false;
    bool mouseOn = false;
};

// What a won level left, right after completeLevel.
struct LevelWon {
    int maxLevel = 0;
    int currentLevel = 0;
    int finalLevel = 0;         // finalLevelCompleted
    int keyCard = 0;            // keyCardAwarded
    int goldCard = 0;           // goldCardEarned
    int cards = 0;              // cards held
};

// A leaf activity: its script starts the music and waits; W wins the level (the
// level-end sequence of the activities), N plays on at the next level, D and E
// take the exit buttons away and give them back.
class TestActivity : public ActivityScene {
public:
    TestActivity(const char* name, const char* backgroundName) : ActivityScene(name, backgroundName) {}

    void addGraphics() override { ++graphicsAdded; }
    void begin() override;
    void end() override { ends.push_back(elapsedNow()); }
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;

    static int elapsedNow();

    int graphicsAdded = 0;
    bool winRequested = false;
    bool goldShownAtWin = false;
    bool fanfareAtWin = false;
    std::vector<LevelStart> starts;
    std::vector<int> ends;
    std::vector<LevelWon> wins;

private:
    Ombrel::TaskBody winLevel();
};

extern TestActivity lunchRoom;      // "LunchRoom", music mu4c_
extern TestActivity dispatchRoom;   // "Dispatch", completion voice vo4gRB_001

// The locker as the activities see it: it counts its visits.
class LockerProbe : public Base_Scene {
public:
    LockerProbe() : Base_Scene("Locker") {}
    void begin() override { entries.push_back(TestActivity::elapsedNow()); }
    std::vector<int> entries;
};
extern LockerProbe lockerProbe;

// One frame's end.
struct FrameRecord {
    int at = 0;
    std::string scene;
    std::string voice;          // the voice channel's name
    bool voicePlaying = false;
    std::string prompt;         // the level screen's prompt sound
    bool promptPlaying = false;
    bool clickPlaying = false;
    bool musicPlaying = false;  // the current activity's level music
};

class ActivityRun : public SceneRun {
public:
    // The records of Gaddle, signed in, holding these cards (name, MaxLevel,
    // CurrentLevel, KeyCardsGiven), with that play time.
    struct Card {
        const char* name;
        int maxLevel;
        int currentLevel;
        int given;
    };

protected:
    void SetUp() override;
    void writeRecords(const std::vector<Card>& cards, int timePlaying = 0);

    // Runs from the start scene under the script, recording every frame.
    int runFrom(const char* start, const std::string& script, int runLimit);

    std::string at(int x, int y) const { return SceneRun::at(stage, x, y); }
    std::string click(int ms, int x, int y) const { return SceneRun::click(stage, ms, x, y); }

    // The first frame at or after from at which the condition holds; -1 when none.
    int firstFrame(const std::function<bool(const FrameRecord&)>& holds, int from = 0) const;

    RecordingStage stage{"LunchRoom", stageW, stageH};
    std::function<void()> onFrame;     // called after each frame is recorded
    std::vector<FrameRecord> frames;
};

} // namespace GameTest
