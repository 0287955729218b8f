/*
 * Checks how level text in the game's data format becomes orders, times and drum contents, and how
 * those are compared. Most tests parse `levelData`, or a changed copy of it, into a database, hand
 * it to `readLunchLevel` or `readLunchMachine`, and check the struct that is filled in. The
 * comparison tests skip parsing and build their orders by hand. Failure has two forms here: a
 * missing topic returns false, while a number out of range or a food missing from the drums throws
 * `std::runtime_error`.
 */
#include "activities/lunchroom/lunch_data.h"

#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "tests/support/data_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::int32_t>;

// Level data of the tests: two levels, the introduction, the order table and the specials.
const char* levelData =
    "[Level1]\r\n"
    "timePerOrder=15\r\n"
    "timeForLevel=90\r\n"
    "orders\r\n"
    "\t1=3\r\n"
    "\t2=7\r\n"
    "Machine1\r\n"
    "\tmoveAngle=2.5\r\n"
    "\toffsetAngle=10\r\n"
    "\tfoods\r\n"
    "\t\t12\r\n"
    "\t\t5\r\n"
    "\t\t9\r\n"
    "Machine2\r\n"
    "\tfoods\r\n"
    "\t\t4\r\n"
    "\r\n"
    "[Level2]\r\n"
    "timePerOrder=8\r\n"
    "timeForLevel=60\r\n"
    "orders\r\n"
    "\tspecial\r\n"
    "\t1=3\r\n"
    "\t2=44\r\n"
    "\t3=7\r\n"
    "\r\n"
    "[Intro]\r\n"
    "timePerOrder=1\r\n"
    "timeForLevel=2\r\n"
    "orders\r\n"
    "\tSpecial=7\r\n"
    "\r\n"
    "[Orders]\r\n"
    "3\r\n"
    "\t12\r\n"
    "\t81\r\n"
    "7\r\n"
    "\t5\r\n"
    "\t12\r\n"
    "\t9\r\n"
    "\t84\r\n"
    "\r\n"
    "[Specials]\r\n"
    "1\r\n"
    "\t20\r\n"
    "2\r\n"
    "\t30\r\n"
    "\t31\r\n"
    "\t88\r\n";

class LunchDataTest : public ZibTest::DataFolderTest {
protected:
    // A test that needs incomplete or odd data passes its own text instead of the default.
    Ombrel::Database& data(const char* text = levelData) { return ZibTest::parsedDatabase("LunchRoomData", text); }

    // Binary mode keeps the `\r\n` pairs, so the expected strings can check line endings too. A
    // file that cannot be opened gives an empty string, which then fails the comparison.
    static std::string contents(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Builds an order without a database, so the food checks can be tried with any list of ids.
    static std::unique_ptr<LunchOrder> order(const char* name, Ids items)
    {
        auto made = std::make_unique<LunchOrder>(name, 0);
        made->items = std::move(items);
        return made;
    }
};

// Times are written in seconds and read as milliseconds, so 15 becomes 15000. An order line such
// as `1=3` counts by its value: 3 names the entry in `[Orders]` that holds 12 and 81, and also
// becomes the order's name.
TEST_F(LunchDataTest, LevelTopicGivesTimesAndOrdersInDataOrder)
{
    LunchLevel level;
    ASSERT_TRUE(readLunchLevel(data(), "Level1", "1", level));
    EXPECT_EQ(level.timePerOrder, 15000);
    EXPECT_EQ(level.timeForLevel, 90000);
    EXPECT_EQ(level.hasSpecial, 0);
    ASSERT_EQ(level.orders.size(), 2u);
    EXPECT_STREQ(level.orders[0]->name.chars(), "3");
    EXPECT_EQ(level.orders[0]->special, 0);
    EXPECT_EQ(level.orders[0]->items, (Ids{12, 81}));
    EXPECT_STREQ(level.orders[1]->name.chars(), "7");
    EXPECT_EQ(level.orders[1]->items, (Ids{5, 12, 9, 84}));
}

// The third argument, "2", picks the `[Specials]` entry and becomes the special order's name. That
// order comes first because the `special` line stands first under `orders`.
TEST_F(LunchDataTest, SpecialChildTakesTheSpecialsEntryOfTheLevel)
{
    LunchLevel level;
    ASSERT_TRUE(readLunchLevel(data(), "Level2", "2", level));
    EXPECT_EQ(level.hasSpecial, 1);
    ASSERT_EQ(level.orders.size(), 3u) << "order 44 has no entry in Orders and is left out";
    EXPECT_STREQ(level.orders[0]->name.chars(), "2");
    EXPECT_EQ(level.orders[0]->special, 1);
    EXPECT_EQ(level.orders[0]->items, (Ids{30, 31, 88}));
    EXPECT_STREQ(level.orders[1]->name.chars(), "3");
    EXPECT_STREQ(level.orders[2]->name.chars(), "7");
}

// `[Specials]` does have an entry "1", holding 20, so a match that ignored case would set
// `hasSpecial` and return that order instead of order 7.
TEST_F(LunchDataTest, OnlyAChildNamedExactlySpecialIsTheSpecialOrder)
{
    LunchLevel level;
    ASSERT_TRUE(readLunchLevel(data(), "Intro", "1", level));
    EXPECT_EQ(level.hasSpecial, 0);
    ASSERT_EQ(level.orders.size(), 1u);
    EXPECT_STREQ(level.orders[0]->name.chars(), "7") << "\"Special\" is an ordinary order by its value";
    EXPECT_EQ(level.timePerOrder, 1000);
    EXPECT_EQ(level.timeForLevel, 2000);
}

TEST_F(LunchDataTest, MissingTopicOrFileReadsNothing)
{
    LunchLevel level;
    // A value other than 0 shows that a failed read leaves the caller's struct as it was.
    level.timePerOrder = 5;
    EXPECT_FALSE(readLunchLevel(data(), "Level9", "9", level));
    EXPECT_EQ(level.timePerOrder, 5);
    EXPECT_TRUE(level.orders.empty());

    // No file at all: the load fails and the topic is not found.
    Ombrel::Database* db = Ombrel::Database::open("LunchRoomData", "dat");
    EXPECT_FALSE(db->load());
    EXPECT_FALSE(readLunchLevel(*db, "Level1", "1", level));
    LunchMachineData machine;
    EXPECT_FALSE(readLunchMachine(*db, "Level1", 1, machine));
    EXPECT_TRUE(machine.foods.empty());
}

TEST_F(LunchDataTest, IncompleteLevelTopicsStillRead)
{
    // Missing entries read as 0 or no orders; nothing is invented.
    const char* text = "[Level1]\r\norders\r\n\t1=99\r\n\tspecial\r\n\r\n[Level2]\r\ntimePerOrder=abc\r\n";
    LunchLevel first;
    ASSERT_TRUE(readLunchLevel(data(text), "Level1", "1", first));
    EXPECT_EQ(first.timePerOrder, 0);
    EXPECT_EQ(first.timeForLevel, 0);
    EXPECT_TRUE(first.orders.empty()) << "neither Orders nor Specials exist";
    // The `special` line alone does not set the flag; its entry must be found as well.
    EXPECT_EQ(first.hasSpecial, 0);
    LunchLevel second;
    ASSERT_TRUE(readLunchLevel(data(text), "Level2", "2", second));
    EXPECT_EQ(second.timePerOrder, 0);
    EXPECT_TRUE(second.orders.empty());
}

TEST_F(LunchDataTest, MachineEntryGivesAnglesAndDrum)
{
    LunchMachineData first;
    ASSERT_TRUE(readLunchMachine(data(), "Level1", 1, first));
    EXPECT_FLOAT_EQ(first.moveAngle, 2.5f);
    EXPECT_FLOAT_EQ(first.offsetAngle, 10.0f);
    EXPECT_EQ(first.foods, (Ids{12, 5, 9}));

    LunchMachineData second;
    // `Machine2` lists only foods, so these presets must survive the read. Values other than 0
    // tell "left alone" apart from "reset to 0".
    second.moveAngle = 3.0f;
    second.offsetAngle = 7.0f;
    ASSERT_TRUE(readLunchMachine(data(), "Level1", 2, second));
    EXPECT_FLOAT_EQ(second.moveAngle, 3.0f) << "absent angles keep their values";
    EXPECT_FLOAT_EQ(second.offsetAngle, 7.0f);
    EXPECT_EQ(second.foods, (Ids{4}));

    LunchMachineData third;
    EXPECT_FALSE(readLunchMachine(data(), "Level1", 3, third));
    EXPECT_FALSE(readLunchMachine(data(), "Level7", 1, third));
}

// Each loaded food covers one use. With 12 and 5 loaded, orders {12, 81} and {12, 5} need 12 twice
// and 5 once, so one 12 is left over as missing. Ids from 80 up are drinks and never need a place
// in a drum.
TEST_F(LunchDataTest, MissingFoodsCountEveryUse)
{
    struct Case {
        const char* what;
        Ids loaded;
        std::vector<Ids> orders;
        Ids missing;
    };
    const Case cases[] = {
        {"food 12 twice in two orders, once on the drums", {12, 5}, {{12, 81}, {12, 5}}, {12}},
        {"drinks only pass with empty drums", {}, {{81}, {84, 88}}, {}},
        {"each use matched once", {12, 12, 5}, {{12, 81}, {12, 5}}, {}},
        {"missing in order of need", {1}, {{9, 3}, {1, 3}}, {9, 3, 3}},
        {"order in the drums does not matter", {7, 6, 5}, {{5, 6, 7}}, {}},
        {"id 80 is a drink", {}, {{80}}, {}},
        {"id 79 is a food", {}, {{79}}, {79}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<LunchOrder>> orders;
        for (const Ids& items : c.orders) {
            orders.push_back(order("1", items));
        }
        // The comparison covers sequence and repeats: `missing` follows the orders as they are
        // walked, and a food short twice is listed twice.
        EXPECT_EQ(missingFoods(c.loaded, orders), c.missing) << c.what;
    }
}

// The orders need 12, 12, 5 and 40 against drums holding 12 and 5, so the report lists 12 and 40.
// It has to be on disk before the throw, since the error text sends the reader to it.
TEST_F(LunchDataTest, CheckWritesTheMissingFoodsFileAndStops)
{
    std::vector<std::unique_ptr<LunchOrder>> orders;
    orders.push_back(order("3", {12, 81}));
    orders.push_back(order("7", {12, 5, 40}));
    try {
        checkMachineFoods({12, 5}, orders);
        FAIL() << "the check did not stop";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ERROR: Not all needed foods loaded in machines - see LunchRoomErrors.dat");
    }
    EXPECT_EQ(contents(root / "LunchRoomErrors.dat"), "[MissingFoods]\r\n12\r\n40\r\n\r\n");

    // A second report replaces the first whole.
    orders.pop_back();
    EXPECT_THROW(checkMachineFoods({}, orders), std::runtime_error);
    EXPECT_EQ(contents(root / "LunchRoomErrors.dat"), "[MissingFoods]\r\n12\r\n\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left";
    }
}

// The order's drink, 81, is not in the drums and must not raise an error. Success leaves no report
// file behind.
TEST_F(LunchDataTest, CheckPassesQuietlyWhenTheDrumsHoldEverything)
{
    std::vector<std::unique_ptr<LunchOrder>> orders;
    orders.push_back(order("3", {12, 81}));
    EXPECT_NO_THROW(checkMachineFoods({12}, orders));
    EXPECT_FALSE(std::filesystem::exists(root / "LunchRoomErrors.dat"));
}

} // namespace

namespace {

// Repeats count: tray {12, 7, 81} has as many items as order {12, 12, 81} and no id of the order
// is absent from it, yet it is refused. Drinks are compared too, unlike in `missingFoods`.
TEST(LunchTray, MatchesTheOrderAsAMultiset)
{
    const struct {
        const char* what;
        Ids tray;
        Ids order;
        bool served;
    } cases[] = {
        {"12 twice is not 12 and 7", {12, 7, 81}, {12, 12, 81}, false},
        {"order does not matter", {81, 5}, {5, 81}, true},
        {"one item short", {5}, {5, 81}, false},
        {"one item too many", {5, 81, 6}, {5, 81}, false},
        {"another drink", {5, 82}, {5, 81}, false},
        {"same three foods shuffled", {3, 1, 2, 84}, {1, 2, 3, 84}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trayMatchesOrder(c.tray, c.order), c.served) << c.what;
    }
}

// Times must fit 32 bits after the change to milliseconds: 3000000 s gives 3000000000, above
// 2147483647, and -2147484 s gives -2147484000, just below -2147483648. Food ids are not scaled
// and must fit as written.
TEST_F(LunchDataTest, NumbersThatDoNotFitAreFatalNamingFileLevelKeyAndValue)
{
    // `from` carries enough surrounding text for its first occurrence to be the intended one; a
    // bare "5" would already match inside `timePerOrder=15`.
    struct Case {
        std::string from;
        std::string to;
        const char* message;
    };
    const Case cases[] = {
        {"timePerOrder=15", "timePerOrder=3000000", "LunchRoomData Level1: timePerOrder=3000000 is out of range"},
        {"timeForLevel=90", "timeForLevel=-2147484", "LunchRoomData Level1: timeForLevel=-2147484 is out of range"},
        {"\t\t12\r\n\t\t5", "\t\t12\r\n\t\t55555555555", "LunchRoomData Level1: foods=55555555555 is out of range"},
        {"3\r\n\t12\r\n\t81", "3\r\n\t12\r\n\t8100000000", "LunchRoomData Orders: 3=8100000000 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = levelData;
        // Stops the test if `levelData` no longer holds the text; otherwise `replace` would get
        // `npos` and throw `std::out_of_range` outside the `try`.
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        Ombrel::Database* db = Ombrel::Database::open("LunchRoomData", "dat");
        db->parse(text.c_str());
        try {
            LunchLevel level;
            LunchMachineData machine;
            // Both readers run because times and orders go into `LunchLevel` but drum foods into
            // `LunchMachineData`. The first throw skips the rest, so `ADD_FAILURE` is reached only
            // when neither reader objects, and the remaining cases still run.
            readLunchLevel(*db, "Level1", "1", level);
            readLunchMachine(*db, "Level1", 1, machine);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& fatal) {
            EXPECT_STREQ(fatal.what(), c.message);
        }
    }
}

} // namespace
