// The dispatch through the real main loop headless on the demo data: codes
// pressed and folders delivered, a level won and the next begun, the time up,
// the reminders after misses, the code rules, the final level, and level data
// the game cannot play.
#include "tests/activities/dispatch/dispatch_fixture.h"

#include "game/level_screen.h"
#include "game/locker.h"

#include <ostream>

#include "tools/demodata/demo_kit.h"
#include "tests/support/cases.h"

namespace {

using DispatchTest::DispatchRun;

TEST_F(DispatchRun, EveryFolderDeliveredWinsAndTheNextLevelBegins)
{
    writeLevels("[Level 1]\nfolders=1:bo 9:py 13:wb\ntime=120\nspeed=8\n\n[Level 2]\nfolders=4:oy\n");
    clickStart(500);
    int at = clickCode(800, "bo");
    at = clickCode(at + 1500, "py");
    clickCode(at + 1500, "wb");
    std::vector<int> lastDelivered;
    int secondLevelFolders = -1;
    onFrame = [&] {
        if (current() == 1) {
            lastDelivered = delivered;
        } else if (secondLevelFolders < 0 && dispatchScene.boardView().folders().size() == 1) {
            secondLevelFolders = dispatchScene.foldersLeftView();
        }
    };
    ASSERT_EQ(play("Dispatch", 12000), 0) << backend.debugText();
    EXPECT_EQ(lastDelivered, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(count("vo4gME_006"), 1) << "two folders left";
    EXPECT_EQ(count("vo4gME_007"), 1) << "one folder left";
    EXPECT_EQ(countFrom("vo4gME_0", 1, 5), 1) << backend.debugText();
    EXPECT_EQ(countFrom("vo4gME_0", 8, 11), 0);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(highest(), 2);
    EXPECT_EQ(secondLevelFolders, 1) << "the scene entered again at level 2";
    EXPECT_FALSE(started) << "the start button is back";
}

TEST_F(DispatchRun, TimeUpPlaysTheSameLevelAgainFromTheStartButton)
{
    // Value 0 over the demo's 16-frame clock: 15 timed frames of 100 ms.
    writeLevels("[Level 1]\nfolders=1:bo\ntime=0\n");
    clickStart(500);
    clickButton(700, 'b');
    int timeUpAt = -1;
    bool startedAgain = true;
    onFrame = [&] {
        if (timeUpAt < 0 && count("vo4gME_008") + count("vo4gME_009") + count("vo4gME_010") + count("vo4gME_011") > 0) {
            timeUpAt = static_cast<int>(backend.elapsed);
        }
        if (timeUpAt >= 0 && !started) {
            startedAgain = false;
        }
    };
    ASSERT_EQ(play("Dispatch", 7000), 0) << backend.debugText();
    EXPECT_GE(timeUpAt, 500 + 1500) << backend.debugText();
    EXPECT_LE(timeUpAt, 500 + 2200);
    EXPECT_FALSE(startedAgain) << "the level starts again and waits for the start button";
    EXPECT_EQ(countFrom("vo4gME_0", 1, 5), 0);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(highest(), 1);
    EXPECT_EQ(delivered, (std::vector<int>{0}));
    EXPECT_EQ(Ombrel::cursorGraphic, &dispatchScene.cursor) << "the scene's cursor is given back";
}

TEST_F(DispatchRun, ButtonClicksBeforeTheStartDoNothingAndTheReminderComes)
{
    writeLevels("[Level 1]\nfolders=1:bo\n");
    clickCode(500, "bo");
    ASSERT_EQ(play("Dispatch", 31500), 0) << backend.debugText();
    EXPECT_EQ(delivered, (std::vector<int>{0}));
    EXPECT_EQ(count("vo4gMA_009"), 1);
    EXPECT_FALSE(started);
}

TEST_F(DispatchRun, MissesBringTheFirstHintAtEightAndTheSecondAtTwelve)
{
    writeLevels("[Level 1]\nfolders=1:bo\n");
    clickStart(500);
    std::vector<int> hintsAtMiss;
    int at = 800;
    for (int k = 1; k <= 12; ++k) {
        clickButton(at, 'p');
        at += 200;
    }
    // Twelve misses start the count again: six more and the code's two bring no hint.
    at = clickCode(at, "wwwwww");
    clickCode(at, "bo");
    ASSERT_EQ(play("Dispatch", at + 1500), 0) << backend.debugText();
    EXPECT_EQ(count("vo4gMH_003"), 1) << backend.debugText();
    EXPECT_EQ(count("vo4gMH_004"), 1);
    EXPECT_EQ(delivered, (std::vector<int>{1})) << "the code is read across the misses";
}

// Clicks on colour buttons, each 200 ms after the one before; '+' brings the
// next 20 ms after the last (within one pass), '|' 1500 ms after it (a flight
// lies between). What is delivered at the end, in list order.
struct CodeCase {
    const char* name;
    const char* folders;
    const char* clicks;
    std::vector<int> delivered;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class Codes : public DispatchRun, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(Codes, DeliverWhatTheLastPressesSpell)
{
    const CodeCase& c = GetParam();
    writeLevels(std::string("[Level 1]\nfolders=") + c.folders + "\ntime=200\n");
    clickStart(500);
    int at = 600;
    int gap = 200;
    for (const char* p = c.clicks; *p != '\0'; ++p) {
        if (*p == '+') {
            gap = 20;
        } else if (*p == '|') {
            gap = 1500;
        } else {
            at += gap;
            clickButton(at, *p);
            gap = 200;
        }
    }
    ASSERT_EQ(play("Dispatch", at + 2000), 0) << backend.debugText();
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(current(), 1);
}

const CodeCase codeCases[] = {
    {"ReadAcrossAnEarlierPress", "1:bo 2:pw", "ybo", {1, 0}},
    {"TheLastMatchInListOrderWins", "1:bo 2:pbo 3:wy", "pbo", {0, 1, 0}},
    {"TheEarlierMatchOnceTheLaterIsDelivered", "1:bo 2:pbo 3:wy", "pbo|bo", {1, 1, 0}},
    {"AOneTabFolderIsNeverMatched", "1:b 2:wy", "bbbb", {0, 0}},
    {"FiveLettersKeepFour", "1:bopyw 2:wy", "bopy", {1, 0}},
    {"TheRingGoesRoundPastFourPresses", "5:pbo 6:yw", "wwwwwpbo", {1, 0}},
    {"FourTabsAfterMisses", "7:oypw 8:bp", "bboypw", {1, 0}},
    // Clicks made meanwhile wait in one flag per colour: the two clicks on 'o'
    // during the flight count once, so "ob" is spelled and "oob" is not.
    {"TwoClicksOnOneColourDuringAFlightCountOnce", "1:bo 2:ob 3:oob", "boo+o|b", {1, 1, 0}},
};
INSTANTIATE_TEST_SUITE_P(Dispatch, Codes, ::testing::ValuesIn(codeCases), ZibTest::caseName);

TEST_F(DispatchRun, SpeedZeroLightsTheNextTabEveryEightPasses)
{
    writeLevels("[Level 1]\nfolders=1:bop\nspeed=0\n");
    clickStart(500);
    std::vector<int> changes;
    int lit = -1;
    onFrame = [&] {
        const auto& folders = dispatchScene.boardView().folders();
        if (folders.empty()) {
            return;
        }
        for (int j = 0; j < 3; ++j) {
            if (FolderProbe::tabLit(*folders[0], j) && j != lit) {
                lit = j;
                changes.push_back(static_cast<int>(backend.elapsed));
            }
        }
    };
    ASSERT_EQ(play("Dispatch", 3000), 0) << backend.debugText();
    ASSERT_GE(changes.size(), 4u);
    for (std::size_t k = 1; k < changes.size(); ++k) {
        // Eight passes of 50 ms, each rounded up to the frame.
        EXPECT_GE(changes[k] - changes[k - 1], 8 * 50);
        EXPECT_LE(changes[k] - changes[k - 1], 8 * 60);
    }
}

// Writes the demo's archive again with one picture replaced.
void replaceDemoPicture(DispatchRun& run, const std::string& archive, const std::string& name,
                        const Assets::Bytes& record)
{
    Assets::WadWriter wad;
    for (const Assets::Bytes& r : Demo::archives[archive].records) {
        // A record's file name follows its length.
        if (std::string(reinterpret_cast<const char*>(r.data()) + 4) != name + ".sp5") {
            wad.add(r);
        }
    }
    wad.add(record);
    run.writeArchive(archive, wad.bytes());
}

// A slot picture so tall that the folder, on its bottom edge, lies 110 px below
// its centre: the flight, aimed at the folder, never comes within 49 px of the
// slot, and lands when its nine steps are done instead of flying on.
TEST_F(DispatchRun, AFlightThatPassesItsSlotLandsAfterItsNineSteps)
{
    replaceDemoPicture(*this, "Dispatch", "Ly4gBT_001",
                       GameTest::picture("Ly4gBT_001", 60, 300, 0xFF202020u, -270, -120, 900));
    writeLevels("[Level 1]\nfolders=1:bo\n\n[Level 2]\nfolders=4:oy\n");
    clickStart(500);
    clickCode(800, "bo");
    ASSERT_EQ(play("Dispatch", 6000), 0) << backend.debugText();
    EXPECT_EQ(countFrom("vo4gME_0", 1, 5), 1) << backend.debugText();
    EXPECT_EQ(current(), 2);
}

TEST_F(DispatchRun, WinningTheFinalLevelSpeaksThreeLinesAndGoesToTheLevelScreen)
{
    ASSERT_EQ(Ombrel::findScene("LevelScreen"), &levelScreen);
    writeRecords(30, 30);
    writeLevels("[Level 30]\nfolders=2:wo\n");
    clickStart(500);
    clickCode(800, "wo");
    ASSERT_EQ(play("Dispatch", 16000), 0) << backend.debugText();
    const std::vector<std::string> voices = voicesPlayed();
    const auto first = std::find(voices.begin(), voices.end(), "vo4gMC_001");
    ASSERT_NE(first, voices.end()) << backend.debugText();
    ASSERT_GE(voices.end() - first, 3);
    EXPECT_EQ(first[1], "vo4gRC_001");
    EXPECT_EQ(first[2], "vo4gMC_002");
    EXPECT_GT(firstIn("LevelScreen"), 0);
    EXPECT_EQ(current(), 30);
    EXPECT_EQ(highest(), 30);
}

// An exit confirmed while the golden card shows: the fanfare ends before the
// closing line, and the scene is left once that has ended; the level is
// completed once, not again at every pass until then.
TEST_F(DispatchRun, LeavingWhileTheGoldCardShowsCompletesTheLevelOnce)
{
    ASSERT_EQ(Ombrel::findScene("Locker"), &locker);
    // Nine cards: MaxLevel 7 of the first card given gives the tenth and the golden card.
    writeRecords(6, 6, 0,
                 {"MailRoom", "DayCare", "LunchRoom", "ParkingLot", "DoorVault", "SimulationRoom", "ScreamCollection",
                  "DoorTransport"});
    writeLevels("[Level 6]\nfolders=1:bo\n\n[Level 7]\nfolders=4:oy\n");
    clickStart(500);
    clickCode(800, "bo");
    int goldAt = -1;
    onFrame = [&] {
        if (goldAt < 0 && Ombrel::currentScene == &dispatchScene && dispatchScene.goldenCard.visible) {
            goldAt = static_cast<int>(backend.elapsed);
            clickAt(goldAt + 20, DispatchTest::lockerX, DispatchTest::lockerY);
            clickAt(goldAt + 60, DispatchTest::lockerX, DispatchTest::lockerY);
        }
    };
    ASSERT_EQ(play("Dispatch", 14000), 0) << backend.debugText();
    ASSERT_GT(goldAt, 0) << backend.debugText();
    EXPECT_GT(firstIn("Locker"), goldAt);
    EXPECT_EQ(count("vo00MK_001"), 1);
    EXPECT_EQ(countFrom("vo4gME_0", 1, 5), 1) << backend.debugText();
    EXPECT_EQ(current(), 7);
    EXPECT_EQ(highest(), 7);
}

// Level data the game cannot play: the program stops with a box naming the
// file, the level, the key and the value, and shuts down in order.
struct BadLevelCase {
    const char* name;
    const char* levels;
    bool afterAWin;             // the bad level is level 2, reached by winning level 1
    const char* message;
};
void PrintTo(const BadLevelCase& c, std::ostream* os) { *os << c.name; }

class BadLevelData : public DispatchRun, public ::testing::WithParamInterface<BadLevelCase> {};

TEST_P(BadLevelData, IsAFatalErrorNamingFileLevelKeyAndValue)
{
    const BadLevelCase& c = GetParam();
    writeLevels(c.levels);
    if (c.afterAWin) {
        clickStart(500);
        clickCode(800, "bo");
    }
    playToFatal("Dispatch", 9000, c.message);
}

const BadLevelCase badLevelCases[] = {
    {"SlotAboveThirteen", "[Level 1]\nfolders=1:bo 14:py\n", false,
     "DispatchData Level 1: folders \"14:py\": the slot is not one of 1 to 13."},
    {"SlotZero", "[Level 1]\nfolders=0:bo\n", false,
     "DispatchData Level 1: folders \"0:bo\": the slot is not one of 1 to 13."},
    {"NoSlotNumber", "[Level 1]\nfolders=:bo\n", false,
     "DispatchData Level 1: folders \":bo\": the slot is not one of 1 to 13."},
    {"SlotThatOverflows", "[Level 1]\nfolders=4294967297:bo\n", false,
     "DispatchData Level 1: folders \"4294967297:bo\": the slot is not one of 1 to 13."},
    {"TabOutsideTheFiveColours", "[Level 1]\nfolders=3:bxo\n", false,
     "DispatchData Level 1: folders \"3:bxo\": the tab 'x' is not one of b, o, p, y, w."},
    {"CapitalTab", "[Level 1]\nfolders=3:Bo\n", false,
     "DispatchData Level 1: folders \"3:Bo\": the tab 'B' is not one of b, o, p, y, w."},
    {"FolderWithoutTabs", "[Level 1]\nfolders=3\n", false, "DispatchData Level 1: folders \"3\": the folder has no tab."},
    {"NoFolders", "[Level 1]\ntime=120\n", false, "DispatchData Level 1: folders \"\": the level has no folder."},
    {"EmptyFolders", "[Level 1]\nfolders=\ntime=120\n", false,
     "DispatchData Level 1: folders \"\": the level has no folder."},
    {"TimeThatOverflows", "[Level 1]\nfolders=1:bo\ntime=99999999999\n", false,
     "DispatchData Level 1: time \"99999999999\" is no whole number of seconds from 0 to 53687091."},
    {"NegativeTime", "[Level 1]\nfolders=1:bo\ntime=-5\n", false,
     "DispatchData Level 1: time \"-5\" is no whole number of seconds from 0 to 53687091."},
    {"SpeedNotANumber", "[Level 1]\nfolders=1:bo\nspeed=fast\n", false,
     "DispatchData Level 1: speed \"fast\" is no whole number of passes from 0 to 2147483647."},
    {"SpeedThatOverflows", "[Level 1]\nfolders=1:bo\nspeed=2147483648\n", false,
     "DispatchData Level 1: speed \"2147483648\" is no whole number of passes from 0 to 2147483647."},
    {"NextLevelAfterAWin", "[Level 1]\nfolders=1:bo\n\n[Level 2]\nfolders=2:po 20:wy\n", true,
     "DispatchData Level 2: folders \"20:wy\": the slot is not one of 1 to 13."},
};
INSTANTIATE_TEST_SUITE_P(Dispatch, BadLevelData, ::testing::ValuesIn(badLevelCases), ZibTest::caseName);

} // namespace
