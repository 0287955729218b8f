/*
 * Checks how level settings and specified rows of canisters are read from topic-and-key text, how
 * the rows land in the rack, and what the table of canister kinds holds. Tests that need text
 * parse it through the fixture into a database and pass that to the readers. A level is read, or
 * its fields set, before its rows, because RowsOnScreen and TrashInRows decide which entry a row
 * takes. Rows are asked for by a count from 0, the bottom row, and results are compared as kind
 * numbers, with -1 for an empty cell.
 */
#include "activities/canisterstorage/canister_data.h"
#include "activities/canisterstorage/canister_rules.h"

#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "tests/support/data_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kinds = std::vector<int>;

// Two levels and the shared rows; Level2 leaves out most keys.
const char* levelData =
    "[Level1]\r\n"
    "Speed=5\r\n"
    "RowsOnScreen=3\r\n"
    "TrashInRows=1\r\n"
    "VisibleCanisters=4\r\n"
    "GoldCanisters=2\r\n"
    "PointsForBonusGold=40\r\n"
    "RandomTrash=0\r\n"
    "RequiredPoints=120\r\n"
    "ColorCycling=1\r\n"
    "\r\n"
    "[Level2]\r\n"
    "Speed=8\r\n"
    "RandomTrash=3\r\n"
    "\r\n"
    "[Level3]\r\n"
    "Speed=-4x\r\n"
    "RowsOnScreen=abc\r\n"
    "RequiredPoints=99999999999\r\n"
    "GoldCanisters=-99999999999\r\n"
    "\r\n"
    "[SpecifiedRows]\r\n"
    "1=br by bp gr gy gp pr\r\n"
    "2=py pp or oy op bx gx\r\n"
    "3=px ox br by bp gr gy\r\n"
    "3t=bx gx px ox bx gx px\r\n"
    "4=gy gy zz br 0 op\r\n"
    "5=BR Gy oxford q br\r\n";

class CanisterDataTest : public ZibTest::DataFolderTest {
protected:
    // Tests parse a second text under the same name and rely on it replacing the first: after the
    // default rows, a text without SpecifiedRows must yield none.
    Ombrel::Database& data(const char* text = levelData) { return ZibTest::parsedDatabase("CanisterStorageData", text); }
};

TEST_F(CanisterDataTest, LevelTopicSetsEveryKey)
{
    CanisterLevel level;
    ASSERT_TRUE(readCanisterLevel(data(), 1, level));
    EXPECT_EQ(level.Speed, 5);
    EXPECT_EQ(level.RowsOnScreen, 3);
    EXPECT_EQ(level.TrashInRows, 1);
    EXPECT_EQ(level.VisibleCanisters, 4);
    EXPECT_EQ(level.GoldCanisters, 2);
    EXPECT_EQ(level.PointsForBonusGold, 40);
    EXPECT_EQ(level.RandomTrash, 0);
    EXPECT_EQ(level.randomTrashLevel, 0) << "RandomTrash 0 is no trash level";
    EXPECT_EQ(level.RequiredPoints, 120);
    EXPECT_EQ(level.ColorCycling, 1);
}

TEST_F(CanisterDataTest, MissingKeysKeepThePreviousLevelsValuesButTrashInRows)
{
    CanisterLevel level;
    ASSERT_TRUE(readCanisterLevel(data(), 1, level));
    // Lowered from the 2 that level 1 gave, so that the check below tells the played-down value
    // from level 1's own.
    level.GoldCanisters = 1;    // counted down during play
    ASSERT_TRUE(readCanisterLevel(data(), 2, level));
    EXPECT_EQ(level.Speed, 8);
    EXPECT_EQ(level.RandomTrash, 3);
    EXPECT_EQ(level.randomTrashLevel, 1);
    EXPECT_EQ(level.RowsOnScreen, 3);
    EXPECT_EQ(level.TrashInRows, 0) << "reset at every level start";
    EXPECT_EQ(level.GoldCanisters, 1) << "a level without the key keeps the counted-down budget";
    EXPECT_EQ(level.RequiredPoints, 120);
}

TEST_F(CanisterDataTest, MissingLevelTopicOrFileChangesNothing)
{
    CanisterLevel level;
    // Set so that a write would show. TrashInRows must keep its 2 as well: the reset belongs to a
    // level that is found.
    level.Speed = 7;
    level.TrashInRows = 2;
    EXPECT_FALSE(readCanisterLevel(data(), 9, level));
    EXPECT_EQ(level.Speed, 7);
    EXPECT_EQ(level.TrashInRows, 2);

    Ombrel::Database* db = Ombrel::Database::open("CanisterStorageData", "dat");
    // Emptied first, so that once load() has failed the readers face a database without topics.
    db->clear();
    EXPECT_FALSE(db->load()) << "no file in the folder";
    EXPECT_FALSE(readCanisterLevel(*db, 1, level));
    EXPECT_TRUE(parseSpecifiedRowKinds(*db, 0, level).empty());
}

// For play a key may be left out once a level of the run has set it; before
// that (TrashInRows aside) it stops the program.
TEST_F(CanisterDataTest, PlayableLevelsMayLeaveOutKeysAnEarlierLevelSet)
{
    CanisterLevel level;
    // Carries from call to call which keys a level has set, so one run must pass the same variable
    // throughout.
    unsigned keys = 0;
    ASSERT_TRUE(readPlayableCanisterLevel(data(), 1, level, keys));
    ASSERT_TRUE(readPlayableCanisterLevel(data(), 2, level, keys));
    EXPECT_EQ(level.Speed, 8);
    EXPECT_EQ(level.RowsOnScreen, 3) << "kept from level 1";
    EXPECT_EQ(level.TrashInRows, 0);
    EXPECT_FALSE(readPlayableCanisterLevel(data(), 9, level, keys));

    CanisterLevel fresh;
    unsigned none = 0;
    try {
        readPlayableCanisterLevel(data(), 2, fresh, none);
        ADD_FAILURE() << "level 2 read first";
    } catch (const std::runtime_error& error) {
        // Level2 lacks several keys, but the message names one, RowsOnScreen. TrashInRows is
        // missing too and is no error, since it is reset at level start.
        EXPECT_STREQ(error.what(), "CanisterStorageData.dat Level2: RowsOnScreen is missing and no level before set it.");
    }
    // Level2 does give a Speed, 8, so 0 shows that the missing key was found before a setting was
    // stored.
    EXPECT_EQ(fresh.Speed, 0) << "nothing changed";
}

TEST_F(CanisterDataTest, SettingsReadLeadingDigitsWithinThe32BitRange)
{
    CanisterLevel level;
    // Not 0, so that abc read as 0 can be told from a setting left alone.
    level.RowsOnScreen = 5;
    ASSERT_TRUE(readCanisterLevel(data(), 3, level));
    EXPECT_EQ(level.Speed, -4);
    EXPECT_EQ(level.RowsOnScreen, 0) << "no digits read as 0";
    EXPECT_EQ(level.RequiredPoints, INT32_MAX);
    EXPECT_EQ(level.GoldCanisters, INT32_MIN);

    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12", 12}, {" 12", 12}, {"+3", 3}, {"-0", 0}, {"7 rows", 7}, {"", 0}, {"x1", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(canisterSetting(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST_F(CanisterDataTest, EntryNamesUsePlainRowsBelowAndTrashRowsAbove)
{
    CanisterLevel level;
    level.RowsOnScreen = 3;
    level.TrashInRows = 1;
    // 3 rows less 1 trash row leaves 2 plain ones: counts 0 and 1 take entries 1 and 2, and count
    // 2 takes 3 with a t.
    const char* expected[] = {"1", "2", "3t"};
    for (int count = 0; count < 3; ++count) {
        char name[16];
        specifiedRowEntryName(name, count, level);
        EXPECT_STREQ(name, expected[count]) << count;
    }
    // Extreme values cannot overflow the difference.
    level.RowsOnScreen = INT32_MIN;
    // The true difference is -4294967295, so count 0 is already past the plain rows and gets the
    // t. Wrapped to 32 bits it would be 1, and the name would be 1 without a t.
    level.TrashInRows = INT32_MAX;
    char name[16];
    specifiedRowEntryName(name, 0, level);
    EXPECT_STREQ(name, "1t");
}

TEST_F(CanisterDataTest, RowsOnScreenThreeWithOneTrashRowFillsRowsFromEntries1And2And3t)
{
    CanisterLevel level;
    ASSERT_TRUE(readCanisterLevel(data(), 1, level));
    EXPECT_EQ(specifiedGridRows(level), (Kinds{12, 11, 10}));
    EXPECT_EQ(parseSpecifiedRowKinds(data(), 0, level), (Kinds{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(parseSpecifiedRowKinds(data(), 1, level), (Kinds{7, 8, 9, 10, 11, 13, 14}));
    // From 3t; the plain entry 3 would begin with 15, 16, as it does below once TrashInRows is 0.
    EXPECT_EQ(parseSpecifiedRowKinds(data(), 2, level), (Kinds{13, 14, 15, 16, 13, 14, 15}));

    // Without TrashInRows every filled row uses the plain entries.
    ASSERT_TRUE(readCanisterLevel(data(), 2, level));
    EXPECT_EQ(parseSpecifiedRowKinds(data(), 2, level), (Kinds{15, 16, 0, 1, 2, 3, 4}));
}

TEST_F(CanisterDataTest, FilledRowsByRowsOnScreen)
{
    // Rows fill upward from 12 and stop at row 1, so 12 is the largest usable value. Beyond it
    // nothing is filled, rather than the rack being filled as far as it goes.
    const struct {
        std::int32_t rowsOnScreen;
        Kinds rows;
    } cases[] = {
        {0, {}},
        {1, {12}},
        {2, {12, 11}},
        {12, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {13, {}},
        {14, {}},
        {-1, {}},
        {INT32_MAX, {}},
        {INT32_MIN, {}},
    };
    for (const auto& c : cases) {
        CanisterLevel level;
        level.RowsOnScreen = c.rowsOnScreen;
        EXPECT_EQ(specifiedGridRows(level), c.rows) << c.rowsOnScreen;
    }
}

TEST_F(CanisterDataTest, UnknownCodeRepeatsThePreviousKindAndZeroEndsTheList)
{
    CanisterLevel level;
    level.RowsOnScreen = 5;
    // gy gy zz br 0 op: zz repeats gy, the 0 ends the list before op.
    const Kinds kinds = parseSpecifiedRowKinds(data(), 3, level);
    EXPECT_EQ(kinds, (Kinds{4, 4, 4, 0}));
    EXPECT_EQ(specifiedRowCells(kinds), (Kinds{4, 4, 4, 0, -1, -1, -1})) << "a short row leaves its last cells empty";

    // Codes count by their first two letters, letter case aside; an unknown first code is kind 0.
    EXPECT_EQ(parseSpecifiedRowKinds(data(), 4, level), (Kinds{0, 4, 16, 16, 0}));
    // q has no kind before it to repeat, so it becomes 0, and gp follows as 5.
    EXPECT_EQ(parseSpecifiedRowKinds(data("[SpecifiedRows]\r\n1=q gp\r\n"), 0, level), (Kinds{0, 5}));
}

TEST_F(CanisterDataTest, MissingRowsTopicOrEntryGivesAnEmptyList)
{
    CanisterLevel level;
    level.RowsOnScreen = 12;
    EXPECT_TRUE(parseSpecifiedRowKinds(data(), 8, level).empty()) << "no entry 9";
    EXPECT_TRUE(parseSpecifiedRowKinds(data("[Level1]\r\nSpeed=1\r\n"), 0, level).empty()) << "no topic";
    EXPECT_TRUE(parseSpecifiedRowKinds(data("[SpecifiedRows]\r\n1=\r\n"), 0, level).empty()) << "empty entry";
    EXPECT_TRUE(parseSpecifiedRowKinds(data("[SpecifiedRows]\r\n1=0 br\r\n"), 0, level).empty());
    EXPECT_EQ(specifiedRowCells({}), (Kinds(7, -1)));
    EXPECT_EQ(specifiedRowCells(Kinds(9, 3)), (Kinds(7, 3))) << "codes past the seventh are unused";
}

TEST(CanisterKindTest, TableGivesColourSymbolAndNames)
{
    // Samples across the table. Kinds 12 and 17 exist but have no code, so no row entry can name
    // them; -1 and 18 lie outside it and share one fallback with empty animation names.
    const struct {
        int kind;
        const char* code;
        const char* picture;
        const char* queue;
        const char* slide;
        std::int32_t colour;
        std::int32_t symbol;
    } cases[] = {
        {0, "br", "ga4kcb_1", "fx4kcs_0b1", "fx4kcf_0b1", 1, 1},
        {5, "gp", "ga4kcg_3", "fx4kcs_0g3", "fx4kcf_0g3", 2, 3},
        {6, "pr", "ga4kcp_1", "fx4kcs_0p1", "fx4kcf_0p1", 4, 1},
        {11, "op", "ga4kcr_3", "fx4kcs_0r3", "fx4kcf_0r3", 3, 3},
        {12, nullptr, "ga4kcd_0", "fx4kcs_0d0", "fx4kcf_0d0", 5, 5},
        {16, "ox", "ga4kcr_4", "fx4kcs_0r4", "fx4kcf_0r4", 3, 4},
        {17, nullptr, "ga4kcm_1", "fx4kcs_0m", "fx4kcf_0m", 6, 6},
        {-1, nullptr, "ly4kct_0", "", "", 0, 0},
        {18, nullptr, "ly4kct_0", "", "", 0, 0},
    };
    for (const auto& c : cases) {
        const CanisterKind& kind = canisterKind(c.kind);
        EXPECT_EQ(kind.code == nullptr, c.code == nullptr) << c.kind;
        if (c.code != nullptr && kind.code != nullptr) {
            EXPECT_STREQ(kind.code, c.code);
            EXPECT_EQ(canisterKindOfCode(c.code), c.kind);
        }
        EXPECT_STREQ(kind.picture, c.picture) << c.kind;
        EXPECT_STREQ(kind.queueAnimation, c.queue) << c.kind;
        EXPECT_STREQ(kind.slideAnimation, c.slide) << c.kind;
        EXPECT_EQ(kind.kindColour, c.colour) << c.kind;
        EXPECT_EQ(kind.symbol, c.symbol) << c.kind;
    }
    // -2 stands for an unknown code, apart from the -1 of an empty cell.
    EXPECT_EQ(canisterKindOfCode(""), -2);
    EXPECT_EQ(canisterKindOfCode("b"), -2);
    EXPECT_EQ(canisterKindOfCode("bd"), -2) << "gold has no code";
}

} // namespace

namespace {

TEST_F(CanisterDataTest, SpecifiedRowsFillTheBottomOfTheRack)
{
    CanisterLevel level;
    ASSERT_TRUE(readCanisterLevel(data(), 1, level));
    CanisterRack rack;
    applySpecifiedRows(rack, data(), level);
    EXPECT_EQ(rack.cells[12][0].kind, 0);
    EXPECT_EQ(rack.cells[12][6].kind, 6);
    EXPECT_EQ(rack.cells[11][5].kind, 13);
    EXPECT_EQ(rack.cells[11][5].symbol, 4);
    // The fourth code of 3t is ox, 16; the plain entry 3 has by there, which is 1.
    EXPECT_EQ(rack.cells[10][3].kind, 16) << "row 10 from the entry 3t";
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            EXPECT_TRUE(rack.cells[r][c].empty()) << r << ',' << c;
        }
    }

    // A short entry fills what it names; the rest of the row stays empty.
    level.RowsOnScreen = 4;
    // With 4 rows and no trash row, count 3 is row 9 and takes the plain entry 4: three cells of
    // kind 4, one of kind 0, then nothing.
    level.TrashInRows = 0;
    CanisterRack shortRow;
    applySpecifiedRows(shortRow, data(), level);
    EXPECT_EQ(shortRow.cells[9][2].kind, 4);
    EXPECT_EQ(shortRow.cells[9][3].kind, 0);
    EXPECT_TRUE(shortRow.cells[9][4].empty());
    EXPECT_TRUE(shortRow.cells[9][6].empty());
}

} // namespace

namespace {

TEST_F(CanisterDataTest, OddEntriesReadWithoutFault)
{
    CanisterLevel level;
    level.RowsOnScreen = 1;
    std::string many = "[SpecifiedRows]\r\n1=";
    // Every third code, beginning with the first, is two bytes above 0x7F, negative where char is
    // signed. kinds[0] has nothing to repeat; kinds[3] repeats the gp at index 2.
    for (int i = 0; i < 500; ++i) {
        many += i % 3 == 0 ? "\xc0\xff " : "gp ";
    }
    many += "\r\n";
    const Kinds kinds = parseSpecifiedRowKinds(data(many.c_str()), 0, level);
    ASSERT_EQ(kinds.size(), 500u);
    EXPECT_EQ(kinds[0], 0) << "an unknown first code is kind 0";
    EXPECT_EQ(kinds[3], 5) << "unknown codes repeat gp";
    EXPECT_EQ(specifiedRowCells(kinds).size(), 7u);

    // A lone b is unknown and becomes 0. 00 is an unknown code and not the end mark 0, so oy is
    // still read. Longer codes count by two letters. A doubled space leaves an empty code, which
    // ends the list before br.
    const struct {
        const char* text;
        Kinds kinds;
    } cases[] = {
        {"[SpecifiedRows]\r\n1=b\r\n", {0}},
        {"[SpecifiedRows]\r\n1=00 oy\r\n", {0, 10}},
        {"[SpecifiedRows]\r\n1=oyx pxq\r\n", {10, 15}},
        {"[SpecifiedRows]\r\n1=gy  br\r\n", {4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseSpecifiedRowKinds(data(c.text), 0, level), c.kinds) << c.text;
    }
}

} // namespace
