// The canister storage on the generated demo data: every level of its file
// loads for play and starts without a ready line (but the first, whose line
// wins it at the first landing), and level 1 is won through the main loop, so
// that a missing picture or a bad level shows up here.
#include "activities/canisterstorage/canister_data.h"
#include "activities/canisterstorage/canister_rules.h"
#include "activities/canisterstorage/canister_storage.h"

#include "game/player_profile.h"
#include "tests/game/activity_fixture.h"
#include "tools/demodata/demo_data.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CanisterDemoRun : public GameTest::ActivityRun {
protected:
    void SetUp() override
    {
        ActivityRun::SetUp();
        Demo::writeDemoData(root.string(), root.string());
        writeRecords({{"CanisterStorage", 1, 1, 0}});
    }
};

TEST_F(CanisterDemoRun, ThirtyLevelsLoadAndRiseInDifficulty)
{
    Ombrel::Database& data = loadCanisterData();
    CanisterLevel level;
    unsigned keys = 0;
    for (int n = 1; n <= 30; ++n) {
        const CanisterLevel before = level;
        ASSERT_TRUE(readPlayableCanisterLevel(data, n, level, keys)) << "level " << n;
        CanisterRack rack;
        applySpecifiedRows(rack, data, level);
        EXPECT_EQ(rack.findMatches(), n == 1) << "level " << n << " starts with a line";
        EXPECT_EQ(rack.exploded, 0) << "level " << n;
        if (n > 1) {
            EXPECT_GE(level.Speed, before.Speed) << "level " << n;
            EXPECT_GT(level.RequiredPoints, before.RequiredPoints) << "level " << n;
            EXPECT_GE(level.RowsOnScreen, before.RowsOnScreen) << "level " << n;
        }
    }
    EXPECT_FALSE(readPlayableCanisterLevel(data, 31, level, keys));
}

TEST_F(CanisterDemoRun, LevelOneIsWon)
{
    ASSERT_EQ(runFrom("CanisterStorage", "3000 key space\n", 14000), 0) << backend.debugText();
    const std::vector<std::string> voices = voicesPlayed();
    const auto won = std::count_if(voices.begin(), voices.end(), [](const std::string& v) {
        return v.rfind("vo4kRC_00", 0) == 0 && v.back() >= '1' && v.back() <= '5';
    });
    EXPECT_EQ(won, 1) << backend.debugText();
    EXPECT_EQ(std::count(voices.begin(), voices.end(), "vo00MK_001"), 1);
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("CanisterStorage"), 2);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("CanisterStorage"), 2);
    EXPECT_EQ(canisterStorage.settings().RequiredPoints, 16) << "level 2 is played on";
}

// Level 2 left to itself: the canisters pile up in the middle column until the
// rack is full, the level is lost and starts again.
TEST_F(CanisterDemoRun, LevelTwoLeftAloneIsLost)
{
    writeRecords({{"CanisterStorage", 2, 2, 0}});
    ASSERT_EQ(runFrom("CanisterStorage", "", 400000), 0) << backend.debugText();
    const std::vector<std::string> voices = voicesPlayed();
    const auto lost = std::count_if(voices.begin(), voices.end(), [](const std::string& v) {
        return v.rfind("vo4kRC_0", 0) == 0 && v.size() == 10 && ((v[8] == '0' && v.back() >= '6') || v.substr(8) == "10");
    });
    EXPECT_GE(lost, 1) << backend.debugText();
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("CanisterStorage"), 2);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("CanisterStorage"), 2);
}

} // namespace
