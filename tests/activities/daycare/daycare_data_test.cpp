/*
 * Checks the reading of day care levels from database text and the small lookups that turn names,
 * moods and level numbers into pictures, voices and indexes. The helpers baby() and level() build
 * level text, topic() parses it and finds the level's node, and readDayCareLevel either fills a
 * DayCareLevelData or refuses. A refusal returns false with a reason and leaves the data alone,
 * whereas a number out of range throws a runtime_error. The last test goes through
 * findDayCareLevel instead, because it needs the real file lookup.
 */
#include "activities/daycare/daycare_data.h"

#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "tests/support/data_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Nesting is expressed by tabs: one before the baby's name, two before its entries. The unhappy
// list is empty by default, so its key is present without a value.
std::string baby(const char* name, const char* start, const char* happy = "ball", const char* content = "bear",
                 const char* sleeping = "blanket", const char* unhappy = "")
{
    return std::string("\t") + name + "\r\n\t\tmodeTime=10\r\n\t\tstart=" + start + "\r\n\t\thappy=" + happy +
           "\r\n\t\tcontent=" + content + "\r\n\t\tsleeping=" + sleeping + "\r\n\t\tunhappy=" + unhappy + "\r\n";
}

// The baby blocks go last, directly under the Babies line they belong to; entries passed in more
// are therefore inserted before that line and must end with their own line break.
std::string level(const char* name, const std::string& babies, const char* toys = "bear ball blanket",
                  const char* goal = "happy content", const char* diapers = "1", const char* more = "")
{
    return std::string("[") + name + "]\r\nGoal=" + goal + "\r\ntimeForLevel=90\r\nDiaperProblems=" + diapers +
           "\r\nToyshelf=" + toys + "\r\n" + more + "Babies\r\n" + babies + "\r\n";
}

class DayCareDataTest : public ZibTest::DataFolderTest {
protected:
    // Hands the text straight to the parser, so these tests need no DayCareData.dat on disk.
    Kestrum::Node* topic(const std::string& text, const char* name)
    {
        Ombrel::Database* db = Ombrel::Database::open("DayCareData", "dat");
        db->parse(text.c_str());
        return db->topic(nullptr)->find(name);
    }
};

TEST_F(DayCareDataTest, LevelGivesGoalTimesShelfAndBabiesInDataOrder)
{
    const std::string text = level("Level1", baby("Zumble", "content", "ball rattle", "bear") + baby("Pim", "happy"),
                                   "bear ball rattle", "happy content", "2", "StateChangesAfterGettingToy=yes\r\n");
    // The header says Level1 and the lookup level1, so finding a level must not depend on case.
    Kestrum::Node* node = topic(text, "level1");
    ASSERT_NE(node, nullptr);
    DayCareLevelData data;
    Kestrum::String error;
    ASSERT_TRUE(readDayCareLevel(node, data, error)) << error.chars();
    EXPECT_EQ(data.goal, (Words{"happy", "content"}));
    // The text gives seconds and the data holds milliseconds: 90 becomes 90000, and a baby's
    // modeTime of 10 becomes 10000.
    EXPECT_EQ(data.timeForLevelMs, 90000);
    EXPECT_EQ(data.diaperProblems, 2);
    EXPECT_TRUE(data.changesAfterToy);
    EXPECT_EQ(data.toyshelf, (Words{"bear", "ball", "rattle"}));
    ASSERT_EQ(data.babies.size(), 2u);
    EXPECT_EQ(data.babies[0].name, "Zumble");
    // The index belongs to the name, not to the place in the level: Zumble is listed first and has
    // 2, Pim is listed second and has 0.
    EXPECT_EQ(data.babies[0].nameIndex, 2);
    EXPECT_EQ(data.babies[0].modeTimeMs, 10000);
    EXPECT_EQ(data.babies[0].start, "content");
    EXPECT_EQ(data.babies[0].happy, (Words{"ball", "rattle"}));
    EXPECT_EQ(data.babies[0].content, (Words{"bear"}));
    EXPECT_TRUE(data.babies[0].unhappy.empty());
    EXPECT_EQ(data.babies[1].name, "Pim");
    EXPECT_EQ(data.babies[1].nameIndex, 0);
}

TEST_F(DayCareDataTest, WordListsEndAtTheFirstEmptyFieldOrAZero)
{
    // Only a field that is exactly 0 ends the list. "content 0 happy" stops after content, while
    // the 10 in "bear 10 ball" is kept as a word.
    struct Case {
        const char* text;
        Words words;
    } cases[] = {
        {"content 0 happy", {"content"}},
        {"happy content sleeping", {"happy", "content", "sleeping"}},
        {"", {}},
        {"0", {}},
        {"bear 10 ball", {"bear", "10", "ball"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayCareWords(Kestrum::String(c.text)), c.words) << c.text;
    }
}

TEST_F(DayCareDataTest, ChangesAfterToyOnlyForExactlyYes)
{
    // The comparison is case-sensitive, and a level without the entry counts as no.
    struct Case {
        const char* entry;
        bool changes;
    } cases[] = {
        {"StateChangesAfterGettingToy=yes\r\n", true},
        {"StateChangesAfterGettingToy=Yes\r\n", false},
        {"StateChangesAfterGettingToy=no\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Kestrum::Node* node = topic(level("Level1", baby("Gaddle", "happy"), "bear", "happy", "0", c.entry), "Level1");
        DayCareLevelData data;
        Kestrum::String error;
        ASSERT_TRUE(readDayCareLevel(node, data, error)) << error.chars();
        EXPECT_EQ(data.changesAfterToy, c.changes) << c.entry;
    }
}

TEST_F(DayCareDataTest, LevelsTheDayCareCannotBuildAreRefusedWithAReasonAndChangeNothing)
{
    const std::string gaddle = baby("Gaddle", "happy");
    // The first five texts each leave out one required entry. The others are complete levels with
    // one fault each, such as a thirteenth toy on the shelf. In the goal "dirtydiaper 0 happy" the
    // 0 ends the list, so happy is not read and no usable mood remains, yet the reason quotes the
    // whole entry.
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"[Level1]\r\ntimeForLevel=90\r\nDiaperProblems=0\r\nToyshelf=bear\r\nBabies\r\n" + gaddle, "no Goal"},
        {"[Level1]\r\nGoal=happy\r\nDiaperProblems=0\r\nToyshelf=bear\r\nBabies\r\n" + gaddle, "no timeForLevel"},
        {"[Level1]\r\nGoal=happy\r\ntimeForLevel=9\r\nToyshelf=bear\r\nBabies\r\n" + gaddle, "no DiaperProblems"},
        {"[Level1]\r\nGoal=happy\r\ntimeForLevel=9\r\nDiaperProblems=0\r\nBabies\r\n" + gaddle, "no Toyshelf"},
        {"[Level1]\r\nGoal=happy\r\ntimeForLevel=9\r\nDiaperProblems=0\r\nToyshelf=bear\r\n", "no Babies"},
        {level("Level1", ""), "Babies lists no baby"},
        {level("Level1", gaddle, "bear", "unhappy"), "Goal=unhappy names none of happy, content and sleeping"},
        {level("Level1", gaddle, "bear", "dirtydiaper 0 happy"),
         "Goal=dirtydiaper 0 happy names none of happy, content and sleeping"},
        {level("Level1", gaddle, "bear block ball rattle pacifier rings food phone bottle blanket helicopter car bear"),
         "13 toys on a shelf of 12"},
        {level("Level1", gaddle, "bear teddy"), "unknown toy \"teddy\""},
        {level("Level1", baby("gaddle", "happy")), "unknown baby \"gaddle\""},
        {level("Level1", gaddle + baby("Zumble", "happy") + gaddle), "baby Gaddle twice"},
        {level("Level1", baby("Gaddle", "Happy")), "baby Gaddle starts \"Happy\", no mood"},
        {level("Level1", "\tGaddle\r\n\t\tmodeTime=10\r\n\t\tstart=happy\r\n\t\thappy=ball\r\n"), "baby Gaddle has no content"},
        {level("Level1", baby("Pim", "happy"), "bear", "happy", "1"), "dirty diapers without a baby other than Pim"},
    };
    for (const Case& c : cases) {
        Kestrum::Node* node = topic(c.text, "Level1");
        ASSERT_NE(node, nullptr) << c.text;
        DayCareLevelData data;
        // Marker values put in before the read: a refused level must not leave a half-filled
        // result, so both have to survive unchanged.
        data.timeForLevelMs = 1234;
        data.goal = {"sleeping"};
        Kestrum::String error;
        EXPECT_FALSE(readDayCareLevel(node, data, error)) << c.text;
        EXPECT_EQ(std::string(error.chars()), std::string("DayCareData Level1: ") + c.reason);
        EXPECT_EQ(data.timeForLevelMs, 1234);
        EXPECT_EQ(data.goal, (Words{"sleeping"}));
    }
}

// The counterpart of the refusal above: Pim alone is a fault only when DiaperProblems asks for a
// dirty diaper.
TEST_F(DayCareDataTest, OnlyPimWithoutDirtyDiapersIsALevel)
{
    Kestrum::Node* node = topic(level("Level1", baby("Pim", "content"), "bear", "happy", "0"), "Level1");
    DayCareLevelData data;
    Kestrum::String error;
    EXPECT_TRUE(readDayCareLevel(node, data, error)) << error.chars();
}

TEST_F(DayCareDataTest, GoalPosterByTheMoodsTheGoalNames)
{
    // Covers all seven combinations with at least one mood; the eighth, with no mood, has no
    // poster and gives null.
    struct Case {
        bool h, c, s;
        const char* poster;
    } cases[] = {
        {false, false, true, "ly4bss_000"}, {false, true, false, "ly4bsc_000"}, {false, true, true, "ly4bcs_001"},
        {true, false, false, "ly4bsh_000"}, {true, false, true, "ly4bhs_001"},  {true, true, false, "ly4bhc_001"},
        {true, true, true, "ly4bhcs_001"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(goalPosterName(c.h, c.c, c.s), nullptr);
        EXPECT_STREQ(goalPosterName(c.h, c.c, c.s), c.poster);
    }
    EXPECT_EQ(goalPosterName(false, false, false), nullptr);
}

TEST_F(DayCareDataTest, PictureNamesOfBabiesAndToys)
{
    // The two digits are the baby's number, counted from 1, and the mood's digit: content for baby
    // 3 gives 31, happy for baby 1 gives 12. An unknown mood or baby 0 gives an empty name.
    EXPECT_STREQ(babyPictureName("content", 3).chars(), "ga4b31_0");
    EXPECT_STREQ(babyPictureName("happy", 1).chars(), "ga4b12_0");
    EXPECT_STREQ(babyPictureName("unhappy", 9).chars(), "ga4b93_0");
    EXPECT_STREQ(babyPictureName("sleeping", 2).chars(), "ga4b26_0");
    EXPECT_STREQ(babyPictureName("dirtydiaper", 4).chars(), "ga4b45_0");
    EXPECT_STREQ(babyPictureName("grumpy", 4).chars(), "");
    EXPECT_STREQ(babyPictureName("happy", 0).chars(), "");

    // The seventh toy (slot 6) is the first on the right side.
    EXPECT_STREQ(toyPictureName("bear", 5, 0).chars(), "ga4bta_L01");
    // The letter before the underscore follows the toy, the side follows the slot, and the last
    // argument counts from 0 while the name counts from 1: rings in slot 11 with 1 ends in R02.
    EXPECT_STREQ(toyPictureName("car", 6, 0).chars(), "ga4btm_R01");
    EXPECT_STREQ(toyPictureName("rings", 11, 1).chars(), "ga4btf_R02");
    EXPECT_STREQ(toyPictureName("ball", 0, 2).chars(), "ga4btc_L03");
    EXPECT_STREQ(toyPictureName("teddy", 0, 0).chars(), "");
}

TEST_F(DayCareDataTest, InstructionVoicesByLevel)
{
    // Indexed by level number, with an unused null at 0. Several levels share a voice: 7 to 9 and
    // 25 to 27 all use 007.
    const char* expected[31] = {nullptr,      "vo4bSL_001", "vo4bSL_002", "vo4bSL_003", "vo4bSL_004", "vo4bSL_005",
                                "vo4bSL_006", "vo4bSL_007", "vo4bSL_007", "vo4bSL_007", "vo4bSL_010", "vo4bSL_010",
                                "vo4bSL_010", "vo4bSL_013", "vo4bSL_014", "vo4bSL_015", "vo4bSL_016", "vo4bSL_016",
                                "vo4bSL_016", "vo4bSL_016", "vo4bSL_016", "vo4bSL_010", "vo4bSL_010", "vo4bSL_010",
                                "vo4bSL_010", "vo4bSL_007", "vo4bSL_007", "vo4bSL_007", "vo4bSL_013", "vo4bSL_014",
                                "vo4bSL_015"};
    for (int n = 1; n <= 30; ++n) {
        EXPECT_STREQ(dayCareInstructionVoice(n), expected[n]) << n;
    }
    // Levels run from 1 to 30; a number on either side gives null rather than the nearest voice.
    EXPECT_EQ(dayCareInstructionVoice(0), nullptr);
    EXPECT_EQ(dayCareInstructionVoice(31), nullptr);
}

TEST_F(DayCareDataTest, TablesFindNamesExactly)
{
    // Unlike the lookup of a level's header, these tables are case-sensitive; -1 means the name is
    // not there.
    EXPECT_EQ(dayCareToyIndex("helicopter"), 10);
    EXPECT_EQ(dayCareToyIndex("Bear"), -1);
    EXPECT_EQ(dayCareBabyIndex("Drubb2"), 8);
    EXPECT_EQ(dayCareBabyIndex("pim"), -1);
    EXPECT_TRUE(isDayCareMood("dirtydiaper"));
    EXPECT_FALSE(isDayCareMood("Content"));
}

TEST_F(DayCareDataTest, NumbersThatDoNotFitAreFatalNamingFileLevelKeyAndValue)
{
    const std::string fine = level("Level4", baby("Zumble", "content"));
    // Copies the valid text and swaps one entry. The entry must occur in it, because replace
    // throws when find comes back with npos.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string text = fine;
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        std::string text;
        const char* message;    // null: read
    };
    // Seconds must still fit an int once multiplied by 1000: 2147483 gives 2147483000, which fits,
    // and 2147484 gives 2147484000, which exceeds 2147483647. The modeTime of -4294968 would wrap
    // round to a harmless-looking -704 in 32 bits, and 99999999999 does not fit even before the
    // multiplication.
    const Case cases[] = {
        {with("timeForLevel=90", "timeForLevel=2147483"), nullptr},
        {with("timeForLevel=90", "timeForLevel=2147484"), "DayCareData Level4: timeForLevel=2147484 is out of range"},
        {with("DiaperProblems=1", "DiaperProblems=99999999999"),
         "DayCareData Level4: DiaperProblems=99999999999 is out of range"},
        {with("modeTime=10", "modeTime=-4294968"), "DayCareData Level4: Zumble modeTime=-4294968 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DayCareLevelData data;
        Kestrum::String error;
        Kestrum::Node* node = topic(c.text, "Level4");
        ASSERT_NE(node, nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(readDayCareLevel(node, data, error)) << error.chars();
            continue;
        }
        try {
            readDayCareLevel(node, data, error);
            // Reached only if the read returns at all; returning false is also a failure here,
            // since these numbers have to throw.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& fatal) {
            EXPECT_STREQ(fatal.what(), c.message);
        }
    }
}

TEST_F(DayCareDataTest, AMissingOrEmptyLevelFileIsFatalNamingIt)
{
    // Missing has to come first, because the file created for the second pass stays in the folder.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        if (empty) {
            // Opening the stream creates the empty file, and the temporary closes it at the end of
            // the statement. The path cache is then dropped so that the first pass's failed lookup
            // cannot answer for the second.
            std::ofstream("DayCareData.dat").flush();
            Ombrel::forgetPathCache();
        }
        try {
            findDayCareLevel(1);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& fatal) {
            // An empty file is reported in the same words as a missing one.
            EXPECT_STREQ(fatal.what(), "Database DayCareData: no file DayCareData.dat");
        }
    }
}

} // namespace
