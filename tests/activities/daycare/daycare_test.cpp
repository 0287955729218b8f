// The day care through the real main loop on the headless backend, on the
// 320 × 240 stage of the activity tests: toys carried from the shelf to the
// babies, levels won and lost, and nothing moving before the first pick-up.
#include "activities/daycare/daycare.h"

#include "engine/graphics/frame.h"
#include "game/player_profile.h"
#include "tests/activities/daycare/daycare_probe.h"
#include "tests/game/activity_fixture.h"
#include "tests/support/cases.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using GameTest::picture;
using GameTest::tone;

constexpr int stageW = GameTest::stageW;

// Shelf slots along the bottom, baby places in a row across the middle.
int slotX(int k) { return -120 + k * 20; }
// Slots stand 20 apart from x = -120 for slot 0 to 100 for slot 11, so the 16 wide pictures do not
// overlap.
constexpr int slotY = 90;
int placeX(int n) { return -120 + (n - 1) * 30; }
constexpr int placeY = 0;
// Places are 30 apart, from -120 for place 1 to 120 for place 9, which leaves 6 between
// neighbouring babies.
constexpr int babySize = 24;
constexpr int diaperX = 120, diaperY = 40;
// The area is 200 wide and lies over the slot row from -100 to 100, so a click on it may also hit
// a slot that holds a toy.
constexpr int shelfAreaX = 0, shelfAreaY = 90;
constexpr int clockFrames = 4;
constexpr int voiceMs = 300;

class DayCareRun : public GameTest::ActivityRun {
protected:
    void SetUp() override
    {
        ActivityRun::SetUp();
        Assets::WadWriter wad;
        wad.add(picture("bg4b_100", stageW, GameTest::stageH, 0xFF305030u, 0, 0, 1000));
        const char* slots[] = {"ly4bTA_000", "ly4bTB_000", "ly4bTC_000", "ly4bTD_000", "ly4bTE_000", "ly4bTF_000",
                               "ly4bTG_000", "ly4bTH_000", "ly4bTJ_000", "ly4bTK_000", "ly4bTL_000", "ly4bTM_000"};
        for (int k = 0; k < 12; ++k) {
            wad.add(picture(slots[k], 16, 16, 0xFF202020u, slotX(k), slotY, 900));
        }
        for (int n = 1; n <= 9; ++n) {
            char name[16];
            // The precision pads to two digits after a fixed 0, so n = 1 gives bg4bTg_001.
            std::snprintf(name, sizeof name, "bg4bTg_0%2.2d", n);
            wad.add(picture(name, babySize, babySize, 0xFF101010u, placeX(n), placeY, 900));
            // These are the mood digits babyPictureName produces: 1 content, 2 happy, 3 unhappy, 5
            // dirtydiaper and 6 sleeping. Gaddle content is thus ga4b21.
            for (int mood : {1, 2, 3, 5, 6}) {
                std::snprintf(name, sizeof name, "ga4b%d%d_001", n, mood);
                wad.add(picture(name, babySize, babySize, 0xFF800000u + static_cast<unsigned>(mood), placeX(n), placeY));
            }
        }
        wad.add(picture("ly4bST_001", 200, 20, 0xFF404040u, shelfAreaX, shelfAreaY, 1000));
        for (int f = 1; f <= clockFrames; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "ga4bcl_0%2.2d", f);
            // Unsigned multiplication wraps at 32 bits, so frame 2 gets 0xFE808080 and frame 3
            // gets 0xFDC0C0C0; the four frames still differ in colour.
            wad.add(picture(name, 20, 20, 0xFF404040u * static_cast<unsigned>(f), -130, 40, 50));
        }
        // One for each name goalPosterName can return, so a test may use any goal.
        for (const char* poster : {"ly4bss_000", "ly4bsc_000", "ly4bcs_001", "ly4bsh_000", "ly4bhs_001", "ly4bhc_001",
                                   "ly4bhcs_001"}) {
            wad.add(picture(poster, 30, 20, 0xFF0000C0u, 130, 40, 50));
        }
        wad.add(picture("ga4btn_001", 16, 16, 0xFFF0F0F0u, diaperX, diaperY, 500));
        wad.add(picture("ga4btn_010", 16, 16, 0xFFFFFFFFu, diaperX, diaperY, 500));
        wad.add(picture("ga4btn_100", 16, 16, 0xFFE0E0E0u, diaperX, diaperY, 100));
        // Six pictures a toy, three for each side of the shelf, named as toyPictureName builds
        // them; a toy can then stand in any slot.
        for (const char* prefix : dayCareToyPrefixes) {
            for (const char* side : {"L01", "L02", "L03", "R01", "R02", "R03"}) {
                wad.add(picture(std::string(prefix) + "_" + side, 14, 14, 0xFF00A0A0u, 0, 0, 500));
            }
        }
        write("data/DayCare.wad", wad.bytes());

        std::vector<std::string> sounds = {"mu4b_100", "mu4b_200", "mu4b_300", "fx4bl_001", "fx4bTR_001",
                                           "fx4bTH_001", "fx4bBH_001", "fx4bBR_001", "fx4bBF_001", "fx4bBM_001",
                                           "vo4bSW_001", "vo00MK_001", "vo4bSU_001", "vo4bSU_002"};
        // Fills three voice series from 001 to 016 without gaps, whether or not a test expects a
        // given number.
        for (int n = 1; n <= 16; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "vo4bSL_0%2.2d", n);
            sounds.emplace_back(name);
            std::snprintf(name, sizeof name, "vo4bSC_0%2.2d", n);
            sounds.emplace_back(name);
            std::snprintf(name, sizeof name, "vo4bSH_0%2.2d", n);
            sounds.emplace_back(name);
        }
        for (int b = 1; b <= 4; ++b) {
            for (int k = 1; k <= 4; ++k) {
                char name[16];
                std::snprintf(name, sizeof name, "fx4bB%d_0%2.2d", b, k);
                sounds.emplace_back(name);
            }
        }
        writeSounds(sounds, voiceMs);
    }

    void writeLevels(const std::string& text) { write("DayCareData.dat", Assets::Bytes(text.begin(), text.end())); }
    // The record takes the highest level before the current one, the reverse of this function's
    // arguments.
    void atLevel(int level, int maxLevel) { writeRecords({{"DayCare", maxLevel, level, 1}}); }

    static int current() { return PlayerProfile::instance()->currentLevel("DayCare"); }
    static int highest() { return PlayerProfile::instance()->maxLevel("DayCare"); }
};

// The drift time is a parameter here, in seconds, so that a test can bring a mood change into its
// run or keep it out. The default unhappy list is "0", which reads as no toys.
std::string baby(const char* name, const char* start, int modeTime, const char* happy = "ball",
                 const char* content = "bear", const char* sleeping = "blanket", const char* unhappy = "0")
{
    return std::string("\t") + name + "\r\n\t\tmodeTime=" + std::to_string(modeTime) + "\r\n\t\tstart=" + start +
           "\r\n\t\thappy=" + happy + "\r\n\t\tcontent=" + content + "\r\n\t\tsleeping=" + sleeping +
           "\r\n\t\tunhappy=" + unhappy + "\r\n";
}

// By default no dirty diapers come, and 90 seconds outlast the short runs.
std::string level(int n, const std::string& babies, const char* toys, const char* goal, int seconds = 90,
                  int diapers = 0)
{
    return "[Level" + std::to_string(n) + "]\r\nGoal=" + goal + "\r\ntimeForLevel=" + std::to_string(seconds) +
           "\r\nDiaperProblems=" + std::to_string(diapers) + "\r\nToyshelf=" + toys + "\r\nBabies\r\n" + babies +
           "\r\n";
}

// Gaddle is baby 2.
constexpr int gaddleX = -90;

// The ball in slot 1 is on Gaddle's happy list, and happy is the whole goal. Giving it to the only
// baby must therefore win at once, speak one win voice and move on to level 2, whose different
// baby shows that the babies were rebuilt.
TEST_F(DayCareRun, GivingTheGoalToyWinsAndTheNextLevelBegins)
{
    atLevel(1, 1);
    writeLevels(level(1, baby("Gaddle", "content", 100), "bear ball", "happy") +
                level(2, baby("Zumble", "content", 100), "bear", "happy"));
    std::string moodAtWin, secondLevelBaby;
    onFrame = [&] {
        // Taken in the first stopped frame, before the next level replaces the babies. The count
        // is checked because the probe indexes the list without a check of its own.
        if (moodAtWin.empty() && DayCareProbe::stopped() && DayCareProbe::babyCount() > 0) {
            moodAtWin = DayCareProbe::mood(0);
        }
        if (DayCareProbe::babyCount() > 0 && DayCareProbe::babyName(0) == "Zumble") {
            secondLevelBaby = "Zumble";
        }
    };
    const std::string script = click(1000, slotX(1), slotY) + click(1500, gaddleX, placeY);
    ASSERT_EQ(runFrom("DayCare", script, 6000), 0) << backend.debugText();
    EXPECT_EQ(moodAtWin, "happy");
    // The win voice is one of 001 to 005, so the range is counted and the sum must be one. The
    // other tests use 009 to 011 for all babies unhappy, 012 to 013 for the diaper and 014 to 015
    // for Pim.
    EXPECT_EQ(countFrom("vo4bSC_0", 1, 5), 1) << backend.debugText();
    EXPECT_EQ(count("vo4bSL_001"), 1);
    EXPECT_EQ(count("vo4bSL_002"), 1) << "the second level's instruction";
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(highest(), 2);
    EXPECT_EQ(secondLevelBaby, "Zumble");
}

TEST_F(DayCareRun, EveryBabyUnhappyLosesAndTheLevelStartsAgain)
{
    atLevel(1, 1);
    // Sleeping with a one-second drift: unhappy a second after play starts.
    writeLevels(level(1, baby("Gaddle", "sleeping", 1), "bear ball", "happy"));
    int levelsBegun = 0;
    unsigned char wasPlaying = 0;
    onFrame = [&] {
        // Play is set by the first pick-up and cleared when the level starts over, so each fall
        // from set to clear is one restart. The restarted level gets no pick-up, hence it cannot
        // be lost again within the run.
        if (wasPlaying && !DayCareProbe::playing()) {
            ++levelsBegun;
        }
        wasPlaying = DayCareProbe::playing();
    };
    // The toy stays on the cursor: a click beside every baby and the shelf.
    const std::string script = click(1000, slotX(0), slotY) + click(1200, 60, -60);
    ASSERT_EQ(runFrom("DayCare", script, 5000), 0) << backend.debugText();
    EXPECT_EQ(countFrom("vo4bSC_0", 9, 11), 1) << backend.debugText();
    EXPECT_EQ(countFrom("vo4bSC_0", 1, 5), 0);
    EXPECT_GE(count("vo4bSU_001") + count("vo4bSU_002"), 1) << "the unhappy voice";
    EXPECT_EQ(levelsBegun, 1);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(Ombrel::cursorGraphic, &dayCare.cursor) << "the cursor is given back at the level's end";
}

TEST_F(DayCareRun, NothingMovesBeforeTheFirstPickUpButTheIdleHintComes)
{
    atLevel(1, 1);
    // Every limit is tiny: a drift of 1 second, 2 seconds for the level and one diaper due. Any
    // timer that ran without a pick-up would show itself within the 29 seconds.
    writeLevels(level(1, baby("Gaddle", "happy", 1), "bear", "content", 2, 1));
    int clockFrameSeen = 0;
    std::string mood;
    onFrame = [&] {
        // Keeps the highest frame seen, so a clock that moved and was then reset would still be
        // caught.
        clockFrameSeen = std::max(clockFrameSeen, DayCareProbe::clockFrame());
        if (DayCareProbe::babyCount() > 0) {
            mood = DayCareProbe::mood(0);
        }
    };
    ASSERT_EQ(runFrom("DayCare", "", 29000), 0) << backend.debugText();
    EXPECT_EQ(mood, "happy");
    EXPECT_EQ(clockFrameSeen, 0);
    EXPECT_EQ(count("vo4bSH_001"), 1);
    EXPECT_EQ(count("vo4bSH_002"), 0);
    EXPECT_FALSE(DayCareProbe::playing());
}

TEST_F(DayCareRun, ASecondToySendsTheFirstBackAndARefusalSpeaksOnce)
{
    atLevel(1, 1);
    // Gaddle takes no phone and no car: two refusals, one voice.
    writeLevels(level(1, baby("Gaddle", "content", 100), "phone car", "happy"));
    // -2 stands for not yet sampled, because -1 is a real answer: a toy held by no baby.
    int firstHolder = -2, firstGiven = -1, secondHolder = -2, heldSlot = -2;
    bool firstOnShelf = false;
    onFrame = [&] {
        // Samples once, 400 ms after the last click at 2200, when both toys have been offered.
        if (DayCareProbe::toyCount() == 2 && backend.elapsed >= 2600 && firstHolder == -2) {
            firstHolder = DayCareProbe::holder(0);
            firstGiven = DayCareProbe::given(0);
            // A toy back in its slot may be drawn with either picture, so one of the two is
            // enough.
            firstOnShelf = DayCareProbe::onShelf(0) || DayCareProbe::highlighted(0);
            secondHolder = DayCareProbe::holder(1);
            heldSlot = DayCareProbe::heldToySlot(0);
        }
    };
    const std::string script = click(1000, slotX(0), slotY) + click(1400, gaddleX, placeY) +
                               click(1800, slotX(1), slotY) + click(2200, gaddleX, placeY);
    ASSERT_EQ(runFrom("DayCare", script, 3000), 0) << backend.debugText();
    EXPECT_EQ(firstHolder, -1);
    EXPECT_EQ(firstGiven, 0);
    EXPECT_TRUE(firstOnShelf);
    // A holder is a baby's index and a held slot is a toy's place: baby 0 now has the toy from
    // slot 1, and both sides must agree.
    EXPECT_EQ(secondHolder, 0);
    EXPECT_EQ(heldSlot, 1);
    EXPECT_EQ(countFrom("vo4bSH_0", 3, 5), 1);
}

// Pim (baby 1) and Gaddle, one dirty diaper to come; no drift within the run.
std::string diaperLevel()
{
    // Neither baby sleeps and the bear cannot make one sleep, so the level cannot be won by
    // accident. The drift of 1000 seconds and the limit of 900 both lie far beyond the runs,
    // leaving the diaper as the only way to lose.
    return level(1, baby("Pim", "content", 1000) + baby("Gaddle", "content", 1000), "bear", "sleeping", 900, 1);
}

// The pick-up at 1000 starts play. The diaper is due 25 to 35 seconds later, and 15 seconds after
// that the level is lost: at the latest at 36000 + 15000 = 51000, which is inside the run of
// 55000.
TEST_F(DayCareRun, ADirtyDiaperLeftTooLongMakesEveryBabyUnhappyAndLoses)
{
    atLevel(1, 1);
    writeLevels(diaperLevel());
    std::string firstDirty;
    int dirtyAt = -1;
    std::vector<std::string> moodsAtLoss;
    onFrame = [&] {
        for (std::size_t i = 0; i < DayCareProbe::babyCount(); ++i) {
            if (dirtyAt < 0 && DayCareProbe::mood(i) == "dirtydiaper") {
                dirtyAt = static_cast<int>(backend.elapsed);
                firstDirty = DayCareProbe::babyName(i);
            }
        }
        // Copies the moods in the first stopped frame only, because the restarted level brings new
        // babies with their starting moods.
        if (moodsAtLoss.empty() && DayCareProbe::stopped()) {
            for (std::size_t i = 0; i < DayCareProbe::babyCount(); ++i) {
                moodsAtLoss.push_back(DayCareProbe::mood(i));
            }
        }
    };
    const std::string script = click(1000, slotX(0), slotY);
    ASSERT_EQ(runFrom("DayCare", script, 55000), 0) << backend.debugText();
    EXPECT_EQ(firstDirty, "Gaddle") << "Pim never gets a dirty diaper";
    EXPECT_GE(dirtyAt, 1000 + 25000);
    EXPECT_LE(dirtyAt, 1000 + 35000);
    EXPECT_EQ(moodsAtLoss, (std::vector<std::string>{"unhappy", "unhappy"}));
    EXPECT_EQ(countFrom("vo4bSC_0", 12, 13), 1) << backend.debugText();
    EXPECT_EQ(countFrom("vo4bSC_0", 9, 11), 0) << "the all-unhappy check of the same pass sees the new level";
    // Pim is unhappy at this moment too, but the loss must be announced once, by the diaper's
    // voice alone.
    EXPECT_EQ(countFrom("vo4bSC_0", 14, 15), 0);
}

TEST_F(DayCareRun, TheDiaperChangesADirtyBabyAndVanishesFromTheCursor)
{
    // The diaper comes at 26000 at the earliest, so its loss cannot fall before 41000; the change
    // at 37500 is in time wherever in its window the diaper appeared. The clicks on the shelf area
    // land on slot 10, which is empty because the level has a single toy.
    atLevel(1, 1);
    writeLevels(diaperLevel());
    std::string gaddleLater;
    bool diaperOnCursorAtShelf = false;
    bool cursorBack = false;
    bool toyBackOnShelf = false;
    onFrame = [&] {
        if (backend.elapsed >= 2000 && backend.elapsed < 2100 && DayCareProbe::toyCount() > 0) {
            toyBackOnShelf = DayCareProbe::onShelf(0) && !DayCareProbe::carried(0) &&
                             Ombrel::cursorGraphic == &dayCare.cursor;
        }
        // Looks between the click on the shelf area at 37200 and the one on the baby at 37500,
        // while the diaper must still be carried.
        if (backend.elapsed >= 37300 && backend.elapsed < 37400 && DayCareProbe::carriedDiaper() != nullptr) {
            diaperOnCursorAtShelf = Ombrel::cursorGraphic == DayCareProbe::carriedDiaper();
        }
        if (backend.elapsed >= 38000 && gaddleLater.empty() && DayCareProbe::babyCount() == 2) {
            // Index 1 is Gaddle, listed after Pim. The mood is read half a second after the
            // change.
            gaddleLater = DayCareProbe::mood(1);
            cursorBack = Ombrel::cursorGraphic == &dayCare.cursor;
        }
    };
    // The toy goes back to the shelf; the dirty diaper comes by 36 s; the
    // carried diaper stays on the cursor over the shelf area.
    const std::string script = click(1000, slotX(0), slotY) + click(1300, shelfAreaX + 80, shelfAreaY) +
                               click(37000, diaperX, diaperY) + click(37200, shelfAreaX + 80, shelfAreaY) +
                               click(37500, gaddleX, placeY);
    ASSERT_EQ(runFrom("DayCare", script, 45000), 0) << backend.debugText();
    EXPECT_TRUE(toyBackOnShelf) << "a click on the shelf area puts the carried toy back";
    EXPECT_TRUE(diaperOnCursorAtShelf) << "the diaper is only put down on a baby";
    EXPECT_EQ(gaddleLater, "content");
    EXPECT_TRUE(cursorBack);
    EXPECT_EQ(countFrom("vo4bSC_0", 12, 13), 0);
}

// The level file over nested or missing ends the program in order.
ZIB_LEVEL_FILE_FAULT_TESTS(DayCareRun, "DayCare", "DayCareData", atLevel(1, 1))

// Every baby must reach the goal: one happy baby of two does not win, the
// second one does.
TEST_F(DayCareRun, OneBabyOfTwoAtTheGoalIsNotAWin)
{
    atLevel(1, 1);
    // Zumble has name index 2 and so place 3: -120 + 2 * 30 = -60. A baby's place follows its
    // name, not its order in the level.
    constexpr int zumbleX = -60;
    // Two balls are needed because the first stays with Gaddle; a single one would have to be
    // taken away again.
    writeLevels(level(1, baby("Gaddle", "content", 1000) + baby("Zumble", "content", 1000), "ball ball", "happy") +
                level(2, baby("Gaddle", "content", 1000), "bear", "happy"));
    int levelAtFour = 0;
    onFrame = [&] {
        // Samples once at 4000, after the first ball was given and before the second is picked up
        // at 4500.
        if (backend.elapsed >= 4000 && levelAtFour == 0) {
            levelAtFour = current();
        }
    };
    const std::string script = click(1000, slotX(0), slotY) + click(1300, gaddleX, placeY) +
                               click(4500, slotX(1), slotY) + click(4800, zumbleX, placeY);
    ASSERT_EQ(runFrom("DayCare", script, 7000), 0) << backend.debugText();
    EXPECT_EQ(levelAtFour, 1) << "Gaddle happy, Zumble content: the level goes on";
    EXPECT_EQ(countFrom("vo4bSC_0", 1, 5), 1) << "won once both are happy";
    EXPECT_EQ(current(), 2);
}

// A baby that starts level 2 in a losing mood gets the full time after the
// first pick-up, however long the child looked before it.
struct LateStartCase {
    const char* name;
    // Complete text of level 2, appended to a level 1 that the test wins first.
    std::string secondLevel;
    int wait;       // from the second level's start to its first pick-up
    int limitMs;    // how long the mood may last
    // The expected loss voice lies in a range: a first voice of 14 with 2 voices means 014 or 015.
    int firstVoice, voices;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failure would print the raw bytes.
void PrintTo(const LateStartCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter only, since DayCareRun already brings the test base class.
class LateStart : public DayCareRun, public ::testing::WithParamInterface<LateStartCase> {};

TEST_P(LateStart, LossComesTheFullTimeAfterThePickUp)
{
    const LateStartCase& c = GetParam();
    atLevel(1, 1);
    writeLevels(level(1, baby("Gaddle", "content", 1000), "bear ball", "happy") + c.secondLevel);
    int secondBegun = -1, lostAt = -1;
    onFrame = [&] {
        const int now = static_cast<int>(backend.elapsed);
        // Waits until play is no longer stopped, so that the pause after winning level 1 is not
        // taken for the start of level 2.
        if (secondBegun < 0 && current() == 2 && !DayCareProbe::stopped()) {
            secondBegun = now;
        }
        // Counts only once level 2 has begun, or the stop at the win of level 1 would pass for the
        // loss.
        if (secondBegun >= 0 && lostAt < 0 && DayCareProbe::stopped()) {
            lostAt = now;
        }
    };
    // Level 2 begins by 4000; its first pick-up comes much later.
    const int pickUp = 4000 + c.wait;
    const std::string script = click(1000, slotX(1), slotY) + click(1500, gaddleX, placeY) + click(pickUp, slotX(0), slotY);
    ASSERT_EQ(runFrom("DayCare", script, pickUp + c.limitMs + 2000), 0) << backend.debugText();
    ASSERT_GE(secondBegun, 0);
    // The pick-up time assumes level 2 is up by 4000; if it were not, the bounds below would
    // measure something else.
    ASSERT_LT(secondBegun, 4000);
    ASSERT_GE(lostAt, 0) << "the level is lost";
    // A limit that ran from the level's start would be over before the pick-up. For PimUnhappy
    // that is 9000 at the latest, against a pick-up at 12000 and an expected loss between 17000
    // and 17200.
    EXPECT_GE(lostAt, pickUp + c.limitMs);
    EXPECT_LT(lostAt, pickUp + c.limitMs + 200);
    EXPECT_EQ(countFrom("vo4bSC_0", c.firstVoice, c.firstVoice + c.voices - 1), 1) << backend.debugText();
}

// Each wait is longer than its limit, 8000 against 5000 and 18000 against 15000, which is what
// tells a limit counted from the pick-up from one counted from the level's start.
INSTANTIATE_TEST_SUITE_P(
    Moods, LateStart,
    ::testing::Values(
        LateStartCase{"PimUnhappy",
                      level(2, baby("Pim", "unhappy", 1000) + baby("Gaddle", "content", 1000), "bear", "happy"), 8000,
                      5000, 14, 2},
        LateStartCase{"DirtyDiaper",
                      level(2, baby("Pim", "content", 1000) + baby("Gaddle", "dirtydiaper", 1000), "bear", "happy"),
                      18000, 15000, 12, 2}), ZibTest::caseName);

// A level the day care cannot play stops the program naming it.
TEST_F(DayCareRun, UnplayableLevelStopsTheProgram)
{
    atLevel(1, 1);
    writeLevels(level(1, "", "bear", "happy"));
    // The start scene is set by hand because expectFatal runs the stage directly instead of going
    // through runFrom.
    stage.startScene = "DayCare";
    // The text is the reason readDayCareLevel gives for an empty Babies entry, prefix included, so
    // the refusal must reach the program's end unchanged.
    expectFatal(stage, "", 2000, "DayCareData Level1: Babies lists no baby");
}

} // namespace
