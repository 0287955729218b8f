// Every level of every generated level file read and built by the activities'
// own readers, and checked for a way to win it: the foods an order needs in
// the drums, a toy for every baby's goal, flags on cells of their own, a way
// to the exit, and the settings each activity needs to play.
#include "activities/daycare/daycare_data.h"
#include "activities/doortransport/door_parts.h"
#include "activities/lunchroom/lunch_data.h"
#include "activities/mailroom/mail_data.h"
#include "activities/screamcollection/scream_data.h"
#include "engine/files/database.h"
#include "engine/kestrum/node.h"
#include "tests/demo/demo_play.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using DemoTest::DemoPlay;

// Levels are numbered 1 to 30; the lunch room test also reads a level 0, its Intro.
constexpr int levelCount = 30;

// EXPECT is used because ASSERT cannot stand in a function that returns a value. A file that fails
// to load is reported by name and the test goes on.
Ombrel::Database& loaded(const char* name)
{
    Ombrel::Database* data = Ombrel::Database::open(name, "dat");
    EXPECT_TRUE(data->load()) << name;
    return *data;
}

// Splits at spaces and stops at the first empty field or the first "0", so "A B 0 C" gives A and
// B. No returned word is empty, which the floor map loop below relies on.
std::vector<std::string> words(const Kestrum::String& text)
{
    std::vector<std::string> list;
    for (int n = 0;; ++n) {
        const Kestrum::String& field = text.field(n, ' ');
        if (field.length() == 0 || field.compare("0") == 0) {
            return list;
        }
        list.emplace_back(field.chars());
    }
}

using LevelFiles = DemoPlay;

// The foods of the three machines go into one list, and missingFoods must find no ordered food
// that the list lacks, so a food may come from any of the machines. As an example of the time
// check, a timePerOrder of 10 needs 50 to be below 11/12 of timeForLevel: 60 gives 55 and passes,
// 48 gives 44 and fails.
TEST_F(LevelFiles, LunchRoomLevelsHaveTheirFoodsInTheDrums)
{
    Ombrel::Database& data = loaded("LunchRoomData");
    for (int n = 0; n <= levelCount; ++n) {
        const std::string topic = n == 0 ? "Intro" : "Level" + std::to_string(n);
        LunchLevel level;
        ASSERT_TRUE(readLunchLevel(data, topic.c_str(), std::to_string(n).c_str(), level)) << topic;
        EXPECT_FALSE(level.orders.empty()) << topic;
        EXPECT_GT(level.timePerOrder, 0) << topic;
        // Patience runs out before the clock when nothing is served; the clock when it is.
        // The demonstration runs without either.
        EXPECT_TRUE(n == 0 || 5 * level.timePerOrder < level.timeForLevel * 11 / 12) << topic;
        std::vector<std::int32_t> drums;
        for (int m = 1; m <= 3; ++m) {
            LunchMachineData machine;
            ASSERT_TRUE(readLunchMachine(data, topic.c_str(), m, machine)) << topic << " machine " << m;
            EXPECT_FALSE(machine.foods.empty()) << topic << " machine " << m;
            EXPECT_NE(machine.moveAngle, 0.0f) << topic << " machine " << m;
            drums.insert(drums.end(), machine.foods.begin(), machine.foods.end());
        }
        // Special orders need no picture number. For the others atoi must find 1 to 80 at the
        // start of the name; it gives 0 for a name without a number, which fails.
        for (const auto& order : level.orders) {
            // The order pictures are "ga4cR_011" to "ga4cR_801".
            EXPECT_TRUE(order->special || (std::atoi(order->name.chars()) >= 1 && std::atoi(order->name.chars()) <= 80))
                << topic << " order " << order->name.chars();
            // Three places for foods and one for a drink.
            EXPECT_LE(std::count_if(order->items.begin(), order->items.end(), [](int id) { return id < firstDrinkId; }), 3)
                << topic;
            // Ids from firstDrinkId up count as drinks and those below as foods, so an order holds
            // four items at most.
            EXPECT_LE(std::count_if(order->items.begin(), order->items.end(), [](int id) { return id >= firstDrinkId; }), 1)
                << topic;
        }
        EXPECT_TRUE(missingFoods(drums, level.orders).empty()) << topic;
    }
}

// screamLevelProblem gives an empty text for a level it accepts; any other text goes into the
// failure message. An unreadable level ends the test, while a bad value is reported and the next
// level is still checked.
TEST_F(LevelFiles, ScreamCollectionLevelsCanBePlayed)
{
    Ombrel::Database& data = loaded("ScreamCollectionData");
    for (int n = 1; n <= levelCount; ++n) {
        ScreamLevel level;
        ASSERT_TRUE(readScreamLevel(data, n, level)) << n;
        EXPECT_EQ(screamLevelProblem(level).length(), 0) << n << ": " << screamLevelProblem(level).chars();
        EXPECT_GE(level.tubes, 1) << n;
        EXPECT_GT(level.speed, 0) << n;
        EXPECT_GT(level.timeBetweenCanisters, 0) << n;
        // Two targets (laughs and screams) or four; every one to be reached.
        EXPECT_TRUE(level.targets.size() == 2 || level.targets.size() == 4) << n;
        for (const int target : level.targets) {
            EXPECT_GE(target, 1) << n;
            EXPECT_LE(target, 10) << n << ": the count shows ten at most";
        }
    }
}

// Turns each country name into a monitor and a cell and fails when two names of one level share
// both. (0, 5) and (1, 5) may stand together, but a second (0, 5) fails. A country named in both
// Doors and ExtraFlags fails too, since it has a single place in countryTable.
TEST_F(LevelFiles, DoorTransportLevelsPutEveryFlagOnACellOfItsOwn)
{
    Ombrel::Database& data = loaded("DoorTransportData");
    for (int n = 1; n <= levelCount; ++n) {
        Kestrum::Node* level = data.topic(nullptr)->find(("Level" + std::to_string(n)).c_str());
        ASSERT_NE(level, nullptr) << n;
        ASSERT_NE(level->find("Doors"), nullptr) << n;
        const std::vector<std::string> doors = words(level->find("Doors")->value());
        // The range of 2 to 12 holds for the doors alone; extra flags are added afterwards.
        EXPECT_GE(doors.size(), 2u) << n;
        EXPECT_LE(doors.size(), 12u) << n;
        std::vector<std::string> all = doors;
        // A level may leave ExtraFlags out, but not Doors.
        if (Kestrum::Node* extra = level->find("ExtraFlags")) {
            const std::vector<std::string> more = words(extra->value());
            all.insert(all.end(), more.begin(), more.end());
        }
        std::set<std::pair<int, int>> cells;
        for (const std::string& name : all) {
            const int k = countryIndex(name.c_str());
            // Must be an ASSERT, because k is the index into countryTable on the next line.
            ASSERT_GE(k, 0) << n << ": " << name;
            EXPECT_TRUE(cells.insert({countryTable[k].monitor, countryTable[k].cell}).second) << n << ": " << name;
        }
        for (const char* key : {"InfoGiven", "LightIndicator"}) {
            EXPECT_NE(level->find(key), nullptr) << n << " " << key;
        }
    }
}

TEST_F(LevelFiles, MailRoomLevelsReadWithTheirBins)
{
    const MailSpeedSettings speed = readMailSpeed();
    for (int n = 1; n <= levelCount; ++n) {
        const MailLevelRecord level = readMailLevel(n, speed);
        EXPECT_GT(level.hitsNum, 0) << n;
        EXPECT_GE(level.missNum, 2) << n << ": the warning comes two misses before the last";
        // The sum is what counts: 0.2, 0.2 and 0.05 make 0.45 and pass, while 0.3, 0.2 and 0.1
        // make 0.6 and fail.
        EXPECT_LE(level.outgoingChance + level.toxicChance + level.bubbleWrapChance, 0.5f) << n;
        for (const MailBinDescriptor& bin : level.bins) {
            EXPECT_NE(bin.colour, mailNoColour) << n;
            EXPECT_NE(bin.shape, mailNoShape) << n;
            EXPECT_NE(bin.cls, mailNoClass) << n;
        }
    }
}

// Gives each baby one toy, in the order the level lists the babies. The toy must be on the shelf,
// lead to a goal mood and not be given to an earlier baby; once given, it stays given.
TEST_F(LevelFiles, DayCareLevelsGiveEveryBabyAToyForTheGoal)
{
    for (int n = 1; n <= levelCount; ++n) {
        Kestrum::Node* topic = findDayCareLevel(n);
        ASSERT_NE(topic, nullptr) << n;
        DayCareLevelData level;
        Kestrum::String error;
        ASSERT_TRUE(readDayCareLevel(topic, level, error)) << error.chars();
        EXPECT_GT(level.timeForLevelMs, 0) << n;
        EXPECT_FALSE(level.babies.empty()) << n;
        const std::set<std::string> shelf(level.toyshelf.begin(), level.toyshelf.end());
        // The set drops repeats, so a shelf of 5 with one toy twice compares 4 with 5 and fails.
        EXPECT_EQ(shelf.size(), level.toyshelf.size()) << n << ": each toy once on the shelf";
        std::set<std::string> goalToys;
        for (const DayCareBabyData& baby : level.babies) {
            // No baby may start in a mood that is already a goal.
            EXPECT_EQ(std::count(level.goal.begin(), level.goal.end(), baby.start), 0) << n << ": " << baby.name;
            // lists and moods must keep the same order, which is also the order of precedence
            // between the lists.
            const std::vector<std::string>* lists[3] = {&baby.happy, &baby.content, &baby.sleeping};
            const char* moods[3] = {"happy", "content", "sleeping"};
            bool pleased = false;
            for (int m = 0; m < 3; ++m) {
                if (std::count(level.goal.begin(), level.goal.end(), moods[m]) == 0) {
                    continue;
                }
                for (const std::string& toy : *lists[m]) {
                    // A toy earlier in another list gives that list's mood instead.
                    bool earlier = false;
                    // With sleeping as the goal, m is 2: a toy in both happy and sleeping is found
                    // in lists[0] and passed over.
                    for (int e = 0; e < m; ++e) {
                        earlier = earlier || std::count(lists[e]->begin(), lists[e]->end(), toy) > 0;
                    }
                    // insert takes the toy for this baby, so it has to come last, after the tests
                    // that may reject the toy.
                    if (!earlier && shelf.count(toy) > 0 && goalToys.insert(toy).second) {
                        pleased = true;
                        break;
                    }
                }
                // One toy is enough; looking on would take another away from later babies.
                if (pleased) {
                    break;
                }
            }
            EXPECT_TRUE(pleased) << n << ": " << baby.name << " has no toy of its own for the goal";
        }
    }
}

bool isExit(char cell) { return cell == '#'; }
// Neither the exit nor the talkers are safe cells, so no way leads across them. firstStep still
// reaches them as goals because it tests goal before pass.
bool isSafe(char cell) { return cell == '-' || (cell >= 'a' && cell <= 'd'); }
bool isTalker(char cell) { return std::string("efghjkmnqt").find(cell) != std::string::npos; }

// Rebuilds each floor as rows of characters and asks firstStep for a way to the exit and for one
// to a talker. Only whether the answer is 0 matters here, not which key it is.
TEST_F(LevelFiles, SimulationRoomLevelsHaveAWayToTheExitAndATalkerToMeet)
{
    Ombrel::Database& data = loaded("SimulationRoomData");
    for (int n = 1; n <= levelCount; ++n) {
        Kestrum::Node* level = data.topic(nullptr)->find(("Level" + std::to_string(n)).c_str());
        ASSERT_NE(level, nullptr) << n;
        ASSERT_NE(level->find("StartPos"), nullptr) << n;
        ASSERT_NE(level->find("FloorMap"), nullptr) << n;
        std::vector<std::string> map;
        for (Kestrum::Node* row = level->find("FloorMap")->firstChild; row != nullptr; row = row->next) {
            std::string cells;
            // A cell is the first character of its word. A word "0" ends the row, so rows can
            // differ in length.
            for (const std::string& cell : words(row->value())) {
                cells.push_back(cell[0]);
            }
            map.push_back(cells);
        }
        // StartPos holds the column first, then the row.
        const Kestrum::String start(level->find("StartPos")->value());
        const int column = start.field(0, ' ').toInt(), row = start.field(1, ' ').toInt();
        // The row is tested first, because the column is measured against the length of that row.
        // ASSERT stops the test before the cell is read below.
        ASSERT_TRUE(row >= 0 && row < static_cast<int>(map.size()) && column >= 0 &&
                    column < static_cast<int>(map[static_cast<std::size_t>(row)].size()))
            << n;
        EXPECT_EQ(map[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], '-') << n;
        // A start on '-' is neither exit nor talker, so 0 from either search means that no such
        // cell can be reached.
        EXPECT_NE(DemoTest::firstStep(map, column, row, isExit, isSafe), 0) << n << ": no way to the exit";
        EXPECT_NE(DemoTest::firstStep(map, column, row, isTalker, isSafe), 0) << n << ": no talking toy to lose by";
    }
}

} // namespace
