/*
 * Checks how level settings are read from database text and which settings count as unplayable.
 * Each test turns a string into a database through the fixture's data(), lets readScreamLevel fill
 * a ScreamLevel from one topic, and then looks at the fields or passes the level to
 * screamLevelProblem. Some tests load several levels into the same ScreamLevel on purpose, because
 * a load leaves the fields whose keys are absent as they were, so the order of those loads is part
 * of the check.
 */
#include "activities/screamcollection/scream_data.h"

#include "engine/files/database.h"
#include "tests/support/data_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* levelData =
    "[Level1]\r\n"
    "speed=3\r\n"
    "TimeBetweenCanisters=2500\r\n"
    "Tubes=2\r\n"
    "TubeWindows=1\r\n"
    "Laughs=3\r\n"
    "Screams=2\r\n"
    "Trash=0\r\n"
    "Wastage=5\r\n"
    "\r\n"
    "[Level2]\r\n"
    "FillIncrement=3\r\n"
    "TrashRatio=4\r\n"
    "Burps=1\r\n"
    "Laughs=2\r\n"
    "Sneezes=0\r\n"
    "Screams=4\r\n"
    "Trash=1\r\n"
    "\r\n"
    "[Level3]\r\n"
    "Burps=2\r\n"
    "Laughs=1\r\n"
    "Sneezes=5\r\n"
    "Screams=6\r\n"
    "Trash=0\r\n";

class ScreamDataTest : public ::testing::Test {
protected:
    // The name given here is the one that fatal messages quote, as the out-of-range test expects.
    Ombrel::Database& data(const char* text = levelData) { return ZibTest::parsedDatabase("ScreamCollectionData", text); }

    plat::headless::Backend backend;
};

TEST_F(ScreamDataTest, LevelTopicGivesEverySetting)
{
    // Level1 has no FillIncrement or TrashRatio, so the 1 and 7 expected below are fallbacks.
    // Burps and Sneezes are absent too and add no target.
    ScreamLevel level;
    ASSERT_TRUE(readScreamLevel(data(), 1, level));
    EXPECT_EQ(level.speed, 3);
    EXPECT_EQ(level.timeBetweenCanisters, 2500);
    EXPECT_EQ(level.tubes, 2);
    EXPECT_EQ(level.tubeWindows, 1);
    EXPECT_EQ(level.trash, 0);
    EXPECT_EQ(level.wastage, 5);
    EXPECT_EQ(level.fillIncrement, 1);
    EXPECT_EQ(level.trashRatio, 7);
    EXPECT_EQ(level.targets, (std::vector<int>{3, 2}));
}

TEST_F(ScreamDataTest, MissingKeysKeepThePreviousLevelsValuesButFillAndRatioFallBack)
{
    ScreamLevel level;
    Ombrel::Database& db = data();
    ASSERT_TRUE(readScreamLevel(db, 2, level));
    EXPECT_EQ(level.fillIncrement, 3);
    EXPECT_EQ(level.trashRatio, 4);
    ASSERT_TRUE(readScreamLevel(db, 1, level));
    EXPECT_EQ(level.fillIncrement, 1) << "FillIncrement falls back to 1 on every load";
    EXPECT_EQ(level.trashRatio, 7) << "TrashRatio falls back to 7 on every load";
    // Level2 has no speed key, so the 3 comes from the Level1 load just before, while Trash=1 is
    // Level2's own.
    ASSERT_TRUE(readScreamLevel(db, 2, level));
    EXPECT_EQ(level.speed, 3) << "speed is the previous load's";
    EXPECT_EQ(level.timeBetweenCanisters, 2500);
    EXPECT_EQ(level.tubes, 2);
    EXPECT_EQ(level.tubeWindows, 1);
    EXPECT_EQ(level.wastage, 5);
    EXPECT_EQ(level.trash, 1);
}

TEST_F(ScreamDataTest, TargetsAreTheNonZeroCountsInKindOrder)
{
    // Trash is no target: Level2 has Trash=1, yet its targets stop at the 4 screams.
    const struct {
        int level;
        std::vector<int> targets;
    } cases[] = {
        {1, {3, 2}},        // laughs, screams
        {2, {1, 2, 4}},     // sneezes 0 left out
        {3, {2, 1, 5, 6}},  // burps, laughs, sneezes, screams
    };
    for (const auto& c : cases) {
        ScreamLevel level;
        ASSERT_TRUE(readScreamLevel(data(), c.level, level)) << "Level" << c.level;
        EXPECT_EQ(level.targets, c.targets) << "Level" << c.level;
    }
}

TEST_F(ScreamDataTest, MissingTopicReadsNothingAndEmptiesTheTargets)
{
    ScreamLevel level;
    Ombrel::Database& db = data();
    ASSERT_TRUE(readScreamLevel(db, 1, level));
    // A failed read still clears the targets, but speed keeps the 3 from Level1.
    EXPECT_FALSE(readScreamLevel(db, 4, level));
    EXPECT_TRUE(level.targets.empty());
    EXPECT_EQ(level.speed, 3);
    EXPECT_FALSE(readScreamLevel(data(""), 1, level));
}

TEST_F(ScreamDataTest, SettingsNoLevelCanBePlayedWithAreNamed)
{
    // Most rows break one rule and leave other keys out. FillIncrement, Wastage, Tubes and
    // negative targets are therefore reported ahead of the target count, which those rows would
    // fail as well. The limits are inclusive: Tubes=8 passes and 9 does not.
    const struct {
        const char* text;
        const char* problem;    // empty: playable
    } cases[] = {
        {"[Level1]\r\nspeed=5\r\nTimeBetweenCanisters=900\r\nWastage=3\r\nTubes=8\r\nLaughs=1\r\nScreams=1\r\n", ""},
        {"[Level1]\r\nWastage=3\r\nFillIncrement=0\r\n", "FillIncrement 0 is below 1"},
        {"[Level1]\r\nWastage=3\r\nFillIncrement=-2\r\n", "FillIncrement -2 is below 1"},
        {"[Level1]\r\nWastage=0\r\n", "Wastage 0 is below 1"},
        {"[Level1]\r\nWastage=2\r\nTubes=9\r\n", "Tubes 9 is outside 0..8"},
        {"[Level1]\r\nWastage=2\r\nTubes=-1\r\n", "Tubes -1 is outside 0..8"},
        {"[Level1]\r\nWastage=2\r\nLaughs=-3\r\n", "a target of -3 is below 0"},
        // Levels that would end at once or never.
        {"[Level1]\r\nWastage=3\r\nFillIncrement=11\r\n", "FillIncrement=11 is above 10"},
        {"[Level1]\r\nspeed=5\r\nTimeBetweenCanisters=900\r\nWastage=3\r\n",
         "Burps, Laughs, Sneezes and Screams give 0 targets, not 2 or more"},
        {"[Level1]\r\nspeed=5\r\nTimeBetweenCanisters=900\r\nWastage=3\r\nLaughs=2\r\nScreams=0\r\n",
         "Burps, Laughs, Sneezes and Screams give 1 targets, not 2 or more"},
        {"[Level1]\r\nspeed=0\r\nTimeBetweenCanisters=900\r\nWastage=3\r\nLaughs=1\r\nScreams=1\r\n",
         "speed=0 is below 1"},
        {"[Level1]\r\nspeed=5\r\nTimeBetweenCanisters=0\r\nWastage=3\r\nLaughs=1\r\nScreams=1\r\n",
         "TimeBetweenCanisters=0 is below 1"},
    };
    for (const auto& c : cases) {
        ScreamLevel level;
        ASSERT_TRUE(readScreamLevel(data(c.text), 1, level)) << c.text;
        EXPECT_STREQ(screamLevelProblem(level).chars(), c.problem) << c.text;
    }
}

TEST_F(ScreamDataTest, NumbersThatDoNotFitAreFatalNamingFileLevelKeyAndValue)
{
    ScreamLevel level;
    try {
        // 4294967303 is 2^32 + 7. Cut to 32 bits it would become 7, the same as the TrashRatio
        // fallback, so a silent wrap would go unnoticed.
        readScreamLevel(data("[Level1]\r\nTrashRatio=4294967303\r\n"), 1, level);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& fatal) {
        EXPECT_STREQ(fatal.what(), "ScreamCollectionData Level1: TrashRatio=4294967303 is out of range");
    }
}

} // namespace
