/*
 * Checks that the activity tables agree with one another index by index, and that the two name
 * lookups take exact names and give -1 for others, null included.
 */
#include "game/activity_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ActivityTables, EachActivitysAssetsCarryItsLetterAndNoneUsesI)
{
    std::string letters;
    for (int i = 0; i < activityCount; ++i) {
        const char letter = activityLetter(i);
        letters += letter;
        // The tables share one index, so the fourth character of each name must be that activity's
        // letter; index 8 gives j, as i is skipped.
        EXPECT_EQ(activityMusicPrefixes[i][3], letter) << activityNames[i];
        EXPECT_EQ(activityCompletedVoices[i][3], letter) << activityNames[i];
    }
    EXPECT_EQ(letters, "abcdefghjk");
}

TEST(ActivityTables, NamesAreFoundExactlyOrNotAtAll)
{
    struct Case {
        const char* name;
        int activity;
        int grumkin;
    };
    const Case cases[] = {
        {"MailRoom", 0, -1},      {"CanisterStorage", 9, -1}, {"ParkingLot", 3, -1}, {"parkinglot", -1, -1},
        {"ParkingLot_Scene", -1, -1}, {"Wobbleton", -1, 0},   {"Drubb", -1, 5},      {"", -1, -1},
        {nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        EXPECT_EQ(activityIndex(c.name), c.activity);
        EXPECT_EQ(grumkinIndex(c.name), c.grumkin);
    }
}

} // namespace
