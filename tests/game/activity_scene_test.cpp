// The activity scene base under a test activity, run through the real main
// loop: the level music by level, the play clock, winning levels (the levels,
// the key-card rule, the gold card, the final level), and the exit buttons with
// their confirming second click and the closing voice.
#include "game/activity_tables.h"
#include "game/player_profile.h"
#include "tests/game/activity_fixture.h"
#include "tests/support/cases.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using GameTest::ActivityRun;
using GameTest::closingMs;
using GameTest::exitY;
using GameTest::FrameRecord;
using GameTest::levelX;
using GameTest::lockerProbe;
using GameTest::lockerX;
using GameTest::lunchRoom;

// Frames are 17 ms apart (16 ms and the frame's 1 ms sleep).
constexpr int frameMs = 17;

std::vector<std::string> strings(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// Level music: the variant is the level modulo 3, 3 for 0; N plays on at the next level.
struct MusicCase {
    const char* name;
    int level;
    const char* music;
    const char* nextMusic;
};
void PrintTo(const MusicCase& c, std::ostream* os) { *os << c.name; }

class MusicByLevel : public ActivityRun, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicByLevel, TheVariantFollowsTheLevel)
{
    const MusicCase& c = GetParam();
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 30, c.level, 0}});
    const int nextLevel = std::min(c.level + 1, 30);
    ASSERT_EQ(runFrom("LunchRoom", "400 key N\n", 800), 0) << backend.debugText();

    ASSERT_EQ(lunchRoom.starts.size(), 2u);
    EXPECT_EQ(lunchRoom.graphicsAdded, 1) << "the leaf's graphics once, after the first init";
    EXPECT_EQ(lunchRoom.starts[0].level, c.level);
    EXPECT_EQ(lunchRoom.starts[0].music, c.music);
    EXPECT_EQ(lunchRoom.starts[0].indicatorFrame, c.level - 1);
    EXPECT_FALSE(lunchRoom.starts[0].goldShown);
    EXPECT_TRUE(lunchRoom.starts[0].mouseOn);
    EXPECT_EQ(lunchRoom.starts[1].level, nextLevel);
    EXPECT_EQ(lunchRoom.starts[1].music, c.nextMusic);
    EXPECT_EQ(lunchRoom.starts[1].indicatorFrame, nextLevel - 1);
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("LunchRoom"), nextLevel) << "setLevel stores CurrentLevel";

    // Named and loaded by the level start, played from the script's first step, looping.
    EXPECT_GE(firstFrame([](const FrameRecord& f) { return f.musicPlaying; }), 0);
    const int restarted = lunchRoom.starts[1].at;
    EXPECT_GE(firstFrame([](const FrameRecord& f) { return f.musicPlaying; }, restarted), 0)
        << "the next level's music plays";
    EXPECT_EQ(lastActivityName.chars(), std::string("LunchRoom"));
}

const MusicCase musicCases[] = {
    {"Level1", 1, "mu4c_100", "mu4c_200"},
    {"Level2", 2, "mu4c_200", "mu4c_300"},
    {"Level3", 3, "mu4c_300", "mu4c_100"},
    {"Level4", 4, "mu4c_100", "mu4c_200"},
    {"Level30", 30, "mu4c_300", "mu4c_300"},
};
INSTANTIATE_TEST_SUITE_P(ActivityScene, MusicByLevel, ::testing::ValuesIn(musicCases), ZibTest::caseName);

class ActivitySceneTest : public ActivityRun {};

TEST_F(ActivitySceneTest, EachLevelAddsItsPlayTimeOnce)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 5, 1, 0}}, 1000);
    // Level 1 for about 500 ms, then level 2 until the run ends: the leave at
    // shutdown adds the second level's time in the middle of the level.
    ASSERT_EQ(runFrom("LunchRoom", "500 key N\n", 1300), 0) << backend.debugText();

    ASSERT_EQ(lunchRoom.starts.size(), 2u);
    ASSERT_EQ(lunchRoom.ends.size(), 2u);
    const int played = (lunchRoom.ends[0] - lunchRoom.starts[0].at) + (lunchRoom.ends[1] - lunchRoom.starts[1].at);
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_NEAR(player->timePlaying(), 1000 + played, 2 * frameMs);
    EXPECT_GT(player->timePlaying(), 1000 + 1000) << "both levels counted";
    EXPECT_TRUE(player->recordsSaved());
}

// Winning the level being played.
struct WinCase {
    const char* name;
    std::vector<ActivityRun::Card> cards;   // LunchRoom's card among them
    int maxLevel, currentLevel;             // after the win
    int finalLevel, keyCard, goldCard, cardsHeld;
};
void PrintTo(const WinCase& c, std::ostream* os) { *os << c.name; }

class LevelWin : public ActivityRun, public ::testing::WithParamInterface<WinCase> {};

std::vector<ActivityRun::Card> nineCardsWithLunchRoomAt6()
{
    std::vector<ActivityRun::Card> cards;
    for (int i = 0; i < 9; ++i) {
        const bool lunch = std::string(activityNames[i]) == "LunchRoom";
        cards.push_back({activityNames[i], lunch ? 6 : 3, lunch ? 6 : 1, lunch ? 0 : 1});
    }
    return cards;
}

TEST_P(LevelWin, RaisesTheLevelsAndFollowsTheKeyCardRule)
{
    const WinCase& c = GetParam();
    writeRecords(c.cards);
    // A streamed line keeps the channel busy for its whole buffer (about 1.5 s).
    ASSERT_EQ(runFrom("LunchRoom", "300 key W\n", 4000), 0) << backend.debugText();

    ASSERT_EQ(lunchRoom.wins.size(), 1u);
    const GameTest::LevelWon& won = lunchRoom.wins[0];
    EXPECT_EQ(won.maxLevel, c.maxLevel);
    EXPECT_EQ(won.currentLevel, c.currentLevel);
    EXPECT_EQ(won.finalLevel, c.finalLevel);
    EXPECT_EQ(won.keyCard, c.keyCard);
    EXPECT_EQ(won.goldCard, c.goldCard);
    EXPECT_EQ(won.cards, c.cardsHeld);

    const std::vector<std::string> voices = voicesPlayed();
    const bool cardVoice = std::find(voices.begin(), voices.end(), "vo00MK_001") != voices.end();
    EXPECT_EQ(cardVoice, c.keyCard != 0) << "the key-card line only for a card";
    EXPECT_EQ(lunchRoom.goldShownAtWin, c.goldCard != 0);
    EXPECT_EQ(lunchRoom.fanfareAtWin, c.goldCard != 0) << "the fanfare with the golden card";

    if (c.finalLevel) {
        EXPECT_EQ(lunchRoom.starts.size(), 1u);
        EXPECT_GE(firstFrame([](const FrameRecord& f) { return f.scene == "LevelScreen"; }), 0);
    } else {
        ASSERT_EQ(lunchRoom.starts.size(), 2u) << "the next level starts in the scene";
        EXPECT_EQ(lunchRoom.starts[1].level, c.currentLevel);
        EXPECT_FALSE(lunchRoom.starts[1].goldShown) << "the golden card hidden at every level start";
        EXPECT_EQ(keyCardAwarded, 0) << "cleared as the next level begins";
    }
    // The records on the disc hold the new levels.
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_TRUE(player->recordsSaved());
    EXPECT_EQ(player->maxLevel("LunchRoom"), c.maxLevel);
}

const WinCase winCases[] = {
    // A replayed lower level raises CurrentLevel only and never gives a card.
    {"ReplayBelowTheHighest", {{"MailRoom", 3, 1, 1}, {"LunchRoom", 9, 5, 0}}, 9, 6, 0, 0, 0, 2},
    {"HighestLevelRaisesBoth", {{"MailRoom", 3, 1, 1}, {"LunchRoom", 3, 3, 1}}, 4, 4, 0, 0, 0, 2},
    {"FirstCardAtLevelTwo", {{"LunchRoom", 1, 1, 0}}, 2, 2, 0, 1, 0, 2},
    {"TenthCardIsGold", nineCardsWithLunchRoomAt6(), 7, 7, 0, 1, 1, 10},
    {"LevelTwentyNineReachesTheTop", {{"MailRoom", 3, 1, 1}, {"LunchRoom", 29, 29, 2}}, 30, 30, 0, 0, 0, 2},
    {"FinalLevel", {{"MailRoom", 3, 1, 1}, {"LunchRoom", 30, 30, 2}}, 30, 30, 1, 0, 0, 2},
};
INSTANTIATE_TEST_SUITE_P(ActivityScene, LevelWin, ::testing::ValuesIn(winCases), ZibTest::caseName);

TEST_F(ActivitySceneTest, HoverSpeaksOnEnteringAnEnabledExitButton)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 3, 2, 0}});
    const std::string script = "100 move " + at(lockerX, exitY) + "\n" +
                               "200 move " + at(lockerX + 5, exitY + 5) + "\n" +   // still on it
                               "300 move " + at(0, 50) + "\n" +
                               "400 move " + at(lockerX, exitY) + "\n" +
                               "500 move " + at(levelX, exitY) + "\n" +
                               "600 key D\n" +
                               "700 move " + at(lockerX, exitY) + "\n" +           // disabled: no voice
                               "800 click left " + at(lockerX, exitY) + "\n" +     // disabled: nothing
                               "900 key E\n" +
                               "1000 move " + at(lockerX - 5, exitY) + "\n";       // hover state was reset
    ASSERT_EQ(runFrom("LunchRoom", script, 1300), 0) << backend.debugText();

    EXPECT_EQ(voicesPlayed(), strings({"vo30RC_002", "vo30RC_002", "vo30RC_009", "vo30RC_002"}));
    EXPECT_EQ(lunchRoom.exitHover, 1);
    EXPECT_EQ(lunchRoom.lockerClickArmed, 0) << "a click on a disabled button arms nothing";
}

// Two clicks on the locker button that many ms apart. Events take effect at
// frames, 17 ms apart: 6987 ms is the last frame before 7000 ms, 7004 ms the first after.
struct ConfirmCase {
    const char* name;
    int gap;
    bool confirms;
};
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class ExitConfirm : public ActivityRun, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ExitConfirm, TheSecondClickConfirmsWithinSevenSeconds)
{
    const ConfirmCase& c = GetParam();
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 3, 2, 0}});
    const int first = 102;
    const int second = first + c.gap;
    const int third = second + 510;
    const std::string click = " click left " + at(lockerX, exitY) + "\n";
    ASSERT_EQ(runFrom("LunchRoom", std::to_string(first) + click + std::to_string(second) + click +
                                       std::to_string(third) + click,
                      third + 3000),
              0)
        << backend.debugText();

    const std::vector<std::string> voices = voicesPlayed();
    if (c.confirms) {
        EXPECT_EQ(voices, strings({"vo30RC_008", "vo4aMC_013"}));
    } else {
        EXPECT_EQ(voices, strings({"vo30RC_008", "vo30RC_008", "vo4aMC_013"}))
            << "armed again with the warning; the third click confirms";
    }
    ASSERT_EQ(lockerProbe.entries.size(), 1u);
    EXPECT_EQ(lunchRoom.leaving, 1);
}

const ConfirmCase confirmCases[] = {
    {"LastFrameBefore7000ms", 6987, true},
    {"FirstFrameAfter7000ms", 7004, false},
};
INSTANTIATE_TEST_SUITE_P(ActivityScene, ExitConfirm, ::testing::ValuesIn(confirmCases), ZibTest::caseName);

TEST_F(ActivitySceneTest, ClosingVoiceCutsTheWarningAndTheSwitchWaitsForIt)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 3, 2, 0}}, 0);
    const std::string click = " click left " + at(lockerX, exitY) + "\n";
    // The warning lasts 2 s, so it still plays at the confirming click; the
    // click on the other button after it finds the mouse switched off.
    const std::string script = "100" + click + "600" + click + "700 click left " + at(levelX, exitY) + "\n";
    ASSERT_EQ(runFrom("LunchRoom", script, 2500), 0) << backend.debugText();

    EXPECT_EQ(voicesPlayed(), strings({"vo30RC_008", "vo4aMC_013"}));
    const int closing = firstFrame([](const FrameRecord& f) { return f.voice == "vo4aMC_013" && f.voicePlaying; });
    ASSERT_GE(closing, 600);
    EXPECT_LE(closing, 600 + 3 * frameMs) << "the line starts a frame after the click";
    const int closed = firstFrame([](const FrameRecord& f) { return f.voice == "vo4aMC_013" && !f.voicePlaying; },
                                  closing);
    ASSERT_GE(closed, closing + closingMs - frameMs);
    ASSERT_EQ(lockerProbe.entries.size(), 1u);
    const int entered = lockerProbe.entries[0];
    EXPECT_GE(entered, closed) << "the switch waits for the closing voice";
    EXPECT_LE(entered, closed + 100 + 3 * frameMs) << "and follows it within a poll";
    // Until then the scene stays, its exit done.
    const int lastInActivity = firstFrame([](const FrameRecord& f) { return f.scene == "Locker"; }) - frameMs;
    EXPECT_GE(lastInActivity, closed - frameMs);
    EXPECT_EQ(lunchRoom.leaving, 1);
    EXPECT_FALSE(lunchRoom.mouse.isActive());
    EXPECT_EQ(lastActivityName.chars(), std::string("LunchRoom"));
    EXPECT_GT(PlayerProfile::instance()->timePlaying(), 0) << "the level's time added on leaving";
}

TEST_F(ActivitySceneTest, ButtonsArmIndependentlyAndTheLevelButtonLeadsToTheLevelScreen)
{
    writeRecords({{"MailRoom", 1, 1, 0}, {"LunchRoom", 3, 2, 0}});
    lastActivityName = "";
    const std::string script = "100 click left " + at(lockerX, exitY) + "\n" +
                               "2500 click left " + at(levelX, exitY) + "\n" +   // arms the level button only
                               "5000 click left " + at(levelX, exitY) + "\n";    // confirms it
    ASSERT_EQ(runFrom("LunchRoom", script, 7000), 0) << backend.debugText();

    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_EQ(voices, strings({"vo30RC_008", "vo30RC_004", "vo4aMC_013"}));
    EXPECT_TRUE(lockerProbe.entries.empty());
    const int entered = firstFrame([](const FrameRecord& f) { return f.scene == "LevelScreen"; });
    EXPECT_GE(entered, 5000 + closingMs);
    EXPECT_EQ(lunchRoom.starts.size(), 1u);
}

TEST(VoiceChannel, NamesAndWaitsWithoutASound)
{
    plat::headless::Backend backend;
    // No file: the channel stays silent, so waits for it end at once.
    playVO("vo_missing");
    EXPECT_EQ(currentVOName().chars(), std::string("vo_missing"));
    EXPECT_FALSE(isVOPlaying());
    EXPECT_FALSE(isVOPlayingNamed("vo_missing"));
    EXPECT_NE(backend.debugText().find("\nplayVO vo_missing\n"), std::string::npos);
    // Its own name passed back in.
    playVO(voiceChannel.name());
    EXPECT_EQ(currentVOName().chars(), std::string("vo_missing"));
    stopVO();
    EXPECT_EQ(currentVOName().chars(), std::string("vo_missing")) << "the last line started, playing or not";
}

} // namespace
