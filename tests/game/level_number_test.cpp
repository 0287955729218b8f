/*
 * Checks how numbers in level data are read, with a table of texts run through the plain and the
 * seconds reader. Accepted texts must give their value, and refused ones must throw an error
 * naming the section, level, key and text. A last pair of checks covers the form with a lowest and
 * highest value.
 */
#include "game/level_number.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(LevelNumbers, ValuesReadAsAtoiDoesAndWhatDoesNotFitIsRefusedByName)
{
    const LevelNumbers numbers{"DayCareData", "Level3"};
    struct Case {
        const char* value;
        bool seconds;
        int expected;       // when accepted
        bool refused;
    };
    // The seconds rows sit on both sides of the limit: 2147483 gives 2147483000, which fits in 32
    // bits, while 2147484 gives 2147484000, which is 353 more than 2147483647.
    const Case cases[] = {
        {"12", false, 12, false},
        {"  7 seconds", false, 7, false},
        {"-5", false, -5, false},
        {"+9", false, 9, false},
        {"", false, 0, false},
        {"abc", false, 0, false},
        {"2147483647", false, 2147483647, false},
        {"-2147483648", false, -2147483647 - 1, false},
        {"2147483648", false, 0, true},
        {"-2147483649", false, 0, true},
        {"99999999999999999999999999999", false, 0, true},
        {"90", true, 90000, false},
        {"2147483", true, 2147483000, false},
        {"-2147483", true, -2147483000, false},
        {"2147484", true, 0, true},
        {"-2147484", true, 0, true},
        {"4294968", true, 0, true},     // times 1000 wraps to a small number in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const char* key = c.seconds ? "timeForLevel" : "DiaperProblems";
        if (c.refused) {
            try {
                c.seconds ? numbers.milliseconds(key, c.value) : numbers.integer(key, c.value);
                // Reached only when the call above did not throw, so a refused text that is
                // accepted fails here.
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()),
                          std::string("DayCareData Level3: ") + key + "=" + c.value + " is out of range");
            }
        } else {
            EXPECT_EQ(c.seconds ? numbers.milliseconds(key, c.value) : numbers.integer(key, c.value), c.expected);
        }
    }
    EXPECT_EQ(numbers.integer("Tubes", "3", 1, 5), 3);
    EXPECT_THROW(numbers.integer("Tubes", "6", 1, 5), std::runtime_error);
}

} // namespace
