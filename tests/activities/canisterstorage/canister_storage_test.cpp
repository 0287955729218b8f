// The canister storage through the real main loop on the headless backend, on
// the 320 × 240 stage of the activity tests: a level won, the two losses,
// steering, the falling canister's frames after a restart, and level data that
// cannot be played stopping the program with an error that names them.
#include "activities/canisterstorage/canister_storage.h"

#include "game/player_profile.h"
#include "tests/game/activity_fixture.h"
#include "tests/support/renew.h"
#include "tests/support/cases.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using GameTest::picture;
using GameTest::tone;

// Positions count from the middle of the stage. Column 0 of the bottom row lies at (-60, 100), and
// row 0 is twelve cells higher, at y = 100 - 144 = -44.
constexpr int cell = 12;
constexpr int cornerX = -60, cornerY = 100;
constexpr int anchorX = 40, anchorY = -60;
// Tests take this colour at a cell's centre to mean that the cell is empty, so no canister frame
// may share it.
constexpr std::uint32_t backgroundColour = 0xFF203040u;
constexpr int voiceMs = 300;

int cellX(int column) { return cornerX + column * cell; }
int cellY(int row) { return cornerY - (canisterRows - 1 - row) * cell; }

// Each kind's picture has two frames of colours of its own.
std::uint32_t kindColour(int kind, int frame)
{
    // Odd factors keep the kinds' channel bytes apart, and the xor flips the top bit of each
    // channel for the second frame. Kind 14 gives 0xFF2EF66A and then 0xFFAE76EA, so one pixel
    // tells both kind and frame.
    const auto k = static_cast<std::uint32_t>(kind);
    const std::uint32_t first = 0xFF000000u | ((k * 37u + 40u) & 0xFFu) << 16 | ((k * 71u + 20u) & 0xFFu) << 8 |
                                ((k * 113u + 60u) & 0xFFu);
    return frame == 0 ? first : first ^ 0x00808080u;
}

// Writes a complete small set of pictures, sounds and records for each test but leaves out the
// level file, which the tests add with writeLevels. Tests then play through runFrom and judge the
// voices played, the profile and single pixels.
class CanisterStorageRun : public GameTest::ActivityRun {
protected:
    void SetUp() override
    {
        ActivityRun::SetUp();
        // canisterStorage is a global that outlives a test, so it is renewed before the run to
        // keep one test's score, settings and introductions out of the next.
        ZibTest::renew(canisterStorage);
        Assets::WadWriter wad;
        wad.add(picture("bg4k_100", GameTest::stageW, GameTest::stageH, backgroundColour, 0, 0, 1000));
        // This picture's position must stay the one that cellX and cellY count from, or shownAt
        // would look beside the cells.
        wad.add(picture("ly4kct_001", cell, cell, 0xFF101010u, cornerX, cornerY, 100));
        for (int kind = 0; kind < canisterKindCount; ++kind) {
            const CanisterKind& k = canisterKind(kind);
            // The cycling canister has four frames, but f % 2 gives them only two colours, so its
            // frames 1 and 3 look alike.
            const int frameCount = kind == cyclingCanisterKind ? 4 : 2;
            for (const char* name : {k.picture, k.queueAnimation, k.slideAnimation}) {
                for (int f = 0; f < frameCount; ++f) {
                    char frameName[32];
                    // Frame numbers in picture names start at 01, while f starts at 0.
                    std::snprintf(frameName, sizeof frameName, "%s%02d", name, f + 1);
                    wad.add(picture(frameName, cell, cell, kindColour(kind, f % 2), 0, 0, 90));
                }
            }
        }
        wad.add(picture("ly4krt_001", cell, cell, 0xFF000000u, anchorX, anchorY, 40));
        wad.add(picture("ly4kw_001", 80, 4, 0xFF806040u, 70, anchorY + 8, 25));
        for (int f = 0; f < 6; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "ca4kr_1%02d", f + 1);
            wad.add(picture(name, 10, 16, 0xFF904040u, 120 - f * 20, anchorY, 20));
        }
        for (int f = 1; f <= 3; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "ga4k4exr_0%02d", f);
            wad.add(picture(name, cell, cell, 0xFFFFE040u, 0, 0, -50));
        }
        for (int k = 1; k <= 6; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "ly4kst_0%2.2d", k);
            wad.add(picture(name, 6, 10, 0xFF000000u, 90 + k * 8, 0));
            std::snprintf(name, sizeof name, "ly4ksp_0%2.2d", k);
            wad.add(picture(name, 6, 10, 0xFF000000u, 90 + k * 8, 20));
            std::snprintf(name, sizeof name, "ly4kch_0%2.2d", k);
            wad.add(picture(name, 30, 30, 0xFF806080u, 120, 60, 10));
        }
        // Adding d to the colour gives each digit a shade of its own.
        for (int d = 0; d <= 9; ++d) {
            char name[16];
            std::snprintf(name, sizeof name, "ga4kn_0%2.2d", d);
            wad.add(picture(name, 6, 10, 0xFF00FF00u + static_cast<unsigned>(d), 0, 0, -10));
        }
        wad.add(picture("ly4kch_100", 34, 34, 0xFF604020u, 120, 60, 20));
        write("data/CanisterStorage.wad", wad.bytes());

        std::vector<std::string> sounds = {"mu4k_100",   "mu4k_200",   "mu4k_300",   "fx4kCF_001", "fx4kCS_001",
                                           "fx4kCX_001", "fx4kCX_401", "fx4kCB_001", "fx4kCB_002", "vo4kRI_001",
                                           "vo4kRA_004", "vo4kRI_002", "vo4kRH_001", "vo4kRH_002", "vo4kRH_003",
                                           "vo4kAH_004", "vo4kRW_001", "vo4kRL_001", "vo4kRL_002", "vo4kRL_003"};
        // Voices 1 to 5 are the ones the tests count as a win and 6 to 10 as a loss, so both
        // halves must exist.
        for (int n = 1; n <= 10; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "vo4kRC_0%2.2d", n);
            sounds.emplace_back(name);
        }
        writeSounds(sounds, voiceMs);
        // The player starts with level 1 as both the current and the highest level, so a 2 in
        // either after a run comes from a win.
        writeRecords({{"CanisterStorage", 1, 1, 0}});
    }

    // Takes the text byte for byte, with no check, so that broken level data reaches the program
    // as written.
    void writeLevels(const std::string& text) { write("CanisterStorageData.dat", Assets::Bytes(text.begin(), text.end())); }

    // The colour shown now at a rack cell's centre.
    std::uint32_t shownAt(int row, int column) const
    {
        // The frame counts from its top left corner and the cells from the stage's middle, so half
        // the stage is added: the bottom-left cell at (-60, 100) is read at pixel (100, 220).
        return backend.display.lastFrame().colour(cellX(column) + GameTest::stageW / 2,
                                                  cellY(row) + GameTest::stageH / 2);
    }

    static int current() { return PlayerProfile::instance()->currentLevel("CanisterStorage"); }
    static int highest() { return PlayerProfile::instance()->maxLevel("CanisterStorage"); }
};

// Builds one level topic with a queue of three and no gold, random trash or colour cycling, so
// those stay out of a test unless it switches them on with replaced. Topics are joined by plain
// concatenation, and the rows topic goes after them.
std::string level(int n, int speed, int rows, int required, int trashRows = 0)
{
    return "[Level" + std::to_string(n) + "]\nSpeed=" + std::to_string(speed) + "\nRowsOnScreen=" +
           std::to_string(rows) + "\nTrashInRows=" + std::to_string(trashRows) +
           "\nVisibleCanisters=3\nGoldCanisters=0\nPointsForBonusGold=0\nRandomTrash=0\nRequiredPoints=" +
           std::to_string(required) + "\nColorCycling=0\n\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Changes the first occurrence only. The text must contain from: otherwise find returns npos
    // and replace throws std::out_of_range.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The bottom row holds a line worth 6 points: the first landing wins.
const std::string winRows = "[SpecifiedRows]\n1=br br br gy pp oy gr\n\n";

// Twelve rows without a line, whatever lands on the top-middle cell: the first
// canister stays in row 0 and the rack is full.
const std::string fullRows = "[SpecifiedRows]\n"
                             "1=bp op gy br op gp py\n2=pr oy gy pr py by or\n3=pp br or gy br pp by\n"
                             "4=gr op op py br op bp\n5=gy pp gy gr py gy gr\n6=py pr by gr pr op gp\n"
                             "7=gr oy pr oy bp oy oy\n8=br bp pp by bp pr gp\n9=op gr gy or oy py op\n"
                             "10=pr br pp py op bp or\n11=by op op by br gy pp\n12=py pp gy pr or gp or\n\n";

// Trash over trash in the left column: the first landing's scan explodes.
const std::string explosionRows = "[SpecifiedRows]\n1=bx br gy pp or gp oy\n2=gx oy br gy pp or gp\n\n";

TEST_F(CanisterStorageRun, ALineInTheRackWinsTheLevelAtTheFirstLanding)
{
    // The line's 6 points beat the 5 required. Level 2 starts with an empty rack and needs 50, so
    // it is still being played when the run ends.
    writeLevels(level(1, 5, 1, 5) + level(2, 5, 0, 50) + winRows);
    ASSERT_EQ(runFrom("CanisterStorage", "3000 key space\n", 8000), 0) << backend.debugText();
    EXPECT_EQ(countFrom("vo4kRC_0", 1, 5), 1) << backend.debugText();
    EXPECT_EQ(count("vo00MK_001"), 1) << "the key card of reaching level 2";
    EXPECT_EQ(countFrom("vo4kRC_0", 6, 10), 0);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(highest(), 2);
    EXPECT_EQ(canisterStorage.settings().RequiredPoints, 50) << "level 2 is played on";
}

TEST_F(CanisterStorageRun, AScoreEqualToTheRequiredPointsDoesNotWin)
{
    // The same 6 points against 6 required: the score must be greater, not equal, so the level
    // goes on and no winning voice is heard.
    writeLevels(level(1, 5, 1, 6) + winRows);
    ASSERT_EQ(runFrom("CanisterStorage", "3000 key space\n", 8000), 0) << backend.debugText();
    EXPECT_EQ(canisterStorage.score(), 6);
    EXPECT_EQ(countFrom("vo4kRC_0", 1, 5), 0);
    EXPECT_EQ(current(), 1);
}

TEST_F(CanisterStorageRun, AFullRackLosesAndTheSameLevelStartsAgain)
{
    // Twelve of the thirteen rows are filled, so only row 0 is free for the first canister. No key
    // is needed to lose, and the run is long enough for the level to be lost twice.
    writeLevels(level(1, 5, 12, 100) + fullRows);
    ASSERT_EQ(runFrom("CanisterStorage", "", 9000), 0) << backend.debugText();
    EXPECT_GE(countFrom("vo4kRC_0", 6, 10), 2) << "lost, started again, lost again" << backend.debugText();
    EXPECT_EQ(countFrom("vo4kRC_0", 1, 5), 0);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(highest(), 1);
}

TEST_F(CanisterStorageRun, TheSpecialCanistersAreIntroducedOncePerRun)
{
    std::string levels = level(1, 5, 12, 100) + fullRows;
    // All three special sorts are switched on in the one level that keeps restarting, so an
    // introduction tied to the level's start instead of the run would be counted twice or more.
    levels = replaced(levels, "GoldCanisters=0", "GoldCanisters=1");
    levels = replaced(levels, "RandomTrash=0", "RandomTrash=1");
    levels = replaced(levels, "ColorCycling=0", "ColorCycling=1");
    writeLevels(levels);
    ASSERT_EQ(runFrom("CanisterStorage", "", 12000), 0) << backend.debugText();
    EXPECT_GE(countFrom("vo4kRC_0", 6, 10), 2) << "the level was played more than once" << backend.debugText();
    EXPECT_EQ(count("vo4kRI_001"), 1) << "colour cycling";
    EXPECT_EQ(count("vo4kRA_004"), 1) << "gold";
    EXPECT_EQ(count("vo4kRI_002"), 1) << "trash";
}

TEST_F(CanisterStorageRun, AnExplosionLosesAndTheSameLevelStartsAgain)
{
    writeLevels(level(1, 5, 2, 100) + explosionRows);
    std::vector<std::uint32_t> exploded;
    // Specified row 1 is the bottom row, 12, so the gx that starts row 2 stands in row 11. Being
    // the upper of the two, it is the one that explodes. Its cell is sampled at each frame.
    onFrame = [&] { exploded.push_back(shownAt(11, 0)); };
    // The first space lands a canister in the first game, the second one in the game after the
    // restart, which gives the two explosion voices asked for below.
    ASSERT_EQ(runFrom("CanisterStorage", "3000 key space\n7000 key space\n", 11000), 0) << backend.debugText();
    EXPECT_GE(count("vo4kRH_001") + count("vo4kAH_004"), 2) << backend.debugText();
    EXPECT_EQ(countFrom("vo4kRC_0", 1, 10), 0);
    EXPECT_EQ(current(), 1);
    const std::uint32_t trash = kindColour(14, 0);
    // The samples must run from trash through bare background back to trash; the last frame falls
    // after the second restart.
    ASSERT_FALSE(exploded.empty());
    EXPECT_EQ(exploded.front(), trash);
    EXPECT_NE(std::find(exploded.begin(), exploded.end(), backgroundColour), exploded.end())
        << "the exploded canister is gone";
    EXPECT_EQ(exploded.back(), trash) << "the level's rows stand again";
}

// Steering on an empty rack at one row per 5 s: the arrows move the falling
// canister at once, the walls stop it, and after space it cannot be steered.
struct SteerCase {
    const char* name;
    std::vector<const char*> keys;
    int column;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// failures then show the case's name instead of raw bytes.
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class Steering : public CanisterStorageRun, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(Steering, TheCanisterLandsInTheColumnSteeredTo)
{
    const SteerCase& c = GetParam();
    // The rack starts empty and a canister falls so slowly that, after the first one is dropped,
    // the next cannot reach the bottom row before the run ends. What shows there is the steered
    // canister alone.
    writeLevels(level(1, 1, 0, 100));
    std::string script;
    int at = 2600;
    // Keys go in 50 ms apart, followed by a space for the drop: left, left, right come at 2600,
    // 2650 and 2700 and the space at 2750.
    for (const char* key : c.keys) {
        script += std::to_string(at) + " key " + key + "\n";
        at += 50;
    }
    script += std::to_string(at) + " key space\n";
    ASSERT_EQ(runFrom("CanisterStorage", script, 9000), 0) << backend.debugText();
    for (int column = 0; column < canisterColumns; ++column) {
        if (column == c.column) {
            EXPECT_NE(shownAt(12, column), backgroundColour) << "landed in column " << column;
        } else {
            EXPECT_EQ(shownAt(12, column), backgroundColour) << "column " << column;
        }
    }
}

// Canisters start in column 3, the middle of seven. Left, left, right gives 3 - 1 - 1 + 1 = 2;
// five steps to one side are more than the three there are, so the walls must hold at columns 0
// and 6. After space or down the canister stays in column 3.
INSTANTIATE_TEST_SUITE_P(
    CanisterStorage, Steering,
    ::testing::Values(SteerCase{"LeftTwiceRightOnce", {"left", "left", "right"}, 2},
                      SteerCase{"RightOnce", {"right"}, 4},
                      SteerCase{"LeftToTheWall", {"left", "left", "left", "left", "left"}, 0},
                      SteerCase{"RightToTheWall", {"right", "right", "right", "right", "right"}, 6},
                      SteerCase{"NoSteeringAfterSpace", {"space", "left"}, 3},
                      SteerCase{"NoSteeringAfterDown", {"down", "right"}, 3}), ZibTest::caseName);

// The falling canister's picture steps one frame every 2 s in every level, the
// levels after a restart included (its task is started again at each level).
TEST_F(CanisterStorageRun, AfterARestartTheFallingCanisterStillChangesItsFrame)
{
    writeLevels(level(1, 1, 2, 100) + explosionRows);
    std::set<std::uint32_t> shownInRowOne;
    int restarts = 0;
    onFrame = [&] {
        // The window opens after the explosion and restart and lasts 3.5 s, longer than the 2 s
        // between frames, so a change of frame must fall into it while the slow canister passes
        // row 1.
        if (backend.elapsed >= 10500 && backend.elapsed <= 14000) {
            shownInRowOne.insert(shownAt(1, 3));
        }
        // Counted anew at each frame, so the value of the last frame is what remains after the
        // run.
        restarts = count("vo4kRH_001") + count("vo4kAH_004");
    };
    ASSERT_EQ(runFrom("CanisterStorage", "2600 key space\n", 14000), 0) << backend.debugText();
    ASSERT_EQ(restarts, 1) << "one explosion, then the level again" << backend.debugText();
    // The cell can also be seen empty during the window, and that colour must not count as a
    // frame.
    shownInRowOne.erase(backgroundColour);
    EXPECT_GE(shownInRowOne.size(), 2u) << "the falling canister showed two frames";
}

// Level data the activity cannot play stop the program with a message naming
// the file, the level, the key and the value, at the level's start or when a
// won level goes on to it.
struct BadDataCase {
    const char* name;
    std::string levels;
    // Keys to play before the error. It is empty where level 1 itself cannot start.
    const char* script;
    // This may be just a part of the full message, as in the cases that leave out the file name.
    const char* message;
};
void PrintTo(const BadDataCase& c, std::ostream* os) { *os << c.name; }

class BadLevelData : public CanisterStorageRun, public ::testing::WithParamInterface<BadDataCase> {};

TEST_P(BadLevelData, StopsTheProgramNamingIt)
{
    const BadDataCase& c = GetParam();
    // An empty levels string would still create a file, so the missing file is told apart by its
    // name; both cases expect the same message.
    if (std::string(c.name) != "MissingFile") {
        writeLevels(c.levels);
    }
    // The scene is set directly because the run goes through expectFatal, which expects the
    // program to stop with the message, and not through runFrom.
    stage.startScene = "CanisterStorage";
    expectFatal(stage, c.script, 8000, c.message);
}

// Level 1 asks for one row on the screen but gives none, so cases add winRows or a faulty rows
// topic. It must stay above the table, since objects in a source file are initialised in the order
// of their definition.
const std::string good = level(1, 5, 1, 5);

// Most cases spoil a single value. The upper limit of TrashInRows is the level's own RowsOnScreen,
// so 2 trash rows with 1 row are outside 0..1, and a trash row is looked up under a key ending in
// t, such as 1t. A code of 0 ends a row early: br br 0 counts as 2 codes. BadLevelAfterAWin needs
// its space key to win level 1 first, as the bad Speed stands in level 2.
const BadDataCase badDataCases[] = {
    {"MissingFile", "", "", "CanisterStorageData.dat Level1: the file is missing, empty or holds no topic."},
    {"EmptyFile", "", "", "CanisterStorageData.dat Level1: the file is missing, empty or holds no topic."},
    {"MissingTopic", level(2, 5, 1, 5) + winRows, "", "CanisterStorageData.dat Level1: the topic Level1 is missing."},
    {"MissingSpeed", replaced(good, "Speed=5\n", "") + winRows, "",
     "CanisterStorageData.dat Level1: Speed is missing and no level before set it."},
    {"MissingVisibleCanisters", replaced(good, "VisibleCanisters=3\n", "") + winRows, "",
     "CanisterStorageData.dat Level1: VisibleCanisters is missing and no level before set it."},
    {"SpeedZero", level(1, 0, 1, 5) + winRows, "", "CanisterStorageData.dat Level1: Speed=0 is outside 1..2147483647."},
    {"SpeedNegative", level(1, -3, 1, 5) + winRows, "", "Level1: Speed=-3 is outside"},
    {"SpeedOverflow", replaced(good, "Speed=5", "Speed=99999999999") + winRows, "",
     "CanisterStorageData.dat Level1: Speed=99999999999 does not fit in 32 bits."},
    {"RequiredPointsOverflow", replaced(good, "RequiredPoints=5", "RequiredPoints=-99999999999999999999") + winRows,
     "", "Level1: RequiredPoints=-99999999999999999999 does not fit in 32 bits."},
    {"NoQueue", replaced(good, "VisibleCanisters=3", "VisibleCanisters=0") + winRows, "",
     "CanisterStorageData.dat Level1: VisibleCanisters=0 is outside 1..5."},
    {"LongQueue", replaced(good, "VisibleCanisters=3", "VisibleCanisters=6") + winRows, "",
     "Level1: VisibleCanisters=6 is outside 1..5."},
    {"ThirteenRows", level(1, 5, 13, 5) + winRows, "", "Level1: RowsOnScreen=13 is outside 0..12."},
    {"NegativeRows", level(1, 5, -1, 5) + winRows, "", "Level1: RowsOnScreen=-1 is outside 0..12."},
    {"MoreTrashRowsThanRows", level(1, 5, 1, 5, 2) + winRows, "", "Level1: TrashInRows=2 is outside 0..1."},
    {"NegativeTrashRows", level(1, 5, 1, 5, -1) + winRows, "", "Level1: TrashInRows=-1 is outside 0..1."},
    {"TooManyRequiredPoints", level(1, 5, 1, 1000000) + winRows, "",
     "Level1: RequiredPoints=1000000 is outside 0..999999."},
    {"ShortRow", good + "[SpecifiedRows]\n1=br br br gy\n", "",
     "CanisterStorageData.dat Level1: SpecifiedRows 1=br br br gy has 4 codes; a row needs 7."},
    {"RowEndedEarly", good + "[SpecifiedRows]\n1=br br 0 gy pp oy gr\n", "", "SpecifiedRows 1=br br 0 gy pp oy gr has 2 codes"},
    {"MissingRow", level(1, 5, 2, 5) + winRows, "",
     "CanisterStorageData.dat Level1: SpecifiedRows 2 is missing; RowsOnScreen=2 fills it."},
    {"MissingTrashRow", level(1, 5, 1, 5, 1) + winRows, "", "Level1: SpecifiedRows 1t is missing"},
    {"NoRowsTopic", level(1, 5, 1, 5), "", "Level1: SpecifiedRows 1 is missing"},
    {"BadLevelAfterAWin", good + replaced(level(2, 5, 1, 5), "Speed=5", "Speed=0") + winRows, "3000 key space\n",
     "CanisterStorageData.dat Level2: Speed=0 is outside"},
};
INSTANTIATE_TEST_SUITE_P(CanisterStorage, BadLevelData, ::testing::ValuesIn(badDataCases), ZibTest::caseName);

} // namespace
