/*
 * Checks PlayerProfile against real grumkins.dat files: signing in, levels, key cards, awards,
 * play time, and files that are damaged or cannot be saved. A typical test writes a records text
 * with put(), constructs a PlayerProfile, which reads it, makes a few calls, and then compares the
 * file's exact text or constructs a second profile to see what was saved. The fixture resets the
 * globals behind this, namely the random sequence from which new cards are drawn and
 * keyCardAwarded, which is set when a level brings a card. Files changed directly need
 * forgetPathCache() before the engine looks for them again, and disk faults come from
 * backend.fileFaults.
 */
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/kestrum/random.h"
#include "game/activity_tables.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "tests/support/records.h"
#include "tests/support/save_faults.h"
#include "tests/support/temp_tree.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Ombrel::LoadStatus;

using ZibTest::CardRow;
using ZibTest::playerTopic;
using ZibTest::recordsText;

// The first n activities as fresh cards.
std::vector<CardRow> freshCards(int n)
{
    std::vector<CardRow> cards;
    for (int i = 0; i < n; ++i) {
        // The numbers are MaxLevel, CurrentLevel and KeyCardsGiven, in this order. Cards follow
        // the order of activityNames, so freshCards(2) holds MailRoom and DayCare; n must not go
        // beyond that table.
        cards.push_back({activityNames[i], 1, 1, 0});
    }
    return cards;
}

// Turns the card list into standard strings so that whole lists can be compared at once, order
// included.
std::vector<std::string> names(const std::vector<Kestrum::String>& list)
{
    std::vector<std::string> out;
    for (const Kestrum::String& name : list) {
        out.emplace_back(name.chars());
    }
    return out;
}

// A fresh folder with install/ (the working folder) and disc/, the game disc in
// drive E: whose data folder is setup/game. The random sequence starts from seed 1.
class PlayerProfileTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        // Marks the generator as seeded, so the draws follow the sequence that gameSrand(1) starts
        // on the next line.
        Kestrum::randomSeeded = true;
        gameSrand(1);
        // A global that outlives each test; left set, it would spoil the checks that no card was
        // awarded.
        keyCardAwarded = 0;
    }

    std::filesystem::path records() const { return install / "grumkins.dat"; }

    // Hides the base version in order to forget cached lookups as well. A test may write a file
    // after the engine has already looked for it, and a remembered answer would then be out of
    // date.
    static void put(const std::filesystem::path& file, const std::string& bytes)
    {
        TempTree::put(file, bytes);
        Ombrel::forgetPathCache();
    }

    std::string text() const { return contents(records()); }

    // A profile that raises the mail room level by level, with the levels at which
    // a card came (keyCardAwarded set).
    static std::vector<int> cardLevels(PlayerProfile& profile, const char* activity)
    {
        std::vector<int> levels;
        // From level 1 it takes 29 raises to reach the cap of 30, so 35 steps also cover several
        // calls at the cap.
        for (int step = 0; step < 35; ++step) {
            // Cleared before each raise, otherwise one card would be counted again at each later
            // step. The level is read after the raise, so a recorded 2 means that going from 1 to
            // 2 brought the card.
            keyCardAwarded = 0;
            profile.incMaxLevel(activity);
            if (keyCardAwarded != 0) {
                levels.push_back(profile.maxLevel(activity));
            }
        }
        return levels;
    }

};

TEST_F(PlayerProfileTest, AFirstSignInWritesAFreshRecordThatReadsBack)
{
    {
        PlayerProfile profile;
        EXPECT_EQ(profile.loadResult().status, LoadStatus::missing);
        EXPECT_STREQ(profile.currentName().chars(), "");
        EXPECT_FALSE(std::filesystem::exists(records())) << "reading writes nothing";
        profile.selectPlayer("Quiba");
        EXPECT_STREQ(profile.currentName().chars(), "Quiba");
        EXPECT_TRUE(profile.recordsSaved());
    }
    // Signing in a new name creates a record with the mail room as its only card. TimePlaying is
    // not written yet, and reading it gives 0.
    EXPECT_EQ(text(), "[CurrentGrumkin]\r\nname=Quiba\r\n\r\n"
                      "[Quiba]\r\nCards\r\n\tMailRoom\r\n\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n\t\tKeyCardsGiven=0\r\n\r\n");

    PlayerProfile again;
    EXPECT_TRUE(again.loadResult().ok());
    EXPECT_STREQ(again.currentName().chars(), "Quiba");
    EXPECT_EQ(names(again.cardList()), std::vector<std::string>{"MailRoom"});
    EXPECT_EQ(again.maxLevel("MailRoom"), 1);
    EXPECT_EQ(again.timePlaying(), 0) << "absent until first written";
}

TEST_F(PlayerProfileTest, TheSecondCardIsRecordedAsInTheExampleAndReadsBackByteForByte)
{
    gameSrand(8);   // the first draw from the nine candidates is the lunch room
    const std::string example = "[CurrentGrumkin]\r\nname=Wobbleton\r\n\r\n"
                                "[Wobbleton]\r\nCards\r\n"
                                "\tMailRoom\r\n\t\tMaxLevel=2\r\n\t\tCurrentLevel=2\r\n\t\tKeyCardsGiven=1\r\n"
                                "\tLunchRoom\r\n\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n\t\tKeyCardsGiven=0\r\n"
                                "TimePlaying=0\r\n\r\n";
    {
        PlayerProfile profile;
        profile.selectPlayer("Wobbleton");
        // Going from level 1 to 2 with one card held brings the second card. Besides raising
        // MaxLevel this sets the mail room's KeyCardsGiven to 1, appends the new card after the
        // held ones and writes TimePlaying=0.
        profile.incMaxLevel("MailRoom");
        profile.incCurrentLevel("MailRoom");
        EXPECT_EQ(keyCardAwarded, 1);
        EXPECT_EQ(profile.goldCardEarned, 0);
    }
    EXPECT_EQ(text(), example);

    PlayerProfile again;
    EXPECT_EQ(names(again.cardList()), (std::vector<std::string>{"MailRoom", "LunchRoom"}));
    EXPECT_EQ(again.maxLevel("MailRoom"), 2);
    EXPECT_EQ(again.currentLevel("mailroom"), 2) << "activities are looked up without regard to case";
    EXPECT_EQ(again.keyCardsGiven("MailRoom"), 1);
    // Sets the value already stored, purely to trigger a save. The file is thus rewritten from
    // what was read, and any loss in reading or writing would change its text.
    again.setTimePlaying(0);
    EXPECT_EQ(text(), example) << "written again unchanged";
}

TEST_F(PlayerProfileTest, KeyCardsComeAtTheLevelsTheTableGivesForTheCardsHeld)
{
    struct Case {
        int held;
        std::vector<int> levels;    // MaxLevel of the mail room at each card
    };
    // The level for an activity's first card rises with the number of cards held: 2 for one card,
    // 4 for two or three, 5 for four or five, 6 for six or seven, 7 for eight or nine. Its second
    // card comes at 21 whatever the number. Starting with eight, the mail room gives cards at 7
    // and 21 and the player ends with ten.
    const Case cases[] = {
        {1, {2, 21}}, {2, {4, 21}}, {3, {4, 21}}, {4, {5, 21}}, {5, {5, 21}},
        {6, {6, 21}}, {7, {6, 21}}, {8, {7, 21}},
        {9, {7}},   // the first card is the tenth: no more after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " cards held");
        put(records(), recordsText("Gaddle", freshCards(c.held)));
        PlayerProfile profile;
        EXPECT_EQ(cardLevels(profile, "MailRoom"), c.levels);
        EXPECT_EQ(static_cast<int>(profile.cardList().size()), c.held + static_cast<int>(c.levels.size()));
        EXPECT_EQ(profile.keyCardsGiven("MailRoom"), static_cast<int>(c.levels.size()));
        EXPECT_EQ(profile.maxLevel("MailRoom"), 30) << "never above the cap";
        EXPECT_TRUE(profile.recordsSaved());
    }
}

TEST_F(PlayerProfileTest, ACardFromALevelOfAnotherActivityCountsTheCardsThenHeld)
{
    // Two cards, the lunch room's first card due at 4; the mail room has given both.
    put(records(), recordsText("Tupp", {{"MailRoom", 21, 3, 2}, {"LunchRoom", 3, 3, 0}}));
    PlayerProfile profile;
    profile.incMaxLevel("MailRoom");
    EXPECT_EQ(profile.cardList().size(), 2u) << "the mail room has no third card";
    EXPECT_EQ(profile.maxLevel("MailRoom"), 22);
    // Each activity counts the cards it has given, while the level needed depends on the total
    // held. The lunch room goes from 3 to 4, which is the level for two cards, and its own count
    // is still 0.
    profile.incMaxLevel("LunchRoom");
    EXPECT_EQ(keyCardAwarded, 1);
    EXPECT_EQ(profile.cardList().size(), 3u);
    EXPECT_EQ(profile.keyCardsGiven("LunchRoom"), 1);
}

TEST_F(PlayerProfileTest, TheSecondCardIsNeverTheDispatch)
{
    std::set<std::string> seen;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        put(records(), recordsText("Drubb", freshCards(1)));
        gameSrand(seed);    // seed 1 draws the dispatch first
        PlayerProfile profile;
        // One card is held, so reaching level 2 awards a card under each seed and the draw is
        // exercised in each round.
        profile.incMaxLevel("MailRoom");
        const std::vector<std::string> cards = names(profile.cardList());
        ASSERT_EQ(cards.size(), 2u) << "seed " << seed;
        EXPECT_NE(cards[1], "Dispatch") << "seed " << seed;
        seen.insert(cards[1]);
    }
    // Ten activities less the mail room, which is held, and the dispatch leave 8. With 200 seeds,
    // each of them is expected to turn up at least once.
    EXPECT_EQ(seen.size(), 8u) << "every other activity can come second";
}

TEST_F(PlayerProfileTest, TheCardChosenIsOneNotHeld)
{
    struct Case {
        const char* name;
        std::vector<CardRow> cards;
        std::set<std::string> choices;
    };
    // The complete list without index 4 leaves a single candidate, so each draw must return it.
    std::vector<CardRow> nine = freshCards(10);
    nine.erase(nine.begin() + 4);   // all but the door vault
    std::vector<CardRow> lettersDiffer = freshCards(10);
    // A held "dispatch" does not count as "Dispatch", so that activity is still offered. Looking
    // up levels ignores case, but choosing a card compares names exactly.
    lettersDiffer[6].name = "dispatch";
    // The dispatch is ruled out only as the second card: with nine others held it is the one
    // candidate and is chosen. With all ten held the choice is an empty string.
    const Case cases[] = {
        {"one left", nine, {"DoorVault"}},
        {"only the dispatch left", {{"MailRoom", 1, 1, 0}, {"DayCare", 1, 1, 0},
          {"LunchRoom", 1, 1, 0}, {"ParkingLot", 1, 1, 0}, {"DoorVault", 1, 1, 0}, {"SimulationRoom", 1, 1, 0},
          {"ScreamCollection", 1, 1, 0}, {"DoorTransport", 1, 1, 0}, {"CanisterStorage", 1, 1, 0}}, {"Dispatch"}},
        {"held names compare exactly", lettersDiffer, {"Dispatch"}},
        {"none left", freshCards(10), {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(records(), recordsText("Ossira", c.cards));
        PlayerProfile profile;
        Kestrum::Node* cards = profile.database->topic("Ossira")->find("Cards");
        // chooseNextCard only names a card and adds none, so all 20 draws see the same held cards.
        for (int draw = 0; draw < 20; ++draw) {
            EXPECT_EQ(c.choices.count(profile.chooseNextCard(cards).chars()), 1u);
        }
    }
    EXPECT_STREQ(randomListElement({}).chars(), "");
    EXPECT_STREQ(randomListElement({"only"}).chars(), "only");
}

TEST_F(PlayerProfileTest, TheThirdCardStartsThePimGameClockWhicheverWayItCame)
{
    struct Case {
        const char* name;
        std::function<void(PlayerProfile&)> add;
        std::size_t cards;
        int timePlaying;
    };
    // Two cards are held at the start, so DayCare's first card is due at level 4, and three raises
    // from 1 reach it. In the last case Dispatch is the third card and sets the clock; 99 is then
    // stored as a marker, and the fourth card leaves it alone.
    const Case cases[] = {
        {"from a level", [](PlayerProfile& p) { p.incMaxLevel("DayCare"); p.incMaxLevel("DayCare"); p.incMaxLevel("DayCare"); },
         3, 3600000},
        {"from a key-card file", [](PlayerProfile& p) { EXPECT_TRUE(p.addKeyCard("Dispatch")); }, 3, 3600000},
        {"a key-card file of a held card", [](PlayerProfile& p) { EXPECT_FALSE(p.addKeyCard("DayCare")); }, 2, 1234},
        {"the fourth card from a key-card file", [](PlayerProfile& p) {
             p.addKeyCard("Dispatch");
             p.setTimePlaying(99);
             p.addKeyCard("ParkingLot");
         }, 4, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(records(), recordsText("Quiba", {{"MailRoom", 3, 3, 1}, {"DayCare", 1, 1, 0}}, "TimePlaying=1234\r\n"));
        PlayerProfile profile;
        c.add(profile);
        EXPECT_EQ(profile.cardList().size(), c.cards);
        EXPECT_EQ(profile.timePlaying(), c.timePlaying);
        // A new profile reads the file, so this compares what was saved and not what the first
        // profile holds in memory.
        EXPECT_EQ(PlayerProfile().timePlaying(), c.timePlaying) << "saved";
    }
    // A held key-card file with three cards held sets the clock all the same.
    put(records(), recordsText("Quiba", freshCards(3), "TimePlaying=5\r\n"));
    PlayerProfile profile;
    EXPECT_FALSE(profile.addKeyCard("DayCare"));
    // The stored 5 is replaced although nothing was added. What counts is that three cards are
    // held after the call, which is why the same call with two cards left 1234 in place above.
    EXPECT_EQ(profile.timePlaying(), 3600000);
}

TEST_F(PlayerProfileTest, TheTenthCardIsGoldAndNoEleventhIsGiven)
{
    put(records(), recordsText("Tupp", freshCards(9), "TimePlaying=777\r\n"));
    PlayerProfile profile;
    // Called directly, without a level being reached. Nine cards are held, so the one missing card
    // is chosen, and as the tenth it sets the gold flag and puts the play time back from 777 to 0.
    profile.giveNextKeyCard();
    EXPECT_EQ(profile.goldCardEarned, 1);
    EXPECT_EQ(profile.cardList().size(), 10u);
    EXPECT_EQ(names(profile.cardList()).back(), "CanisterStorage");
    EXPECT_EQ(profile.timePlaying(), 0);

    profile.setTimePlaying(50);
    // Setting the time has just saved the file, so the removal has to come after it. Any further
    // save would create the file again, which makes a missing file the proof that nothing was
    // written.
    std::filesystem::remove(records());
    Ombrel::forgetPathCache();
    profile.giveNextKeyCard();
    EXPECT_EQ(profile.goldCardEarned, 0) << "only cleared";
    EXPECT_EQ(profile.cardList().size(), 10u);
    EXPECT_EQ(profile.timePlaying(), 50);
    EXPECT_FALSE(std::filesystem::exists(records())) << "nothing saved";
}

TEST_F(PlayerProfileTest, AwardsFallDueByTheLevelsOfAllTenCards)
{
    struct Case {
        const char* name;
        int cards;
        int level;              // MaxLevel of every card
        int lowCard;            // MaxLevel of the last card, 0: as the others
        const char* given;      // flag lines already in the record
        const char* result;
        const char* flags;      // the flags afterwards, in order, one letter each
    };
    // All ten cards are needed, and the lowest MaxLevel among them decides, with limits at 3, 15
    // and 30. With nine cards at 30 and one at 14 only the day award is due; with the last at 29
    // it is the month. Only the highest award newly reached is returned, but the lower ones are
    // flagged with it, so ten cards at 30 give "year" and the flags DMY.
    const Case cases[] = {
        {"nothing yet", 10, 2, 0, "", "none", ""},
        {"all at 3", 10, 3, 0, "", "day", "D"},
        {"all at 15", 10, 15, 0, "", "month", "DM"},
        {"all at 30 at once", 10, 30, 0, "", "year", "DMY"},
        {"one card lower", 10, 30, 14, "", "day", "D"},
        {"one card at 29", 10, 30, 29, "", "month", "DM"},
        {"nine cards", 9, 30, 0, "", "none", ""},
        {"the day given before", 10, 15, 0, "GaveEmployeeOfDayAward\r\n", "month", "DM"},
        {"all given", 10, 30, 0, "GaveEmployeeOfDayAward\r\nGaveEmployeeOfMonthAward\r\nGaveEmployeeOfYearAward\r\n",
         "none", "DMY"},
        {"levels above the cap count as the cap", 10, 400, 0, "", "year", "DMY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CardRow> cards = freshCards(c.cards);
        for (CardRow& card : cards) {
            card.maxLevel = c.level;
        }
        if (c.lowCard != 0) {
            // Changes only the last card, so a result taken from the first card or from an average
            // would fail the case.
            cards.back().maxLevel = c.lowCard;
        }
        put(records(), recordsText("Drubb", cards, c.given));
        PlayerProfile profile;
        EXPECT_STREQ(profile.awardDue(), c.result);
        std::string flags;
        for (const Kestrum::Node* entry = profile.database->topic("Drubb")->firstChild; entry != nullptr;
             entry = entry->next) {
            const std::string name = entry->name();
            // With position 0, rfind tests for a prefix. The prefix is 14 characters long, so the
            // character at index 14 is the D, M or Y of the award. Children are visited in file
            // order, which means the order of the flags is checked as well.
            if (name.rfind("GaveEmployeeOf", 0) == 0) {
                flags += name.substr(14, 1);
            }
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(PlayerProfile().awardDue(), std::string("none")) << "saved: given once only";
    }
}

TEST_F(PlayerProfileTest, TheYearAwardIsWrittenAsFlagsWithoutValues)
{
    std::vector<CardRow> cards = freshCards(10);
    for (CardRow& card : cards) {
        card.maxLevel = 30;
    }
    put(records(), recordsText("Gaddle", cards, "TimePlaying=5\r\n"));
    PlayerProfile profile;
    EXPECT_STREQ(profile.awardDue(), "year");
    // The flags stand after the existing entries and carry no equals sign. This is compared before
    // the sign-out below, which changes the stored current name.
    EXPECT_EQ(text(), recordsText("Gaddle", cards,
                                 "TimePlaying=5\r\nGaveEmployeeOfDayAward\r\nGaveEmployeeOfMonthAward\r\n"
                                 "GaveEmployeeOfYearAward\r\n"));
    PlayerProfile nobody;
    nobody.signOut();
    EXPECT_STREQ(nobody.awardDue(), "none");
}

TEST_F(PlayerProfileTest, GrantAllCardsClearsTheAwardsAndOpensEveryLevel)
{
    put(records(), recordsText("Ossira", {{"MailRoom", 5, 4, 1}, {"LunchRoom", 2, 2, 0}},
                              "GaveEmployeeOfDayAward\r\nTimePlaying=1000\r\n"));
    PlayerProfile profile;
    // Starts from two cards and a given day award, so the call has cards to add, levels to change
    // and a flag to remove.
    profile.grantAllCards();
    EXPECT_EQ(profile.cardList().size(), 10u);
    EXPECT_EQ(profile.goldCardEarned, 0) << "the calls after the tenth card clear the flag";
    EXPECT_EQ(profile.timePlaying(), 0);
    for (const Kestrum::String& name : profile.cardList()) {
        EXPECT_EQ(profile.maxLevel(name.chars()), 30) << name.chars();
        // Only MaxLevel is opened. The current levels return to 1, even for the mail room, which
        // started at 4.
        EXPECT_EQ(profile.currentLevel(name.chars()), 1) << name.chars();
    }
    EXPECT_EQ(text().find("GaveEmployeeOf"), std::string::npos);
    EXPECT_STREQ(profile.awardDue(), "year");

    // The check before this one has marked all three awards as given, so a second "year" is
    // possible only because this call removes those flags again.
    profile.grantAllCards();
    EXPECT_EQ(profile.cardList().size(), 10u);
    EXPECT_STREQ(profile.awardDue(), "year") << "the awards were cleared again";
}

TEST_F(PlayerProfileTest, SelectingTwiceKeepsOneRecordAndSigningOutForgetsThePlayer)
{
    {
        PlayerProfile profile;
        profile.selectPlayer("Tupp");
        profile.selectPlayer("Quiba");
        // Tupp has a record by now, so this must find it and not append another. The expected text
        // below has one topic for each player, in the order of their first sign-in.
        profile.selectPlayer("Tupp");
        profile.signOut();
        EXPECT_STREQ(profile.currentName().chars(), "");
    }
    const std::string fresh = "Cards\r\n\tMailRoom\r\n\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n\t\tKeyCardsGiven=0\r\n\r\n";
    // Signing out drops the name entry but keeps the CurrentGrumkin topic, and leaves the players'
    // own records as they were. The next sign-in puts the name back into that same topic.
    EXPECT_EQ(text(), "[CurrentGrumkin]\r\n\r\n[Tupp]\r\n" + fresh + "[Quiba]\r\n" + fresh);
    PlayerProfile next;
    EXPECT_STREQ(next.currentName().chars(), "") << "the next start has no current player";
    EXPECT_TRUE(next.cardList().empty());
    next.selectPlayer("Quiba");
    EXPECT_EQ(text(), "[CurrentGrumkin]\r\nname=Quiba\r\n\r\n[Tupp]\r\n" + fresh + "[Quiba]\r\n" + fresh);
}

TEST_F(PlayerProfileTest, CreatePlayerStartsARecordAfreshAtTheEnd)
{
    put(records(), recordsText("Wobbleton", {{"MailRoom", 9, 9, 1}, {"DayCare", 3, 3, 0}}) +
                       "[Drubb]\r\nCards\r\n\tMailRoom\r\n\t\tMaxLevel=4\r\nTimePlaying=8\r\n\r\n");
    PlayerProfile profile;
    // The old topic is removed and a new one appended, so Wobbleton now stands after Drubb.
    // Drubb's record has no CurrentLevel or KeyCardsGiven, and is written back without them being
    // filled in.
    profile.createPlayer("Wobbleton");
    EXPECT_STREQ(profile.currentName().chars(), "Wobbleton") << "the current player stays";
    EXPECT_EQ(names(profile.cardList()), std::vector<std::string>{"MailRoom"});
    EXPECT_EQ(profile.maxLevel("MailRoom"), 1);
    EXPECT_EQ(text(), "[CurrentGrumkin]\r\nname=Wobbleton\r\n\r\n"
                      "[Drubb]\r\nCards\r\n\tMailRoom\r\n\t\tMaxLevel=4\r\nTimePlaying=8\r\n\r\n"
                      "[Wobbleton]\r\nCards\r\n\tMailRoom\r\n\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n"
                      "\t\tKeyCardsGiven=0\r\n\r\n");
}

TEST_F(PlayerProfileTest, WithoutAPlayerOrCardsNothingChangesAndNothingIsSaved)
{
    struct Case {
        const char* name;
        std::function<void(PlayerProfile&)> call;
    };
    // Every call here needs a card list to work on, and each is tried against all three record
    // texts below.
    const Case cases[] = {
        {"setMaxLevel", [](PlayerProfile& p) { p.setMaxLevel("MailRoom", 9); }},
        {"setCurrentLevel", [](PlayerProfile& p) { p.setCurrentLevel("MailRoom", 9); }},
        {"incMaxLevel", [](PlayerProfile& p) { p.incMaxLevel("MailRoom"); }},
        {"incCurrentLevel", [](PlayerProfile& p) { p.incCurrentLevel("MailRoom"); }},
        {"incKeyCardsGiven", [](PlayerProfile& p) { p.incKeyCardsGiven("MailRoom"); }},
        {"checkLevelCard", [](PlayerProfile& p) { p.checkLevelCard(2, "MailRoom"); }},
        {"giveNextKeyCard", [](PlayerProfile& p) { p.giveNextKeyCard(); }},
        {"addKeyCard", [](PlayerProfile& p) { EXPECT_FALSE(p.addKeyCard("DayCare")); }},
    };
    const struct {
        const char* name;
        std::string text;
        // Tells whether the current player has a topic. Play time is stored in the topic itself
        // and not under Cards, so it needs only that much.
        bool playerTopic;
    } records_[] = {
        {"a player without cards", "[CurrentGrumkin]\r\nname=Tupp\r\n\r\n[Tupp]\r\nTimePlaying=3\r\n\r\n", true},
        {"a player without a topic", "[CurrentGrumkin]\r\nname=Tupp\r\n\r\n[Quiba]\r\nCards\r\n\tMailRoom\r\n\r\n",
         false},
        {"nobody signed in", "[CurrentGrumkin]\r\n\r\n[Tupp]\r\nCards\r\n\tMailRoom\r\n\r\n", false},
    };
    for (const auto& r : records_) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.name);
            put(records(), r.text);
            PlayerProfile profile;
            // The profile has loaded its records by now. With the file gone, any save by the call
            // under test would bring it back and be noticed.
            std::filesystem::remove(records());
            Ombrel::forgetPathCache();
            c.call(profile);
            EXPECT_FALSE(std::filesystem::exists(records())) << "saved";
            EXPECT_TRUE(profile.cardList().empty());
            EXPECT_EQ(profile.maxLevel("MailRoom"), 1);
            EXPECT_EQ(profile.currentLevel("MailRoom"), 1);
            EXPECT_EQ(keyCardAwarded, 0);
        }
        SCOPED_TRACE(r.name);
        put(records(), r.text);
        PlayerProfile profile;
        std::filesystem::remove(records());
        Ombrel::forgetPathCache();
        profile.setTimePlaying(5);
        profile.addTimePlaying(5);
        // With a topic, 5 is set and 5 added, giving 10, and the file is written even though the
        // player has no cards. Without a topic both calls do nothing and the time reads as 0.
        EXPECT_EQ(profile.timePlaying(), r.playerTopic ? 10 : 0);
        EXPECT_EQ(std::filesystem::exists(records()), r.playerTopic);
        EXPECT_STREQ(profile.awardDue(), "none");
    }
}

TEST_F(PlayerProfileTest, LevelsOfACardNotHeldAreOneAndStayUnwritten)
{
    put(records(), recordsText("Gaddle", freshCards(1)));
    PlayerProfile profile;
    const std::string before = text();
    profile.setMaxLevel("Dispatch", 12);
    profile.incMaxLevel("Dispatch");
    profile.incKeyCardsGiven("Dispatch");
    // Level 2 is where a held activity brings a card when one card is held, so only the missing
    // Dispatch card stops an award here.
    profile.checkLevelCard(2, "Dispatch");
    EXPECT_EQ(profile.maxLevel("Dispatch"), 1);
    EXPECT_EQ(profile.keyCardsGiven("Dispatch"), 0);
    EXPECT_EQ(profile.cardList().size(), 1u) << "no card handed out for a card not held";
    EXPECT_EQ(text(), before);
}

TEST_F(PlayerProfileTest, AddingAHeldKeyCardAddsNothingButSaves)
{
    put(records(), recordsText("Quiba", freshCards(2)));
    PlayerProfile profile;
    const std::string before = text();
    // Removed so that the save can be seen: the call adds nothing, yet it writes the complete file
    // again.
    std::filesystem::remove(records());
    Ombrel::forgetPathCache();
    EXPECT_FALSE(profile.addKeyCard("DayCare"));
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(profile.addKeyCard("dayCare")) << "held names compare exactly";
    EXPECT_EQ(names(profile.cardList()), (std::vector<std::string>{"MailRoom", "DayCare", "dayCare"}));
}

TEST_F(PlayerProfileTest, LevelsAndTimesFromTheFileAreHeldInRange)
{
    struct Case {
        const char* value;
        int level;
        int time;
    };
    // A number is read after leading blanks and up to the first other character, so "3 levels"
    // gives 3 and "abc" gives 0. Levels are then held within 1 to 30, while the time keeps its
    // sign. Values too large for an int stop at its limits.
    const Case cases[] = {
        {"7", 7, 7},
        {"  12", 12, 12},
        {"3 levels", 3, 3},
        {"0", 1, 0},
        {"-5", 1, -5},
        {"", 1, 0},
        {"abc", 1, 0},
        {"31", 30, 31},
        {"99999999999999999999999", 30, INT_MAX},
        {"-99999999999999999999999", 1, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        const std::string v = c.value;
        put(records(), "[CurrentGrumkin]\r\nname=Tupp\r\n\r\n[Tupp]\r\nCards\r\n\tMailRoom\r\n\t\tMaxLevel=" + v +
                           "\r\n\t\tCurrentLevel=" + v + "\r\n\t\tKeyCardsGiven=1\r\nTimePlaying=" + v + "\r\n\r\n");
        PlayerProfile profile;
        EXPECT_EQ(profile.maxLevel("MailRoom"), c.level);
        EXPECT_EQ(profile.currentLevel("MailRoom"), c.level);
        EXPECT_EQ(profile.timePlaying(), c.time);
        profile.incCurrentLevel("MailRoom");
        // The raise starts from the level as limited, not from the stored text: a stored 0 reads
        // as 1 and becomes 2, and a stored 31 reads as 30 and stays there.
        EXPECT_EQ(profile.currentLevel("MailRoom"), c.level < 30 ? c.level + 1 : 30);
    }
}

TEST_F(PlayerProfileTest, TheTopLevelStaysAndGivesNoCard)
{
    put(records(), recordsText("Drubb", {{"MailRoom", 30, 30, 1}, {"DayCare", 29, 3, 0}}));
    PlayerProfile profile;
    profile.incMaxLevel("MailRoom");
    profile.incCurrentLevel("MailRoom");
    EXPECT_EQ(profile.maxLevel("MailRoom"), 30);
    EXPECT_EQ(profile.currentLevel("MailRoom"), 30);
    // The first call goes from 29 to 30 and the second stays there. DayCare has given no card yet,
    // and still reaching the top level brings none.
    profile.incMaxLevel("DayCare");
    profile.incMaxLevel("DayCare");
    EXPECT_EQ(profile.maxLevel("DayCare"), 30);
    EXPECT_EQ(keyCardAwarded, 0);
    EXPECT_EQ(profile.cardList().size(), 2u);
}

TEST_F(PlayerProfileTest, TheTopLevelIsSavedAsItIs)
{
    put(records(), recordsText("Drubb", {{"MailRoom", 30, 30, 1}}));
    PlayerProfile profile;
    profile.incCurrentLevel("MailRoom");
    profile.incMaxLevel("MailRoom");
    const std::string saved = text();
    EXPECT_NE(saved.find("\t\tCurrentLevel=30\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\t\tMaxLevel=30\r\n"), std::string::npos) << saved;
    // Reading limits a level to 30, so a stored 31 would be invisible through maxLevel().
    // Searching the saved text is what reveals it.
    EXPECT_EQ(saved.find("31"), std::string::npos) << saved;
}

TEST_F(PlayerProfileTest, PlayTimeAddsUpAndStopsAtTheLargestInt)
{
    put(records(), recordsText("Ossira", freshCards(1)));
    PlayerProfile profile;
    profile.addTimePlaying(1500);
    profile.addTimePlaying(2500);
    EXPECT_EQ(profile.timePlaying(), 4000);
    EXPECT_NE(text().find("\r\nTimePlaying=4000\r\n"), std::string::npos);
    profile.setTimePlaying(INT_MAX - 10);
    // The plain sum would be 90 above the largest int, which is undefined for signed numbers; the
    // total stops at INT_MAX instead.
    profile.addTimePlaying(100);
    EXPECT_EQ(profile.timePlaying(), INT_MAX);
}

TEST_F(PlayerProfileTest, ACurrentNameWithABackslashReachesNoOtherRecord)
{
    // The current name looks like a path from the topic Wobbleton to its Cards entry. It is kept
    // as a name but matches no player, so no cards are found and the changes below have no record
    // to go to.
    const std::string file = "[CurrentGrumkin]\r\nname=Wobbleton\\Cards\r\n\r\n" + playerTopic("Wobbleton", freshCards(1));
    put(records(), file);
    PlayerProfile profile;
    EXPECT_STREQ(profile.currentName().chars(), "Wobbleton\\Cards");
    EXPECT_TRUE(profile.cardList().empty());
    profile.addTimePlaying(100);
    profile.setMaxLevel("MailRoom", 9);
    EXPECT_EQ(text(), file);
}

TEST_F(PlayerProfileTest, RecordsOnlyOnTheDiscLoadFromThereAndAreSavedHere)
{
    const std::string onDisc = recordsText("Gaddle", freshCards(2));
    put(disc / "setup" / "game" / "grumkins.dat", onDisc);
    PlayerProfile profile;
    EXPECT_TRUE(profile.loadResult().ok());
    EXPECT_EQ(profile.cardList().size(), 2u);
    // The installation has no records file so far. This first change writes the complete set
    // there, the untouched mail room card included, and the disc's copy stays as it was.
    profile.setMaxLevel("DayCare", 3);
    EXPECT_EQ(contents(disc / "setup" / "game" / "grumkins.dat"), onDisc);
    EXPECT_EQ(text(), recordsText("Gaddle", {{"MailRoom", 1, 1, 0}, {"DayCare", 3, 1, 0}}));
}

TEST_F(PlayerProfileTest, ADamagedFileIsKeptAsideBeforeItIsReplaced)
{
    struct Case {
        const char* name;
        std::string bytes;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"a header without ]", "[CurrentGrumkin]\r\nname=Tupp\r\n\r\n[Tupp\r\nCards\r\n", 4,
         "Database grumkins error line 4: topic missing ]"},
        {"nesting that jumps", "[CurrentGrumkin]\r\nname=Tupp\r\n\r\n[Tupp]\r\nCards\r\n\t\t\tMailRoom\r\n", 6,
         "Database grumkins error line 6: over nested"},
        {"cut off in a header", std::string("[CurrentGrumkin]\r\nname=Tupp\r\n\r\n[Tu\0\0\0", 37), 4,
         "Database grumkins error line 4: topic missing ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has left its copy under this name. With grumkins1.bad taken and this
        // one free, the next copy has to go to number 2.
        std::filesystem::remove(install / "grumkins2.bad");
        put(install / "grumkins1.bad", "an earlier copy");
        put(records(), c.bytes);
        PlayerProfile profile;
        EXPECT_EQ(profile.loadResult().status, LoadStatus::syntaxError);
        EXPECT_EQ(profile.loadResult().line, c.line);
        EXPECT_STREQ(profile.loadResult().message.chars(), c.message);
        EXPECT_NE(backend.debugText().find(std::string("PlayerProfile: ") + c.message), std::string::npos);
        EXPECT_NE(backend.debugText().find("the damaged grumkins.dat is kept as grumkins2.bad"), std::string::npos);
        EXPECT_EQ(contents(install / "grumkins2.bad"), c.bytes);
        EXPECT_EQ(contents(install / "grumkins1.bad"), "an earlier copy");
        EXPECT_STREQ(profile.currentName().chars(), "") << "the records start empty";
        // The records in memory are empty and the file still holds the damaged text, so the two do
        // not agree until a save succeeds.
        EXPECT_FALSE(profile.recordsSaved());
        EXPECT_EQ(text(), c.bytes) << "untouched until the first change";

        // The first change replaces the damaged file, which is allowed because its copy was made
        // when the profile loaded.
        profile.selectPlayer("Tupp");
        EXPECT_TRUE(profile.recordsSaved());
        EXPECT_EQ(text(), recordsText("Tupp", freshCards(1)));
        EXPECT_EQ(contents(install / "grumkins2.bad"), c.bytes) << "one copy only";
        EXPECT_FALSE(std::filesystem::exists(install / "grumkins3.bad"));
    }
}

TEST_F(PlayerProfileTest, AFileReadOnlyInPartIsKeptAsideAndWhatWasReadIsPlayed)
{
    const std::string tupp = recordsText("Tupp", freshCards(2));
    const std::string gaddle = ZibTest::playerTopic("Gaddle", freshCards(3));
    struct Case {
        const char* name;
        std::string bytes;
        const char* damage;     // the start of the debug line's reason
        const char* current;    // the player signed in from what was read
        std::size_t cards;      // Tupp's cards read
    };
    // recordsText ends in a blank line. Taking off the last two characters removes that line, so
    // the damaged line that follows still belongs to Tupp's topic.
    const Case cases[] = {
        {"a zero byte between two topics", tupp + std::string(1, '\0') + gaddle, "grumkins.dat holds a zero byte", "Tupp",
         2},
        {"a topic whose [ is damaged", tupp + "x" + gaddle.substr(1), "text no topic holds", "Tupp", 2},
        {"binary garbage", "\x01\x02\xFF\xFEGRUMKINS\x7F\r\n\x10 garbage", "text no topic holds", "", 0},
        {"only blank lines", "\r\n\r\n  \r\n", "grumkins.dat reads as no topic", "", 0},
        {"text before a topic", "\v[Tupp]\r\n" + tupp, "text before a topic at byte 0", "Tupp", 2},
        {"a line of blanks among the entries", tupp.substr(0, tupp.size() - 2) + " \f\r\n[Gaddle\r\n\r\n",
         "an entry without a name at line", "Tupp", 2},
        {"a lone = among the entries", tupp.substr(0, tupp.size() - 2) + "=\r\n[Gaddle\r\n\r\n",
         "an entry without a name at line", "Tupp", 2},
        {"a name that begins with a backslash once its blanks are dropped",
         tupp.substr(0, tupp.size() - 2) + "\f\\\t\t\tx\r\n\r\n", "an entry whose name reads as a flag at line",
         "Tupp", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(install / "grumkins1.bad");
        put(records(), c.bytes);
        PlayerProfile profile;
        EXPECT_TRUE(profile.loadResult().ok());
        // ok() means that reading reached an end with usable records, intact() that nothing in the
        // file was passed over. Here the first holds without the second, and that difference is
        // what calls for a copy.
        EXPECT_FALSE(profile.loadResult().intact());
        EXPECT_NE(backend.debugText().find(std::string("PlayerProfile: ") + c.damage), std::string::npos);
        EXPECT_EQ(contents(install / "grumkins1.bad"), c.bytes) << "kept before anything replaces it";
        EXPECT_STREQ(profile.currentName().chars(), c.current);
        profile.selectPlayer("Tupp");
        // Where no cards could be read, signing in makes a fresh record, which holds the mail
        // room's card alone.
        EXPECT_EQ(profile.cardList().size(), c.cards == 0 ? 1u : c.cards);
        EXPECT_TRUE(profile.recordsSaved());
        EXPECT_NE(text(), c.bytes);
        EXPECT_EQ(contents(install / "grumkins1.bad"), c.bytes);
        // Read by a new profile, the rewritten file no longer contains the part that could not be
        // understood.
        EXPECT_TRUE(PlayerProfile().loadResult().intact()) << "what was written reads back whole";
    }
    EXPECT_TRUE(backend.boxes.empty()) << "nothing was lost: no box";
}

TEST_F(PlayerProfileTest, RecordsThatCannotBeKeptAreReportedToThePlayerOnce)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Four different reasons why no save can succeed. The first three concern what is at the
    // file's place or beside it, the last lets no byte be written.
    const Case cases[] = {
        {"a file too large to read",
         [&] {
             put(records(), "[CurrentGrumkin]\r\nname=Tupp\r\n");
             std::filesystem::resize_file(records(), Ombrel::maxWholeFileSize + 1u);
         }},
        {"a folder in its place", [&] { std::filesystem::create_directory(records()); }},
        {"a damaged file with every copy name taken",
         [&] {
             for (int n = 1; n <= 9; ++n) {
                 put(install / ("grumkins" + std::to_string(n) + ".bad"), "old");
             }
             put(records(), "[Tupp\r\n");
         }},
        {"a full disk", [&] { backend.fileFaults.byteBudget = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(install)) {
            // The second case leaves a folder named like the records file, so each entry is
            // removed as a tree.
            std::filesystem::remove_all(entry.path());
        }
        backend.boxes.clear();
        // Cleared before arrange() runs, because the full-disk case sets its fault there and a
        // later reset would undo it.
        backend.fileFaults = {};
        c.arrange();
        Ombrel::forgetPathCache();
        PlayerProfile profile;
        profile.selectPlayer("Tupp");
        profile.incMaxLevel("MailRoom");
        // The third change in a row that cannot be saved. One box in total shows that the failures
        // after the first are not reported again.
        profile.addTimePlaying(10);
        EXPECT_FALSE(profile.recordsSaved());
        EXPECT_EQ(profile.maxLevel("MailRoom"), 2) << "played on from memory";
        ASSERT_EQ(backend.boxes.size(), 1u) << "once, at the first save that failed";
        const plat::headless::BoxRecord& box = backend.boxes[0];
        EXPECT_EQ(box.text, "\xCD\xE5 \xF3\xE4\xE0\xE5\xF2\xF1\xFF \xE7\xE0\xEF\xE8\xF1\xE0\xF2\xFC \xF4\xE0\xE9\xEB "
                            "\xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9 grumkins.dat.\n"
                            "\xC8\xE3\xF0\xE0 \xEF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xF1\xFF, \xED\xEE "
                            "\xF3\xF1\xEF\xE5\xF5\xE8 \xE8\xE3\xF0\xEE\xEA\xEE\xE2 \xED\xE5 \xE1\xF3\xE4\xF3\xF2 "
                            "\xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xFB.");
        // The caption is the stage's name; without a stage it is expected to be empty.
        EXPECT_EQ(box.caption, Ombrel::theStage != nullptr ? Ombrel::theStage->name.chars() : "");
        EXPECT_EQ(box.buttons, plat::Buttons::Ok);
        EXPECT_EQ(box.icon, plat::BoxIcon::Warning);
    }
    backend.fileFaults = {};
}

TEST_F(PlayerProfileTest, ADamagedFileWithEveryCopyNameTakenIsNeverReplaced)
{
    // Copies are numbered 1 to 9 only. With all nine names taken no copy can be made, and the
    // damaged file must then stay in place, because replacing it would lose its only version.
    for (int n = 1; n <= 9; ++n) {
        put(install / ("grumkins" + std::to_string(n) + ".bad"), "old");
    }
    put(records(), "[Tupp\r\n");
    PlayerProfile profile;
    profile.selectPlayer("Tupp");
    profile.incMaxLevel("MailRoom");
    EXPECT_EQ(text(), "[Tupp\r\n");
    EXPECT_FALSE(profile.recordsSaved());
    EXPECT_EQ(profile.maxLevel("MailRoom"), 2) << "kept in memory";
    EXPECT_NE(backend.debugText().find("no copy of the damaged grumkins.dat could be made"), std::string::npos);
}

TEST_F(PlayerProfileTest, AFileTooLargeToReadIsNeverReplaced)
{
    put(records(), "[CurrentGrumkin]\r\nname=Tupp\r\n");
    // One byte above the limit for reading a complete file, the smallest size that has to be
    // refused.
    std::filesystem::resize_file(records(), Ombrel::maxWholeFileSize + 1u);
    PlayerProfile profile;
    EXPECT_EQ(profile.loadResult().status, LoadStatus::tooLarge);
    profile.selectPlayer("Tupp");
    EXPECT_EQ(std::filesystem::file_size(records()), Ombrel::maxWholeFileSize + 1u);
    // No copy is made of a file that is too large, and it is not replaced either; the player goes
    // on from memory alone.
    EXPECT_FALSE(std::filesystem::exists(install / "grumkins1.bad"));
    EXPECT_FALSE(profile.recordsSaved());
    EXPECT_STREQ(profile.currentName().chars(), "Tupp");
    EXPECT_EQ(profile.cardList().size(), 1u);
}

TEST_F(PlayerProfileTest, ADamagedFileThatCannotBeCopiedYetWaitsForTheCopy)
{
    const std::string damaged = "[CurrentGrumkin]\r\nname=Quiba\r\n\r\n[Quiba\r\n";
    put(records(), damaged);
    // Set before the profile is constructed, so the copy fails while loading and again at the two
    // changes below.
    backend.fileFaults.byteBudget = 0;  // the disk is full
    PlayerProfile profile;
    profile.selectPlayer("Quiba");
    profile.addTimePlaying(700);
    EXPECT_EQ(text(), damaged);
    EXPECT_FALSE(std::filesystem::exists(install / "grumkins1.bad"));
    EXPECT_FALSE(profile.recordsSaved());
    // The file on disk is still the damaged one. Signing out and in again must go on from memory,
    // or the 700 would be lost.
    profile.signOut();
    profile.selectPlayer("Quiba");
    EXPECT_EQ(profile.timePlaying(), 700) << "the sign-out read nothing over the records in memory";

    backend.fileFaults = {};
    // The first save with room on the disk. The copy has to be made before the file is replaced,
    // and the total of 700 + 300 = 1000 shows that the earlier change is written along with this
    // one.
    profile.addTimePlaying(300);
    EXPECT_TRUE(profile.recordsSaved());
    EXPECT_EQ(contents(install / "grumkins1.bad"), damaged);
    EXPECT_EQ(text(), recordsText("Quiba", freshCards(1), "TimePlaying=1000\r\n"));
}

TEST_F(PlayerProfileTest, AnInterruptedSaveLosesNothing)
{
    const std::string before = recordsText("Gaddle", freshCards(1));
    // Two raises from level 1 give 3: the first one fails to save, the second succeeds, and the
    // file must contain both.
    const std::string after = recordsText("Gaddle", {{"MailRoom", 1, 3, 0}});
    for (const ZibTest::SaveFault& c : ZibTest::saveFaults(after.size())) {
        SCOPED_TRACE(c.name);
        put(records(), before);
        PlayerProfile profile;
        // Set only after the profile has read the file, so the fault strikes the save and not the
        // loading.
        backend.fileFaults = c.faults;
        profile.incCurrentLevel("MailRoom");
        EXPECT_FALSE(profile.recordsSaved());
        EXPECT_EQ(text(), before) << "the old file stays whole";
        // Signing out and in while the fault lasts shows that the unsaved level is not replaced by
        // the older one in the file.
        profile.signOut();
        profile.selectPlayer("Gaddle");
        EXPECT_EQ(profile.currentLevel("MailRoom"), 2) << "the change stays in memory";
        backend.fileFaults = {};
        profile.incCurrentLevel("MailRoom");
        EXPECT_TRUE(profile.recordsSaved());
        EXPECT_EQ(text(), after) << "the next save writes both changes";
        EXPECT_EQ(PlayerProfile().currentLevel("MailRoom"), 3);
    }
    EXPECT_NE(backend.debugText().find("PlayerProfile: grumkins.dat not saved"), std::string::npos);
}

TEST_F(PlayerProfileTest, AChangeNotSavedSurvivesWhenThereWasNoFileYet)
{
    PlayerProfile profile;
    backend.fileFaults.byteBudget = 0;
    profile.selectPlayer("Drubb");
    profile.addTimePlaying(5);
    EXPECT_FALSE(std::filesystem::exists(records()));
    EXPECT_EQ(profile.timePlaying(), 5) << "the missing file is not read again over the records";
    EXPECT_EQ(profile.cardList().size(), 1u);
    backend.fileFaults = {};
    profile.addTimePlaying(5);
    // Both additions of 5 are in the text, although the first happened when nothing could be
    // written.
    EXPECT_EQ(text(), recordsText("Drubb", freshCards(1), "TimePlaying=10\r\n"));
}

TEST_F(PlayerProfileTest, SigningOutAfterTheFileWentKeepsTheRecords)
{
    put(records(), recordsText("Tupp", freshCards(2)));
    PlayerProfile profile;
    std::filesystem::remove(records());
    Ombrel::forgetPathCache();
    // With its file gone, the sign-out must not take that for an empty set of records. It writes
    // everything it has in memory and leaves out only the current name.
    profile.signOut();
    EXPECT_EQ(text(), "[CurrentGrumkin]\r\n\r\n" + playerTopic("Tupp", freshCards(2)));
}

TEST_F(PlayerProfileTest, TheGameSharesOneProfile)
{
    PlayerProfile* profile = PlayerProfile::instance();
    EXPECT_EQ(profile, PlayerProfile::instance());
    // The same value the third card puts into TimePlaying.
    EXPECT_EQ(profile->pimGameThreshold, 3600000);
    EXPECT_EQ(profile->maxLevelCap, 30);
    // Opening the database by name returns the very object the profile uses, and writing the name
    // in capitals makes no difference. A change through either one is therefore seen by the other.
    EXPECT_EQ(profile->database, Ombrel::Database::open("GRUMKINS", "DAT"));
}

} // namespace
