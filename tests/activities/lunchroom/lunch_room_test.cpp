// The lunch room through the real main loop on the headless backend: one order
// served from a food machine and the drink machine wins the level; a level clock
// that runs out loses it and the same level starts again.
#include "activities/lunchroom/lunch_room.h"

#include "engine/core/scene.h"
#include "game/player_profile.h"
#include "tests/activities/lunchroom/lunch_pictures.h"
#include "tests/activities/lunchroom/lunch_room_probe.h"
#include "tests/game/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using GameTest::picture;

// Stage coordinates have their origin in the middle of the 640 by 480 screen, which is why at()
// and clickAt() add half the size to each position.
constexpr int stageW = 640, stageH = 480;

// Where the test's records place the room (stage coordinates).
using namespace LunchTest;     // where the machines stand
constexpr int trayX = 0, trayY = 170;
constexpr int sendX = 100, sendY = 170;
// The pictures are numbered from 1 to 5, while the frame indexes the probe reports count from 0,
// so the last frame of the clock and of the meter is index 4.
constexpr int clockFrames = 5, meterFrames = 5;

// One sample of the room, taken after each pass of the main loop. The tests look for the moment a
// value first changes, so the defaults stand for a room where nothing has happened yet.
struct Frame {
    int at = 0;
    int level = 0;
    int orderIndex = 0;
    bool started = false;
    bool running = false;
    bool trayShown = false;
    bool holding = false;
    int trayIds = 0;
    int clockFrame = 0;
    int meterFrame = 0;
    std::string remaining;      // the remaining-orders picture
    bool spinning = false;      // the order spinner runs
    bool secondDrumFood = false; // machine 2's only food is on its drum
    bool drumsInPlace = false;
};

// A test writes the player's records and the level data first, then calls runRoom once, then reads
// the collected frames. The scene loads both files itself, so writing either after the run has no
// effect on it.
class LunchRoomRun : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        Assets::WadWriter shared = LunchTest::activityPictures();
        shared.add(picture("bg4c_100", stageW, stageH, 0xFF306030u, 0, 0, 1000));
        write("data/activity.wad", shared.bytes());

        Assets::WadWriter room;
        // The level data below put only foods 5 and 9 on the drums.
        LunchTest::addMachines(room, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        room.add(picture("ga4cT_001", 120, 40, 0xFFC0C0C0u, trayX, trayY));
        room.add(picture("ga4cT_002", 120, 40, 0xFFE0C0C0u, trayX, trayY));
        const int placeX[4] = {-40, -10, 20, 45};
        for (int i = 0; i < 4; ++i) {
            room.add(picture(lunchName("ly4ctg_%3.3d", i + 1).chars(), 10, 10, 0xFF000000u, placeX[i], trayY));
        }
        room.add(picture("ly4cM_000", 200, 20, 0xFF202020u, 0, 200));
        // The loop bound is the same constant the tests do their sums with. A change in the number
        // of pictures moves the time at which the meter runs out.
        for (int f = 1; f <= meterFrames; ++f) {
            room.add(picture(lunchName("ga4cT_10%2.2d", f).chars(), 20, 40, 0xFFFF0000u, 250, 100));
        }
        for (int f = 1; f <= clockFrames; ++f) {
            room.add(picture(lunchName("ga4cck_0%2.2d", f).chars(), 30, 30, 0xFFFFFF00u, 250, 0));
        }
        // The number goes into the picture's name padded to two digits: n = 2 gives ga4cRM_002,
        // the name the first test expects in Frame::remaining.
        for (int n = 1; n <= 10; ++n) {
            room.add(picture(lunchName("ga4cRM_0%2.2d", n).chars(), 20, 20, 0xFF800080u, 250, -100));
            room.add(picture(lunchName("ga4cR_%2.2d1", n).chars(), 60, 40, 0xFFFFFFFFu, -250, -100));
            room.add(picture(lunchName("ga4cRS_%2.2d1", n).chars(), 60, 40, 0xFFFFF0F0u, -250, -100));
        }
        for (const char* name : {"ga4cSP_0", "ga4cta_0", "ga4ctb_0", "ga4ctc_0", "ga4ctd_0", "ga4cTI_0"}) {
            for (int f = 1; f <= 3; ++f) {
                room.add(picture(lunchName("%s%2.2d", name, f).chars(), 40, 40, 0xFF400040u, trayX + f * 10, trayY));
            }
        }
        room.add(picture("bu4cC_002", 30, 20, 0xFF00FFFFu, sendX, sendY));
        write("data/LunchRoom.wad", room.bytes());
    }

    // Every level file gets the same orders: order 1 is food 5 with drink 81, order 2 is two foods
    // 5. A level's line such as 1=2 names the order by the value on its right, so a value other
    // than 1 or 2 names nothing.
    void writeLevels(const std::string& levels)
    {
        const std::string text = levels +
                                 "[Orders]\r\n1\r\n\t5\r\n\t81\r\n2\r\n\t5\r\n\t5\r\n\r\n"
                                 "[Specials]\r\n1\r\n\t5\r\n\r\n";
        write("LunchRoomData.dat", Assets::Bytes(text.begin(), text.end()));
    }

    // Makes a player whose only card is the lunch room. currentLevel is the level the scene starts
    // with; either number may lie past the levels in the data, which some tests use on purpose.
    void writeRecords(int maxLevel, int currentLevel)
    {
        const std::string text = "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n[Gaddle]\r\nCards\r\n\tLunchRoom\r\n"
                                 "\t\tMaxLevel=" + std::to_string(maxLevel) + "\r\n\t\tCurrentLevel=" +
                                 std::to_string(currentLevel) + "\r\n\t\tKeyCardsGiven=0\r\nTimePlaying=0\r\n\r\n";
        write("grumkins.dat", Assets::Bytes(text.begin(), text.end()));
    }

public:
    // Static and public because the parameter tables further down build level texts outside any
    // fixture. The two times work differently: timePerOrder=1 moves the patience meter one frame a
    // second, while timeForLevel=1 spreads one second over all five clock frames. A test that
    // wants only one of them to run out gives the other 100.
    static std::string level(int n, int timePerOrder, int timeForLevel, const char* orders)
    {
        std::string text = "[Level" + std::to_string(n) + "]\r\ntimePerOrder=" + std::to_string(timePerOrder) +
                           "\r\ntimeForLevel=" + std::to_string(timeForLevel) + "\r\norders\r\n" + orders;
        for (int m = 1; m <= 3; ++m) {
            // Machine 1 holds food 5 all round, so whichever food stops in the window is a 5.
            text += "Machine" + std::to_string(m) + "\r\n\tmoveAngle=10\r\n\toffsetAngle=0\r\n\tfoods\r\n";
            // Four foods stand a quarter turn apart. A full turn takes 1.8 s, so the next one is
            // at the window within about 450 ms, whereas a lone food 9 may need the whole turn.
            // The waits in the click scripts rest on this.
            text += m == 1 ? "\t\t5\r\n\t\t5\r\n\t\t5\r\n\t\t5\r\n" : "\t\t9\r\n";
        }
        return text + "\r\n";
    }

protected:
    std::string at(int x, int y) const { return std::to_string(x + stageW / 2) + " " + std::to_string(y + stageH / 2); }
    // One line of the input script. For example, click(2900, 100, 170) gives "2900 click left 420
    // 410".
    std::string click(int ms, int x, int y) const { return std::to_string(ms) + " click left " + at(x, y) + "\n"; }
    // Lets serveOrderOne, a free function, use this fixture's click. The returned function keeps a
    // pointer to the fixture and must not outlive it.
    std::function<std::string(int, int, int)> clicker() const
    {
        return [this](int ms, int x, int y) { return click(ms, x, y); };
    }

    int runRoom(const std::string& script, int runLimit)
    {
        stage.startScene = "LunchRoom";
        // The hook has to be in place before run() starts the loop. It appends to frames without
        // clearing them, so a second run in the same test would mix its samples with the first.
        stage.afterFrame = [this] {
            Frame frame;
            frame.at = static_cast<int>(backend.elapsed);
            // The level comes from the player's profile and not from the scene, so the tests see
            // what a win or a loss did to the record.
            frame.level = PlayerProfile::instance()->currentLevel("LunchRoom");
            frame.orderIndex = LunchRoomProbe::orderIndex();
            frame.started = LunchRoomProbe::started();
            frame.running = LunchRoomProbe::running();
            frame.trayShown = LunchRoomProbe::trayShown();
            frame.holding = LunchRoomProbe::holding();
            frame.trayIds = static_cast<int>(LunchRoomProbe::trayIds().size());
            frame.clockFrame = LunchRoomProbe::clockFrame();
            frame.spinning = LunchRoomProbe::spinning();
            frame.meterFrame = LunchRoomProbe::meterFrame();
            frame.remaining = LunchRoomProbe::remaining();
            frame.secondDrumFood = LunchRoomProbe::secondDrumFood();
            frame.drumsInPlace = LunchRoomProbe::drumsInPlace();
            frames.push_back(frame);
        };
        return run(stage, script, runLimit);
    }

    // Levels played: a new level waits for the first machine button again, so
    // each restart ends a stretch of running frames.
    int levelStarts() const
    {
        // Begins at 1 because the first level has no running stretch before it. The samples idle,
        // running, running, idle give 2; a level still running when the run ends adds nothing
        // more.
        int starts = 1;
        bool was = false;
        for (const Frame& frame : frames) {
            // Counts only the change from running to not running. The condition groups as (was &&
            // !running) ? 1 : 0 before the addition.
            starts += was && !frame.running ? 1 : 0;
            was = frame.running;
        }
        return starts;
    }

    GameTest::RecordingStage stage{"LunchRoom", stageW, stageH};
    std::vector<Frame> frames;
};

// Food 5 from machine 1 and drink 81, sent at 2900: order 1 of the test's data.
std::string serveOrderOne(const std::function<std::string(int, int, int)>& click)
{
    // This click also sets the level running. The food is taken 800 ms later, longer than the
    // quarter turn the drum may still need, and the poured drink is taken 500 ms after its button.
    // A shorter gap could click on something that is not there yet.
    return click(800, machineX[0], spinY) +          // the drum stops at the next 5
           click(1600, machineX[0], windowY - 1) +   // the 5 in the open door
           click(1800, trayX, trayY) +
           click(2000, drinkButtonX, drinkButtonY) + // drink 81
           click(2500, pourX, pourY) +
           click(2700, trayX, trayY) +
           click(2900, sendX, sendY);
}

// Both levels are in the data and MaxLevel is 2, so the win has a next level to go to. The run
// goes on 1.6 s past the send click to let that level start.
TEST_F(LunchRoomRun, ServedOrderWinsTheLevel)
{
    writeRecords(2, 1);
    writeLevels(level(1, 100, 100, "\t1=1\r\n") + level(2, 100, 100, "\t1=2\r\n"));
    ASSERT_EQ(runRoom(serveOrderOne(clicker()), 4500), 0) << backend.debugText();

    auto firstAt = [this](auto holds) {
        for (const Frame& frame : frames) {
            if (holds(frame)) {
                return frame.at;
            }
        }
        // With -1 for "not seen", an upper bound alone would pass for something that never
        // happened. That is why the checks below pair it with a lower bound.
        return -1;
    };
    EXPECT_LT(firstAt([](const Frame& f) { return f.running; }), 0 + 900) << "running from the spin button";
    EXPECT_GT(firstAt([](const Frame& f) { return f.running; }), 800);
    const int held = firstAt([](const Frame& f) { return f.holding; });
    EXPECT_GE(held, 1600) << "the food is taken by the click on it";
    EXPECT_LT(held, 1700);
    EXPECT_GE(firstAt([](const Frame& f) { return f.trayIds == 2; }), 2700) << "food and drink on the tray";
    const int served = firstAt([](const Frame& f) { return f.orderIndex == 1; });
    EXPECT_GE(served, 2900);
    EXPECT_LT(served, 3000);
    EXPECT_EQ(frames.back().level, 2) << "the won level moved the player on";
    // The first sample after 700 ms comes ahead of the click at 800, so it shows the orders of a
    // level nobody has played yet.
    const auto shown = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.at > 700; });
    ASSERT_NE(shown, frames.end());
    EXPECT_EQ(shown->remaining, "ga4cRM_002") << "one order left, counted with the one shown";
    EXPECT_EQ(levelStarts(), 2) << "level 2 started after the win";
    // Checked on every frame, so it covers turning, stopping, taking a food and the change to
    // level 2.
    for (const Frame& frame : frames) {
        EXPECT_TRUE(frame.drumsInPlace) << "at " << frame.at;
    }
    const std::vector<std::string> voices = voicesPlayed();
    // The names have equal length and differ in their last digits, so comparing them as text
    // selects the numbers 001 to 005. Any one of them will do.
    const bool completion = std::any_of(voices.begin(), voices.end(), [](const std::string& v) {
        return v >= "vo4cSC_001" && v <= "vo4cSC_005";
    });
    EXPECT_TRUE(completion) << backend.debugText();
}

// The data end at level 1, so the level after the win has no topic.
TEST_F(LunchRoomRun, WinningTheLastLevelInTheDataStartsAgainAtLevelOne)
{
    writeRecords(1, 1);
    writeLevels(level(1, 100, 100, "\t1=1\r\n"));
    ASSERT_EQ(runRoom(serveOrderOne(clicker()), 4500), 0) << backend.debugText();
    // Level 1 at the end would look the same if the order had never been served. A frame with
    // order index 1 proves that the win came first.
    EXPECT_GE(std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.orderIndex == 1; }), 1);
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("LunchRoom"), 1) << "MaxLevel set back to the data's last level";
    EXPECT_EQ(levelStarts(), 2);
}

// The tray carries food 9 and drink 81, while order 1 asks for food 5 and drink 81.
TEST_F(LunchRoomRun, WrongTraySplatsAndTheSameOrderComesBack)
{
    writeRecords(1, 1);
    writeLevels(level(1, 100, 100, "\t1=1\r\n"));
    // The lone food goes round once in 1.8 s: by 2800 it stands in the open door.
    const std::string script = click(800, machineX[1], spinY) +      // machine 2 holds only food 9
                               click(2900, machineX[1], windowY - 1) +
                               click(3100, trayX, trayY) +
                               click(3300, drinkButtonX, drinkButtonY) +
                               click(3800, pourX, pourY) +
                               click(4000, trayX, trayY) +
                               click(4200, sendX, sendY);
    ASSERT_EQ(runRoom(script, 6200), 0) << backend.debugText();

    int takenAt = -1, sentAt = -1, backAt = -1;
    bool spinnerAgain = false;
    for (const Frame& frame : frames) {
        EXPECT_EQ(frame.orderIndex, 0) << "a wrong tray keeps the order, at " << frame.at;
        // The probe also answers false while the machines are not built yet, so frames up to 1000
        // ms are left out. After that, false means the food has been lifted off the drum.
        if (takenAt < 0 && !frame.secondDrumFood && frame.at > 1000) {
            takenAt = frame.at;
        }
        if (sentAt < 0 && frame.at >= 4200 && !frame.trayShown) {
            sentAt = frame.at;
        }
        // Needs sentAt first, because the tray is also shown before it is sent. Both cannot be set
        // by the same frame, as one wants the tray hidden and the other wants it shown.
        if (sentAt >= 0 && backAt < 0 && frame.trayShown) {
            backAt = frame.at;
        }
        // Looks only at frames from the send click on; the spinner may run before that.
        spinnerAgain = spinnerAgain || (frame.at >= 4200 && frame.spinning);
    }
    EXPECT_GE(takenAt, 2900);
    EXPECT_LT(takenAt, 3000);
    // If the tray never vanished, sentAt stays -1 and passes here, but backAt then stays -1 too
    // and fails the next check.
    EXPECT_LT(sentAt, 4300) << "the splat takes the tray away";
    // The order delay of 1000 ms, then the tray's own 300 ms.
    EXPECT_GE(backAt, 4200 + 1000 + 300);
    EXPECT_LT(backAt, 4200 + 1000 + 600);
    EXPECT_FALSE(spinnerAgain) << "the same order comes back without the spinner";
    EXPECT_TRUE(frames.back().secondDrumFood) << "the food went back onto its drum";
    EXPECT_EQ(frames.back().trayIds, 0);
    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_NE(std::find(voices.begin(), voices.end(), "vo4cSO_001"), voices.end());
}

TEST_F(LunchRoomRun, OneClickOnAnExitOnlyArmsIt)
{
    // A confirmed exit would switch to the locker, which this run does not have.
    writeRecords(1, 1);
    writeLevels(level(1, 100, 100, "\t1=1\r\n"));
    // The click lands at pixel 40 40, in the upper left corner of the screen. One click must leave
    // the scene armed but not leaving.
    ASSERT_EQ(runRoom(click(800, -280, -200), 2000), 0) << backend.debugText();
    EXPECT_EQ(lunchRoomScene.leaving, 0);
    EXPECT_EQ(lunchRoomScene.lockerClickArmed, 1);
}

// The level clock gets 100 seconds, so within this run only the patience can end the level.
TEST_F(LunchRoomRun, PatienceRunsOutStepByStep)
{
    writeRecords(1, 1);
    writeLevels(level(1, 1, 100, "\t1=1\r\n"));
    ASSERT_EQ(runRoom(click(800, machineX[0], spinY), 5600), 0) << backend.debugText();
    // One step a second from the first machine button; the fifth frame ends the level.
    int steps[meterFrames] = {-1, -1, -1, -1, -1};
    int restarted = -1;
    bool was = false;
    for (const Frame& frame : frames) {
        if (frame.at < 800) {
            EXPECT_EQ(frame.meterFrame, 0) << frame.at;
        }
        // Keeps the first time each meter frame was seen, indexed by the frame itself. Index 0 is
        // filled before the click.
        if (steps[frame.meterFrame] < 0) {
            steps[frame.meterFrame] = frame.at;
        }
        if (restarted < 0 && was && !frame.running) {
            restarted = frame.at;
        }
        was = frame.running;
    }
    // Frame k is due k seconds after the click at 800, so frame 3 falls between 3800 and 4000. The
    // last frame, index 4, is left out because the level ends with it; its time is checked through
    // restarted instead.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_GE(steps[k], 800 + 1000 * k) << k;
        EXPECT_LT(steps[k], 800 + 1000 * k + 200) << k;
    }
    EXPECT_GE(restarted, 800 + 4000);
    EXPECT_LT(restarted, 800 + 4200);
    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_NE(std::find(voices.begin(), voices.end(), "vo4cSS_001"), voices.end()) << "frame 1";
    const bool nearlyOut = std::find(voices.begin(), voices.end(), "vo4cSS_002") != voices.end() ||
                           std::find(voices.begin(), voices.end(), "vo4cSH_001") != voices.end();
    EXPECT_TRUE(nearlyOut) << "the frame before the last";
    // Lost patience draws from the voices 010 to 012, a run-out level clock from 006 to 009, so
    // the voice tells which of the two ended the level.
    const bool lost = std::any_of(voices.begin(), voices.end(), [](const std::string& v) {
        return v >= "vo4cSC_010" && v <= "vo4cSC_012";
    });
    EXPECT_TRUE(lost);
    EXPECT_EQ(frames.back().level, 1);
}

// The reverse of the patience test: one second for the level and 100 for the patience. The data
// hold only level 3, which is also the player's level.
TEST_F(LunchRoomRun, LevelClockRunningOutRestartsTheLevel)
{
    writeRecords(3, 3);
    writeLevels(level(3, 100, 1, "\t1=1\r\n"));
    ASSERT_EQ(runRoom(click(800, machineX[0], spinY), 3000), 0) << backend.debugText();

    int clockOut = -1;
    int highestFrame = 0;
    bool was = false;
    for (const Frame& frame : frames) {
        if (frame.at < 800) {
            EXPECT_EQ(frame.clockFrame, 0) << "no clock before the first machine button, at " << frame.at;
        }
        // The highest frame is followed only up to the first restart, so that it describes the
        // level that was lost and not the one after it.
        if (clockOut < 0) {
            highestFrame = std::max(highestFrame, frame.clockFrame);
            if (was && !frame.running) {
                clockOut = frame.at;    // the level started again
            }
        }
        was = frame.running;
    }
    // Five frames of 200 ms: the last one is reached after four steps, and the
    // level ends in that step.
    EXPECT_EQ(highestFrame, clockFrames - 2);
    // Four steps of 200 ms after the click at 800 give 1600; the check allows 400 ms more.
    EXPECT_GE(clockOut, 800 + 800);
    EXPECT_LT(clockOut, 800 + 1200);
    EXPECT_EQ(frames.back().level, 3) << "a lost level is played again";
    EXPECT_EQ(levelStarts(), 2);
    const std::vector<std::string> voices = voicesPlayed();
    const bool lost = std::any_of(voices.begin(), voices.end(), [](const std::string& v) {
        return v >= "vo4cSC_006" && v <= "vo4cSC_009";
    });
    EXPECT_TRUE(lost) << backend.debugText();
}

// A level file the reader cannot take stops the program with its fatal error,
// and the orderly shutdown after it (the scene's end and leave) touches nothing
// the scene freed.
TEST_F(LunchRoomRun, ALevelFileWithASyntaxErrorEndsTheProgramInOrder)
{
    // The third line is indented by three tabs below a line with none, a jump in depth the reader
    // refuses. The expected message gives that line's number.
    const std::string bad = "[Level1]\r\nname=1\r\n\t\t\tdeep\r\n";
    writeRecords(1, 1);
    write("LunchRoomData.dat", Assets::Bytes(bad.begin(), bad.end()));
    // These tests do not use runRoom, because the run is meant to end in the fatal error and no
    // frame samples are needed.
    stage.startScene = "LunchRoom";
    EXPECT_EQ(runToFatal(stage, "", 3000), "Database LunchRoomData error line 3: over nested");
}

TEST_F(LunchRoomRun, AMissingLevelFileEndsTheProgramNamingIt)
{
    writeRecords(1, 1);
    // remove() does nothing when the file is not there, so the test holds whether or not one was
    // written before.
    std::filesystem::remove(root / "LunchRoomData.dat");
    stage.startScene = "LunchRoom";
    EXPECT_EQ(runToFatal(stage, "", 3000), "Database LunchRoomData: no file LunchRoomData.dat");
}


// A tray holds three foods and one drink, whichever kind is placed last: the
// machines of a kind that is full ignore the mouse until the tray is sent.
std::string clickAt(int ms, int x, int y)
{
    // Gives the same script line as LunchRoomRun::click, but needs no fixture, so the parameter
    // tables can call it.
    return std::to_string(ms) + " click left " + std::to_string(x + stageW / 2) + " " + std::to_string(y + stageH / 2) +
           "\n";
}

// Machine 1's drum holds four foods a quarter turn apart; the last one left
// comes round once in 1.8 s.
std::string takeFood(int t, int wait = 800)
{
    // The three clicks stop the drum, take the food and put it down. With the default wait,
    // takeFood(800) clicks at 800, 1600 and 1800, so the next one can start at 2000. For the last
    // food on the drum pass a wait above 1800 ms.
    return clickAt(t, machineX[0], spinY) + clickAt(t + wait, machineX[0], windowY - 1) +
           clickAt(t + wait + 200, trayX, trayY);
}

std::string takeDrink(int t)
{
    // The pour gets 500 ms before it is taken: takeDrink(4400) clicks at 4400, 4900 and 5100.
    return clickAt(t, drinkButtonX, drinkButtonY) + clickAt(t + 500, pourX, pourY) + clickAt(t + 700, trayX, trayY);
}

struct FullTrayCase {
    const char* name;
    std::string script;
    int lastPlacedAt;   // the last item that fits is on the tray by then
    int expectedIds;
};
// GoogleTest finds this function through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const FullTrayCase& c, std::ostream* os) { *os << c.name; }

class FullTray : public LunchRoomRun, public ::testing::WithParamInterface<FullTrayCase> {};

TEST_P(FullTray, KeepsTheFullKindOff)
{
    const FullTrayCase& c = GetParam();
    writeRecords(1, 1);
    writeLevels(level(1, 100, 100, "\t1=1\r\n"));
    // Three more seconds take in the surplus clicks. In the first case the fourth food is tried at
    // 5300, 7400 and 7600, and the run ends at 8200.
    ASSERT_EQ(runRoom(c.script, c.lastPlacedAt + 3000), 0) << backend.debugText();
    int most = 0;
    for (const Frame& frame : frames) {
        most = std::max(most, frame.trayIds);
        // By this time the last item that fits has been put down, so an item in the hand can only
        // come from the machine that should be ignoring the mouse.
        if (frame.at > c.lastPlacedAt) {
            EXPECT_FALSE(frame.holding) << "nothing more is taken, at " << frame.at;
        }
    }
    // The maximum catches an extra item that was on the tray only for a while; the last frame
    // shows that the tray also kept what it had.
    EXPECT_EQ(most, c.expectedIds);
    EXPECT_EQ(frames.back().trayIds, c.expectedIds);
}

// The first case fills the tray with three foods and a drink, the second holds one drink and one
// food and has room for foods only. The lambda names each test after its case, so the names must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Orders, FullTray,
    ::testing::Values(FullTrayCase{"FourthFoodAfterADrink",
                                   takeFood(800) + takeFood(2000) + takeFood(3200) + takeDrink(4400) +
                                       takeFood(5300, 2100),
                                   5200, 4},
                      FullTrayCase{"SecondDrinkAfterAFood", takeDrink(800) + takeFood(1700) + takeDrink(2900), 2800, 2}),
    [](const ::testing::TestParamInfo<FullTrayCase>& p) { return std::string(p.param.name); });

// The player's level lies past the data's last level: the scene goes back to
// level 1 at once, without a win and without a free first order.
TEST_F(LunchRoomRun, LevelWithoutTopicStartsAgainAtLevelOne)
{
    writeRecords(2, 2);
    writeLevels(level(1, 100, 100, "\t1=1\r\n"));
    ASSERT_EQ(runRoom(click(800, machineX[0], spinY) + click(1000, drinkButtonX, drinkButtonY), 2000), 0)
        << backend.debugText();
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("LunchRoom"), 1);
    // An order index above 0 in any frame would mean that the jump back to level 1 had counted an
    // order as served.
    for (const Frame& frame : frames) {
        EXPECT_EQ(frame.orderIndex, 0) << frame.at;
    }
    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_FALSE(std::any_of(voices.begin(), voices.end(), [](const std::string& v) {
        return v >= "vo4cSC_001" && v <= "vo4cSC_005";
    })) << "no level was won";
}

// Level data that could only be won or lost at once stop the program naming
// them, on entry and after a won level.
struct UnplayableCase {
    const char* name;
    std::string levels;
    std::string script;
    const char* message;
};
void PrintTo(const UnplayableCase& c, std::ostream* os) { *os << c.name; }

class UnplayableLevel : public LunchRoomRun, public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableLevel, StopsTheProgramNamingIt)
{
    const UnplayableCase& c = GetParam();
    // The player starts at level 1 and may go on to level 2, which the case with a bad second
    // level needs.
    writeRecords(2, 1);
    writeLevels(c.levels);
    plat::headless::Script script;
    std::string error;
    ASSERT_TRUE(plat::headless::parseScript(c.script, script, error)) << error;
    backend.load(script);
    // Ends the run at 6 s if the level data do not stop the program first; the checks on the exit
    // code and the message box then fail.
    backend.runLimit = 6000;
    backend.display.modeList = {{stageW, stageH, 32}};
    stage.startScene = "LunchRoom";
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 1);
    // The fatal path leaves noFree set, as in the program it ends.
    Ombrel::shuttingDown = 0;
    // These flags are global and outlive the run, so the next test in this process would start
    // with them still set.
    Ombrel::quitRequested = 0;
    // Exactly one box means the error was reported once. It has to be an ASSERT, since front() on
    // an empty list is undefined.
    ASSERT_EQ(backend.boxes.size(), 1u) << backend.debugText();
    EXPECT_NE(backend.boxes.front().text.find(c.message), std::string::npos) << backend.boxes.front().text;
}

const std::string firstClick = clickAt(800, drinkButtonX, drinkButtonY);

// The cases with firstClick have bad data in the level the player enters. AfterAWin has a good
// level 1 and serves its order, so that the bad level 2 is met only after the win.
INSTANTIATE_TEST_SUITE_P(
    Levels, UnplayableLevel,
    ::testing::Values(
        UnplayableCase{"NoOrderListed", LunchRoomRun::level(1, 100, 100, ""), firstClick,
                       "LunchRoomData Level1: orders holds no order"},
        UnplayableCase{"OrdersNamingNothing", LunchRoomRun::level(1, 100, 100, "\t1=77\r\n"), firstClick,
                       "LunchRoomData Level1: orders holds no order"},
        UnplayableCase{"NoPatience", LunchRoomRun::level(1, 0, 100, "\t1=1\r\n"), firstClick,
                       "LunchRoomData Level1: timePerOrder=0 is not above 0."},
        UnplayableCase{"NoLevelClock", LunchRoomRun::level(1, 100, 0, "\t1=1\r\n"), firstClick,
                       "LunchRoomData Level1: timeForLevel=0 is not above 0."},
        UnplayableCase{"NoTopicAtLevelOne", LunchRoomRun::level(2, 100, 100, "\t1=1\r\n"), firstClick,
                       "LunchRoomData Level1: the topic Level1 is missing."},
        UnplayableCase{"AfterAWin", LunchRoomRun::level(1, 100, 100, "\t1=1\r\n") + LunchRoomRun::level(2, -1, 100, "\t1=1\r\n"),
                       serveOrderOne(clickAt), "LunchRoomData Level2: timePerOrder=-1 is not above 0."}),
    [](const ::testing::TestParamInfo<UnplayableCase>& p) { return std::string(p.param.name); });

} // namespace
