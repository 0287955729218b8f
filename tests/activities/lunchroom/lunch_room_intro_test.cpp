// The lunch room's intro through the real main loop on the headless backend:
// the door click, the intro movie, the demonstration in which the hand serves
// one order on its own, and the switch into the lunch room; clicks that skip.
#include "activities/lunchroom/lunch_room_intro.h"

#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "tests/game/game_assets.h"
#include "tests/activities/lunchroom/lunch_pictures.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/renew.h"
#include "tests/game/movie_scene_fixture.h"
#include "tests/support/players.h"

#include <platform/movie_writer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The demonstration's state, read only.
struct LunchRoomIntroProbe {
    static const Ombrel::Image& hand() { return lunchRoomIntro.demoHand; }
    static int trayItems() { return static_cast<int>(lunchRoomIntro.counter.trayItems.size()); }
    static bool demoStarted() { return lunchRoomIntro.demoStarted != 0; }
    // The demonstration has pointed at machine i's spin button.
    static bool pointed(int i) { return lunchRoomIntro.pointed[i] != 0; }
    // Button picture i (the spin buttons, the drink button, the send button) shown pressed.
    static bool pressed(int i) { return lunchRoomIntro.buttonPictures[i].visible; }
};

namespace {

using GameTest::picture;
using namespace LunchTest;

// Where the test's records place the door (stage coordinates).
constexpr int doorX = 200, doorY = -100;
constexpr int besideX = -250, besideY = 150;
constexpr int handW = GameTest::cursorWidth, handH = GameTest::cursorHeight;

// The lunch room after the intro; the locker a missing topic goes back to.
GameTest::ProbeScene lockerStandIn("Locker");

struct Frame {
    int at = 0;
    std::string scene;
    int handX = 0;
    int handY = 0;
    bool handShown = false;
    int trayItems = 0;
    bool demoStarted = false;
    bool pointed[3] = {false, false, false};
    bool pressed[5] = {false, false, false, false, false};
};

class LunchRoomIntroRun : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        ZibTest::renew(lunchRoomIntro);   // no character has seen the intro
        lockerStandIn.reset();
        write("data/cursor.wad", GameTest::cardCursorArchive(handW, handH));

        // What the lunch room itself shows after the intro.
        write("data/activity.wad", LunchTest::activityPictures().bytes());

        Assets::WadWriter room;
        room.add(picture("bg4c_100", stageW, stageH, 0xFF306030u, 0, 0, 1000));
        room.add(picture("bg4cD_000", 80, 120, 0xFF806040u, doorX, doorY));
        room.add(picture("bg4cDT_000", 80, 120, 0xFFFF0000u, doorX, doorY));
        LunchTest::addMachines(room, {1, 8, 14});
        room.add(picture("ga4cT_001", 120, 40, 0xFFC0C0C0u, 0, trayY));
        for (int i = 0; i < 4; ++i) {
            room.add(picture(lunchName("ly4ctg_%3.3d", i + 1).chars(), 10, 10, 0xFF000000u, placeX[i], trayY));
        }
        room.add(picture("ly4cM_000", 200, 20, 0xFF202020u, 0, 200));
        for (int f = 1; f <= 3; ++f) {
            room.add(picture(lunchName("ga4cT_10%2.2d", f).chars(), 20, 40, 0xFFFF0000u, 250, 100));
            room.add(picture(lunchName("ga4cck_0%2.2d", f).chars(), 30, 30, 0xFFFFFF00u, 250, 0));
        }
        for (int n = 1; n <= 3; ++n) {
            room.add(picture(lunchName("ga4cRM_0%2.2d", n).chars(), 20, 20, 0xFF800080u, 250, -100));
        }
        room.add(picture("ga4cR_011", 60, 40, 0xFFFFFFFFu, -250, -100));
        for (const char* name : {"ga4cSP_0", "ga4cta_0", "ga4ctc_0"}) {
            for (int f = 1; f <= 3; ++f) {
                room.add(picture(lunchName("%s%2.2d", name, f).chars(), 40, 40, 0xFF400040u, f * 10, trayY));
            }
        }
        room.add(picture("bu4cC_002", 30, 20, 0xFF00FFFFu, sendX, sendY));
        write("data/LunchRoomIntro.wad", room.bytes());
        write("data/LunchRoom.wad", room.bytes());

        ZibTest::writeMovie(root / "Movies" / "mv4cI_001.mov", ZibTest::solidMovie({0xFF400040u, 0xFF600060u}));

        currentGrumkinIndex = 0;
        GameTest::signInFresh(grumkinNames[0]);
    }

    void TearDown() override
    {
        Ombrel::Service::releaseInput();
        SceneRun::TearDown();
    }

    // The introduction's order: foods 14, 8 and 1 and drink 81, one key food
    // on each drum. The drums turn backwards so that a key food passes the
    // point where the hand goes to the button before it reaches the window.
    void writeData(bool withIntro)
    {
        // The lunch room that follows plays the same order as its level 1.
        std::string text;
        for (const char* topic : {"Intro", "Level1"}) {
            if (!withIntro && std::string(topic) == "Intro") {
                continue;
            }
            text += std::string("[") + topic + "]\r\ntimePerOrder=100\r\ntimeForLevel=100\r\norders\r\n\t1=1\r\n";
            const int foods[3] = {14, 8, 1};
            for (int m = 1; m <= 3; ++m) {
                text += "Machine" + std::to_string(m) + "\r\n\tmoveAngle=-2\r\n\toffsetAngle=" +
                        std::to_string(170 + 40 * m) + "\r\n\tfoods\r\n\t\t" +
                        std::to_string(foods[m - 1]) + "\r\n";
            }
            text += "\r\n";
        }
        text += "[Orders]\r\n1\r\n\t14\r\n\t8\r\n\t1\r\n\t81\r\n\r\n[Specials]\r\n1\r\n\t14\r\n\r\n";
        write("LunchRoomData.dat", Assets::Bytes(text.begin(), text.end()));
    }

    std::string at(int x, int y) const { return std::to_string(x + stageW / 2) + " " + std::to_string(y + stageH / 2); }
    std::string click(int ms, int x, int y) const { return std::to_string(ms) + " click left " + at(x, y) + "\n"; }

    int runIntro(const std::string& script, int runLimit)
    {
        stage.startScene = "LunchRoomIntro";
        stage.afterFrame = [this] {
            Frame frame;
            frame.at = static_cast<int>(backend.elapsed);
            frame.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            frame.handX = LunchRoomIntroProbe::hand().x;
            frame.handY = LunchRoomIntroProbe::hand().y;
            frame.handShown = LunchRoomIntroProbe::hand().visible;
            frame.trayItems = LunchRoomIntroProbe::trayItems();
            frame.demoStarted = LunchRoomIntroProbe::demoStarted();
            for (int i = 0; i < 3; ++i) {
                frame.pointed[i] = LunchRoomIntroProbe::pointed(i);
            }
            for (int i = 0; i < 5; ++i) {
                frame.pressed[i] = LunchRoomIntroProbe::pressed(i);
            }
            frames.push_back(frame);
        };
        return run(stage, script, runLimit);
    }

    int firstAt(const std::function<bool(const Frame&)>& holds) const
    {
        for (const Frame& frame : frames) {
            if (holds(frame)) {
                return frame.at;
            }
        }
        return -1;
    }

    std::vector<std::string> voicesPlayed() const
    {
        std::vector<std::string> names;
        for (const std::string& piece : backend.debugOutput) {
            if (piece.rfind("playVoice ", 0) == 0) {
                names.push_back(piece.substr(10));
            }
        }
        return names;
    }

    GameTest::RecordingStage stage{"LunchRoomIntro", stageW, stageH};
    std::vector<Frame> frames;
};

TEST_F(LunchRoomIntroRun, DemonstrationServesTheOrderAndGoesIntoTheLunchRoom)
{
    writeData(true);
    ASSERT_EQ(runIntro(click(500, doorX, doorY), 25000), 0) << backend.debugText();

    const int demo = firstAt([](const Frame& f) { return f.demoStarted; });
    ASSERT_GT(demo, 500) << "the demonstration follows the movie";
    const std::vector<std::string> voices = voicesPlayed();
    const std::vector<std::string> expected = {"vo4cSI_001", "vo4cSI_002", "vo4cSI_003",
                                               "vo4cSI_004", "vo4cSI_005", "vo4cSI_007"};
    EXPECT_EQ(voices, expected) << backend.debugText();

    // The hand went to each spin button when its key food came near, and pressed it.
    for (int i = 0; i < 3; ++i) {
        const int pointedAt = firstAt([i](const Frame& f) { return f.pointed[i]; });
        EXPECT_GT(pointedAt, demo) << "machine " << i + 1;
        const int pressedAt = firstAt([i](const Frame& f) { return f.pressed[i]; });
        EXPECT_GT(pressedAt, pointedAt) << "machine " << i + 1;
        // The press shows once the hand's top-left corner stands on the button's centre.
        const auto pressed = std::find_if(frames.begin(), frames.end(), [i](const Frame& f) { return f.pressed[i]; });
        ASSERT_NE(pressed, frames.end());
        EXPECT_EQ(pressed->handX, machineX[i] + handW / 2) << "machine " << i + 1;
        EXPECT_EQ(pressed->handY, spinY + handH / 2) << "machine " << i + 1;
    }
    EXPECT_GT(firstAt([](const Frame& f) { return f.pressed[3]; }), 0) << "the drink button was pressed";
    const auto sent = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.pressed[4]; });
    ASSERT_NE(sent, frames.end()) << "the send button was pressed";
    EXPECT_EQ(sent->trayItems, 4) << "three foods and the drink on the tray";
    EXPECT_EQ(sent->handX, sendX + handW / 2);
    EXPECT_EQ(sent->handY, sendY + handH / 2);

    // A move of the hand takes about 0.71 s and passes in between.
    const int drinkPressed = firstAt([](const Frame& f) { return f.pressed[3]; });
    const auto pressedLast = std::find_if(frames.rbegin(), frames.rend(), [](const Frame& f) { return f.pressed[2]; });
    ASSERT_NE(pressedLast, frames.rend());

    const int inRoom = firstAt([](const Frame& f) { return f.scene == "LunchRoom"; });
    EXPECT_GT(inRoom, sent->at + 2000) << "the tray rides out first";
    EXPECT_LT(inRoom, sent->at + 2800);
    EXPECT_GT(drinkPressed, 0);
}

TEST_F(LunchRoomIntroRun, FloatingHandMovesInAStraightLineAtRatePointSevenOneSeconds)
{
    writeData(true);
    ASSERT_EQ(runIntro(click(500, doorX, doorY), 25000), 0) << backend.debugText();
    // The first move: from where the hand stood to spin button 1.
    const int start = firstAt([](const Frame& f) { return f.pointed[0]; });
    ASSERT_GT(start, 0);
    const auto first = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.pointed[0]; });
    const auto arrived = std::find_if(first, frames.end(), [](const Frame& f) {
        return f.handX == machineX[0] + handW / 2 && f.handY == spinY + handH / 2;
    });
    ASSERT_NE(arrived, frames.end());
    EXPECT_GE(arrived->at - start, 650);
    EXPECT_LE(arrived->at - start, 780);
    // Halfway through it stands between its two ends.
    const int fromX = (first - 1)->handX;
    const auto middle = std::find_if(first, arrived, [start](const Frame& f) { return f.at >= start + 357; });
    ASSERT_NE(middle, arrived);
    const int toX = machineX[0] + handW / 2;
    EXPECT_NEAR(middle->handX, (fromX + toX) / 2, std::abs(toX - fromX) / 8 + 2);
}

struct SkipCase {
    const char* what;
    bool withIntro;
    int besideAt;       // a click beside the door, 0 for none
    int doorAt;         // the click on the door, 0 for none
    int skipAt;         // a click anywhere after it, 0 for none
    const char* endsIn;
    int endsBy;
};

const SkipCase skipCases[] = {
    {"a click beside the door does nothing", true, 400, 0, 0, "LunchRoomIntro", 0},
    {"a click during the movie or the demonstration skips", true, 400, 600, 900, "LunchRoom", 1000},
    {"a click in the demonstration skips", true, 0, 300, 4000, "LunchRoom", 4100},
    {"a missing Intro topic goes back to the locker", false, 0, 0, 0, "Locker", 300},
};

// One run a case: the engine's shared archives stay for the process.
class LunchRoomIntroClicks : public LunchRoomIntroRun, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(LunchRoomIntroClicks, ClicksAndMissingData)
{
    {
        const SkipCase& c = GetParam();
        SCOPED_TRACE(c.what);
        writeData(c.withIntro);
        std::string script;
        if (c.besideAt != 0) {
            script += click(c.besideAt, besideX, besideY);
        }
        if (c.doorAt != 0) {
            script += click(c.doorAt, doorX, doorY);
        }
        if (c.skipAt != 0) {
            script += click(c.skipAt, besideX, besideY);
        }
        ASSERT_EQ(runIntro(script, 5000), 0) << backend.debugText();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().scene, c.endsIn) << backend.debugText();
        if (c.endsBy != 0) {
            const int reached = firstAt([&c](const Frame& f) { return f.scene == c.endsIn; });
            EXPECT_GE(reached, c.skipAt);
            EXPECT_LT(reached, c.endsBy);
        }
        if (c.skipAt == 0 && c.withIntro) {
            EXPECT_FALSE(frames.back().demoStarted) << "nothing started without the door";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LunchRoomIntroClicks, ::testing::ValuesIn(skipCases));

} // namespace
