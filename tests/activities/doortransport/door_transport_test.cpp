// The door transport through the real main loop on the headless backend, on the
// 320 × 240 stage of the activity tests: the level data and the doors and cards
// it builds, the slide, the answer check, and levels won and lost.
#include "activities/doortransport/door_transport.h"

#include "game/player_profile.h"
#include "tests/activities/doortransport/door_transport_probe.h"
#include "tests/game/activity_fixture.h"
#include "tests/support/renew.h"
#include "tests/support/cases.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using GameTest::picture;
using GameTest::tone;

constexpr int stageW = GameTest::stageW;

// The monitor wall: 24 monitors of 20 × 14 in three rows of eight.
constexpr int monitorW = 20, monitorH = 14;
int monitorX(int m) { return -140 + m % 8 * 40; }
int monitorY(int m) { return -60 + m / 8 * 30; }
// Where the card of a country lies.
int cardX(const char* country)
{
    const DoorCountry& c = countryTable[countryIndex(country)];
    return monitorX(c.monitor) + c.cell % 2 * monitorW;
}
int cardY(const char* country)
{
    const DoorCountry& c = countryTable[countryIndex(country)];
    return monitorY(c.monitor) + (c.cell < 2 ? 0 : monitorH);
}

constexpr int firstRowY = 40, secondRowY = 80;
constexpr int doorW = 30, doorH = 40;          // one row
constexpr int smallDoorW = 20, smallDoorH = 30; // two rows
constexpr int doneX = 130, doneY = 60;
// With one door the door ends at x 1: it starts at -(320 - 30) / 2 - 160 and
// slides 17 steps of 18 pixels.
constexpr int oneDoorX = 1, oneDoorY = firstRowY + doorH / 2;
constexpr int clockFrames = 4;

constexpr int voiceMs = 300;

class DoorTransportRun : public GameTest::ActivityRun {
protected:
    void SetUp() override
    {
        ActivityRun::SetUp();
        ZibTest::renew(doorTransport);
        Assets::WadWriter wad;
        wad.add(picture("bg4j_100", stageW, GameTest::stageH, 0xFF303050u, 0, 0, 1000));
        for (int m = 0; m < DoorTransport::monitorCount; ++m) {
            char name[16];
            std::snprintf(name, sizeof name, "ly4jmo_0%2.2d", m + 1);
            wad.add(picture(name, monitorW, monitorH, 0xFF101010u, monitorX(m), monitorY(m), 500));
        }
        for (int n = 1; n <= countryCount; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "ga4jFM_1%2.2d", n);
            wad.add(picture(name, 16, 10, 0xFF800000u + static_cast<unsigned>(n), 0, 0, 100));
            std::snprintf(name, sizeof name, "ga4jFD_1%2.2d", n);
            wad.add(picture(name, 12, 8, 0xFF008000u + static_cast<unsigned>(n), 0, 0, 100));
        }
        wad.add(picture("ly4j_200", stageW, 4, 0xFF707070u, 0, firstRowY, 400));
        wad.add(picture("ly4j_300", stageW, 4, 0xFF707070u, 0, secondRowY, 400));
        wad.add(picture("bu4jD_001", doorW, doorH, 0xFF905020u, 0, 0, 300));
        wad.add(picture("bu4jD_b01", smallDoorW, smallDoorH, 0xFF905020u, 0, 0, 300));
        wad.add(picture("bu4jDs_000", doorW + 4, doorH + 4, 0xFFC08040u, 0, 0, 300));
        wad.add(picture("bu4jDs_b00", smallDoorW + 4, smallDoorH + 4, 0xFFC08040u, 0, 0, 300));
        for (const char* light : {"ga4jDL_100", "ga4jDL_200", "ga4jDL_300", "ga4jDL_400", "ga4jDL_500", "ga4jDL_600"}) {
            wad.add(picture(light, 8, 8, 0xFF00FF00u, 0, 30, 50));
        }
        wad.add(picture("bu4jdn_000", 30, 20, 0xFF0000FFu, doneX, doneY, 50));
        wad.add(picture("ly4jLR_001", 10, 10, 0xFFFF0000u, -130, 60, 50));
        wad.add(picture("ly4jLR_002", 10, 10, 0xFF800000u, -130, 60, 50));
        wad.add(picture("ly4jLG_002", 10, 10, 0xFF00FF00u, -130, 60, 50));
        for (int f = 1; f <= clockFrames; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "ga4jCK_0%2.2d", f);
            wad.add(picture(name, 20, 20, 0xFF404040u * static_cast<unsigned>(f), -130, 20, 50));
        }
        write("data/DoorTransport.wad", wad.bytes());

        std::vector<std::string> sounds = {"fx4jWS_001", "fx4jDS_001", "fx4jHS_001", "fx4jC_001", "fx4jI_001",
                                           "vo4jSD_001", "vo4jSD_002", "vo4jSH_002", "vo4jSH_003", "vo4jSH_005",
                                           "vo4jSH_006", "vo4jSC_006", "vo4jSC_007", "vo4jSC_008", "vo4jSI_007",
                                           "vo4jSI_008", "vo4jSW_001"};
        for (int n = 1; n <= countryCount; ++n) {
            for (const char* kind : {"CT", "CH", "CN"}) {
                char name[16];
                std::snprintf(name, sizeof name, "vo4j%s_1%2.2d", kind, n);
                sounds.push_back(name);
            }
        }
        writeSounds(sounds, voiceMs);
    }

    void writeLevels(const std::string& text) { write("DoorTransportData.dat", Assets::Bytes(text.begin(), text.end())); }

    void atLevel(int level, int maxLevel) { writeRecords({{"DoorTransport", maxLevel, level, 1}}); }

    // The level the records hold for the door transport.
    static int current() { return PlayerProfile::instance()->currentLevel("DoorTransport"); }
    static int highest() { return PlayerProfile::instance()->maxLevel("DoorTransport"); }
};

std::string level(int n, const std::string& doors, const std::string& extra, const std::string& more = "")
{
    return "[Level" + std::to_string(n) + "]\r\nDoors=" + doors + "\r\nExtraFlags=" + extra + "\r\n" + more + "\r\n";
}

// The doors have arrived well before this time.
constexpr int arrived = 2000;

TEST_F(DoorTransportRun, RightFlagWinsTheLevelAndTheNextOneBegins)
{
    atLevel(1, 1);
    writeLevels(level(1, "Canada 0", "Japan", "InfoGiven=ThankYou\r\n") + level(2, "Japan", "0"));
    int doorsAtSecondLevel = -1;
    std::string secondDoorVoice;
    onFrame = [&] {
        if (doorsAtSecondLevel < 0 && DoorTransportProbe::doorCount() > 0 && DoorTransportProbe::ownCountry(0) == 18) {
            doorsAtSecondLevel = static_cast<int>(DoorTransportProbe::doorCount());
            secondDoorVoice = DoorTransportProbe::customerVoice(0);
        }
    };
    // A door click while the doors come is lost; a card click then asks for a door.
    const std::string script = click(100, -305, oneDoorY) + click(200, cardX("Canada"), cardY("Canada"))
                               + click(arrived, oneDoorX, oneDoorY) + click(arrived + 400, cardX("Canada"), cardY("Canada"))
                               + click(arrived + 800, doneX, doneY);
    ASSERT_EQ(runFrom("DoorTransport", script, arrived + 6000), 0) << backend.debugText();

    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_GE(voices.size(), 3u) << backend.debugText();
    EXPECT_EQ(voices[0], "vo4jSH_003");
    EXPECT_EQ(voices[1], "vo4jCT_104") << "the thanks of the flag last put on a door";
    EXPECT_EQ(voices[2], "vo4jSD_001");
    EXPECT_EQ(count("vo4jSD_002"), 0);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(highest(), 2);
    EXPECT_EQ(doorsAtSecondLevel, 1);
    EXPECT_EQ(secondDoorVoice, "vo4jCT_118") << "InfoGiven is kept from the level before";
}

TEST_F(DoorTransportRun, DoorsSpeakTheirTwoVoicesInTurn)
{
    atLevel(1, 1);
    writeLevels(level(1, "Canada", "0", "InfoGiven=Hello\r\n"));
    std::vector<std::string> heard;
    onFrame = [&] {
        if (DoorTransportProbe::doorCount() == 0) {
            return;
        }
        const std::string voice = DoorTransportProbe::voicePlaying(0);
        if (!voice.empty() && (heard.empty() || heard.back() != voice)) {
            heard.push_back(voice);
        }
    };
    const std::string script = click(arrived, oneDoorX, oneDoorY) + click(arrived + 500, oneDoorX, oneDoorY)
                               + click(arrived + 1000, oneDoorX, oneDoorY);
    ASSERT_EQ(runFrom("DoorTransport", script, arrived + 1500), 0) << backend.debugText();
    EXPECT_EQ(heard, (std::vector<std::string>{"vo4jCH_104", "vo4jCN_104", "vo4jCH_104"}));
}

// A wrong flag: the lights and, unless the lights are yellow and green, the
// flag going back to the wall; the hint repeats while every door is filled.
// One run of the program per case: an activity's first entry is once per run.
struct WrongFlagCase {
    const char* name;
    const char* indicator;
    bool flagStays;
};

void PrintTo(const WrongFlagCase& c, std::ostream* out) { *out << c.name; }

class WrongFlag : public DoorTransportRun, public ::testing::WithParamInterface<WrongFlagCase> {};

TEST_P(WrongFlag, IsShownByTheLights)
{
    const WrongFlagCase& c = GetParam();
    atLevel(1, 1);
    writeLevels(level(1, "Canada", "Japan", std::string("LightIndicator=") + c.indicator + "\r\n"));
    bool sampled = false, flagOnDoor = false, cardShown = false, lightA = false, lightB = false;
    std::string lightBName;
    onFrame = [&] {
        if (!sampled && backend.elapsed >= arrived + 1200 && DoorTransportProbe::doorCount() > 0) {
            sampled = true;
            flagOnDoor = DoorTransportProbe::placedCountry(0) != 0;
            cardShown = DoorTransportProbe::card(1).visible;
            lightA = DoorTransportProbe::lightA(0).visible;
            lightB = DoorTransportProbe::lightB(0).visible;
            lightBName = DoorTransportProbe::lightB(0).name();
        }
    };
    const std::string script = click(arrived, oneDoorX, oneDoorY) + click(arrived + 400, cardX("Japan"), cardY("Japan"))
                               + click(arrived + 800, doneX, doneY);
    ASSERT_EQ(runFrom("DoorTransport", script, arrived + 12000), 0) << backend.debugText();
    ASSERT_TRUE(sampled);
    EXPECT_EQ(flagOnDoor, c.flagStays);
    EXPECT_EQ(cardShown, !c.flagStays);
    EXPECT_FALSE(lightA);
    EXPECT_TRUE(lightB);
    EXPECT_EQ(lightBName, c.flagStays ? "ga4jDL_200" : "ga4jDL_300");
    EXPECT_EQ(count("vo4jSD_002"), 1);
    EXPECT_EQ(current(), 1);
    // Filled doors get the hint every 5 s; emptied ones never.
    EXPECT_EQ(count("vo4jSH_002"), c.flagStays ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lights, WrongFlag,
                         ::testing::Values(WrongFlagCase{"RedGreen", "RedGreen", false},
                                           WrongFlagCase{"YellowGreen", "YellowGreen", true}), ZibTest::caseName);

TEST_F(DoorTransportRun, ClockRunningOutLosesAndTheLevelStartsAgain)
{
    atLevel(3, 3);
    writeLevels(level(3, "Canada", "0"));
    std::vector<std::pair<int, int>> frameSteps;   // (time, frame)
    int lastFrame = 0;
    onFrame = [&] {
        if (DoorTransportProbe::clockFrame() != lastFrame) {
            lastFrame = DoorTransportProbe::clockFrame();
            frameSteps.emplace_back(static_cast<int>(backend.elapsed), lastFrame);
        }
    };
    // The clock waits for the first door click.
    const int firstClick = 10000;
    ASSERT_EQ(runFrom("DoorTransport", click(firstClick, oneDoorX, oneDoorY), firstClick + 60000), 0)
        << backend.debugText();
    ASSERT_EQ(frameSteps.size(), 4u);
    const int period = 75000 / clockFrames;
    // The clock follows its timer in 50 ms polls until the click.
    EXPECT_NEAR(frameSteps[0].first, firstClick + period, 100);
    EXPECT_NEAR(frameSteps[1].first, firstClick + 2 * period, 150);
    EXPECT_EQ(frameSteps[2].second, clockFrames - 1);
    EXPECT_EQ(frameSteps[3].second, 0) << "the clock back at its first frame for the level played again";
    const std::vector<std::string> voices = voicesPlayed();
    const auto half = std::find_if(voices.begin(), voices.end(), [](const std::string& v) { return v == "vo4jSH_005" || v == "vo4jSH_006"; });
    ASSERT_NE(half, voices.end()) << "the half-time voice";
    EXPECT_EQ(count("vo4jSH_005") + count("vo4jSH_006"), 1);
    EXPECT_EQ(count("vo4jSC_006") + count("vo4jSC_007") + count("vo4jSC_008"), 1) << backend.debugText();
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(highest(), 3);
}

// Seven names give two rows, also when one of them is no country; the second
// row comes from the right.
TEST_F(DoorTransportRun, SevenNamesGiveTwoRows)
{
    atLevel(1, 1);
    writeLevels(level(1, "Canada Japan Mexico Atlantis Israel Kenya NewZealand", "China 0 Thailand"));
    std::vector<std::pair<int, int>> start;
    std::vector<std::string> pictures;
    int flagCount = 0;
    onFrame = [&] {
        if (start.empty() && DoorTransportProbe::doorCount() > 0) {
            for (std::size_t i = 0; i < DoorTransportProbe::doorCount(); ++i) {
                start.emplace_back(DoorTransportProbe::door(i).x(), DoorTransportProbe::picture(i).y);
                pictures.push_back(DoorTransportProbe::picture(i).name());
            }
            pictures.push_back(DoorTransportProbe::flagOnDoor(0).name());
            flagCount = static_cast<int>(DoorTransportProbe::flagCount());
        }
    };
    ASSERT_EQ(runFrom("DoorTransport", "", 200), 0) << backend.debugText();
    ASSERT_EQ(start.size(), 6u);
    EXPECT_EQ(flagCount, 7) << "one decoy; the list ends at the field 0";
    // S = (320 - 30) / (3 + 1) = 72, three doors in each row.
    const int s = 72;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(start[static_cast<std::size_t>(i)].first, -160 - (i + 1) * s) << i;
        EXPECT_EQ(start[static_cast<std::size_t>(i)].second, firstRowY + smallDoorH / 2) << i;
        EXPECT_EQ(start[static_cast<std::size_t>(i) + 3].first, (i + 1) * s + smallDoorW / 4 + 160) << i;
        EXPECT_EQ(start[static_cast<std::size_t>(i) + 3].second, secondRowY + smallDoorH / 2) << i;
    }
    EXPECT_EQ(pictures[0], "bu4jD_b01");
    EXPECT_EQ(pictures.back(), "ga4jFM_104") << "two rows show the small flag on the doors";
}

// Two cards on one monitor cell stop the program at the start of the level.
struct CrowdedCellCase {
    const char* name;
    const char* doors;
    const char* extra;
    const char* line;
};

void PrintTo(const CrowdedCellCase& c, std::ostream* out) { *out << c.name; }

class CrowdedCell : public DoorTransportRun, public ::testing::WithParamInterface<CrowdedCellCase> {};

TEST_P(CrowdedCell, StopsTheProgram)
{
    const CrowdedCellCase& c = GetParam();
    atLevel(1, 1);
    writeLevels(level(1, c.doors, c.extra));
    stage.startScene = "DoorTransport";
    expectFatal(stage, "", 500, "DoorTransportData Level1");
    EXPECT_NE(backend.debugText().find(c.line), std::string::npos) << backend.debugText();
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CrowdedCell,
    ::testing::Values(CrowdedCellCase{"CountriesSharingACell", "Germany Italy", "0", "Position 9 2 has more than one flag"},
                      CrowdedCellCase{"DoorCountryAlsoADecoy", "Canada", "Canada", "Position 7 0 has more than one flag"}),
    ZibTest::caseName);

// A missing next level: back to level 1 with MaxLevel one lower.
TEST_F(DoorTransportRun, MissingNextLevelStartsAgainAtLevelOne)
{
    atLevel(2, 2);
    writeLevels(level(1, "Japan", "0") + level(2, "Canada", "0"));
    std::string firstDoorOfNextLevel;
    onFrame = [&] {
        if (firstDoorOfNextLevel.empty() && current() == 1 && DoorTransportProbe::doorCount() > 0) {
            firstDoorOfNextLevel = DoorTransportProbe::ownCard(0);
        }
    };
    const std::string script = click(arrived, oneDoorX, oneDoorY) + click(arrived + 400, cardX("Canada"), cardY("Canada"))
                               + click(arrived + 800, doneX, doneY);
    ASSERT_EQ(runFrom("DoorTransport", script, arrived + 5000), 0) << backend.debugText();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(highest(), 2) << "raised to 3 by the win, then lowered for the missing level";
    EXPECT_EQ(firstDoorOfNextLevel, "ga4jFM_118");
}

} // namespace

namespace {

// Two doors in one row end at x 50 and -46: S = (320 - 30) / 3 = 96.
constexpr int leftDoorX = -46, rightDoorX = 50;

// A flag on one door clicked while another is selected moves there; the flag on
// the selected door itself deselects it, and the click then selects it again.
TEST_F(DoorTransportRun, PlacedFlagsMoveToTheSelectedDoor)
{
    atLevel(1, 1);
    writeLevels(level(1, "Canada Japan", "0", "InfoGiven=ThankYou\r\n"));
    struct Sample {
        int at;
        bool taken = false;
        int onFirst = -1;       // country number of the flag on the door, 0 none
        int onSecond = -1;
        int selected = -2;      // door index, -1 none
        bool countryNext = false;
    };
    Sample moved{arrived + 1000}, reselected{arrived + 1700};
    onFrame = [&] {
        for (Sample* s : {&moved, &reselected}) {
            if (!s->taken && static_cast<int>(backend.elapsed) >= s->at && DoorTransportProbe::doorCount() == 2) {
                s->taken = true;
                s->onFirst = DoorTransportProbe::placedCountry(0);
                s->onSecond = DoorTransportProbe::placedCountry(1);
                s->selected = DoorTransportProbe::selectedDoor();
                s->countryNext = DoorTransportProbe::countryNext(1);
            }
        }
    };
    const std::string script = click(arrived, rightDoorX, oneDoorY) + click(arrived + 300, cardX("Canada"), cardY("Canada"))
                               + click(arrived + 600, leftDoorX, oneDoorY) + click(arrived + 900, rightDoorX, oneDoorY)
                               + click(arrived + 1200, leftDoorX, oneDoorY) + click(arrived + 1500, leftDoorX, oneDoorY);
    ASSERT_EQ(runFrom("DoorTransport", script, arrived + 2000), 0) << backend.debugText();
    ASSERT_TRUE(moved.taken && reselected.taken);
    EXPECT_EQ(moved.onFirst, 0);
    EXPECT_EQ(moved.onSecond, 4) << "Canada went over to the selected door";
    EXPECT_EQ(moved.selected, -1);
    EXPECT_EQ(reselected.selected, 1);
    EXPECT_EQ(reselected.onSecond, moved.onSecond) << "the flag stays on the door clicked again";
    // The second door spoke three times: customer, country, customer.
    EXPECT_TRUE(reselected.countryNext);
}

// Level 16 begins with two lines, once per character in a run; the level lost
// and played again does without them.
TEST_F(DoorTransportRun, LevelSixteenVoicesComeOncePerRun)
{
    atLevel(16, 16);
    writeLevels(level(16, "Canada", "0"));
    int slideStartAfterVoices = -1;
    onFrame = [&] {
        if (slideStartAfterVoices < 0 && DoorTransportProbe::sliding()) {
            slideStartAfterVoices = count("vo4jSI_008");
        }
    };
    ASSERT_EQ(runFrom("DoorTransport", click(6000, oneDoorX, oneDoorY), 6000 + 78000), 0) << backend.debugText();
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_GE(voices.size(), 2u);
    EXPECT_EQ(voices[0], "vo4jSI_007");
    EXPECT_EQ(voices[1], "vo4jSI_008");
    EXPECT_EQ(slideStartAfterVoices, 1) << "the doors come after the lines";
    EXPECT_EQ(count("vo4jSC_006") + count("vo4jSC_007") + count("vo4jSC_008"), 1) << "the level was lost";
    EXPECT_EQ(count("vo4jSI_007"), 1);
    EXPECT_EQ(count("vo4jSI_008"), 1);
}

// A level missing on entry is not played: the scene goes back to level 1 at
// once, as after a won last level, and no click wins anything.
TEST_F(DoorTransportRun, LevelWithoutDataStartsAgainAtLevelOne)
{
    atLevel(5, 5);
    writeLevels(level(1, "Canada", "0"));
    ASSERT_EQ(runFrom("DoorTransport", click(arrived, doneX, doneY), arrived + 3000), 0) << backend.debugText();
    EXPECT_EQ(count("vo4jSD_001"), 0) << "no level was won";
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(highest(), 4) << "MaxLevel set back to below the missing level";
}

// The level file over nested or missing ends the program in order.
ZIB_LEVEL_FILE_FAULT_TESTS(DoorTransportRun, "DoorTransport", "DoorTransportData", atLevel(1, 1))

// Level data without a door could only be won by the done button at once.
struct DoorlessCase {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const DoorlessCase& c, std::ostream* out) { *out << c.name; }

class DoorlessLevel : public DoorTransportRun, public ::testing::WithParamInterface<DoorlessCase> {};

TEST_P(DoorlessLevel, StopsTheProgramNamingIt)
{
    const DoorlessCase& c = GetParam();
    atLevel(1, 1);
    writeLevels(c.text);
    stage.startScene = "DoorTransport";
    expectFatal(stage, click(arrived, doneX, doneY), arrived + 1000, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DoorlessLevel,
    ::testing::Values(
        DoorlessCase{"NoDoorsListed", "[Level1]\r\nDoors=0\r\nExtraFlags=Canada\r\n\r\n",
                     "DoorTransportData Level1: Doors=0 names no country of the table."},
        DoorlessCase{"UnknownCountriesOnly", "[Level1]\r\nDoors=Atlantis Lemuria\r\nExtraFlags=0\r\n\r\n",
                     "DoorTransportData Level1: Doors=Atlantis Lemuria names no country of the table."},
        DoorlessCase{"NoDoorsKey", "[Level1]\r\nExtraFlags=0\r\n\r\n",
                     "DoorTransportData Level1: Doors= names no country of the table."},
        DoorlessCase{"NoTopicAtLevelOne", "[Level2]\r\nDoors=Canada\r\nExtraFlags=0\r\n\r\n",
                     "DoorTransportData Level1: the topic Level1 is missing."}), ZibTest::caseName);

} // namespace
