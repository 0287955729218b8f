// The mail room played through the real main loop on the headless backend: the
// pictures, sounds, records and level data are written by the test, and the
// child's hand is a frame hook that queues clicks by what the scene shows.
#include "activities/mailroom/mail_room.h"

#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "tests/activities/mailroom/mail_room_probe.h"
#include "tests/game/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The first parcel on the belt past x = -150 that is in a state to be taken.
const MailParcel* parcelInReach()
{
    // Parcels are tried in the belt's own order. Asking for onBelt leaves out one that is held or
    // still falling back, and the limit on x leaves out one that has only just come in.
    for (int i = 0; i < MailRoomProbe::belt().parcelCount(); ++i) {
        const MailParcel* p = MailRoomProbe::belt().parcel(i);
        if (MailRoomProbe::state(*p) == MailParcel::onBelt && MailRoomProbe::x(*p) > -150) {
            return p;
        }
    }
    return nullptr;
}

// The first bin whose colour is (with same false: is not) the held parcel's; -1 when none.
int binFor(bool same)
{
    // Reads the held parcel without a check, so a caller must know that there is one. With a red
    // parcel held, same = true stops at the first red bin and same = false at the first bin that
    // is not red.
    for (int i = 0; i < mailBinCount; ++i) {
        if ((MailRoomProbe::bin(i).colour == MailRoomProbe::held()->colour()) == same) {
            return i;
        }
    }
    return -1;
}

// Scene positions in this file have their origin at the centre of this stage, so x runs from -320
// to 320 and y from -240 to 240.
constexpr int stageW = 640, stageH = 480;
constexpr int binY = -150;
// Bins 0 to 8 stand at x = -200 to 200. The step of 50 leaves 10 pixels between pictures 40 wide,
// so a click on a bin's centre can meet only that bin.
int binX(int i) { return -200 + i * 50; }

// Five levels of red and blue square parcels of class 1: a parcel every 2 s at
// 100 pixels per second.
std::string levelData(int hits, int misses, const char* outgoing = "0", const char* toxic = "0")
{
    // The chances are put in as text: "0" rules a kind of parcel out and "1" makes each parcel of
    // that kind, which takes chance out of the tests.
    std::string level = std::string("\tspeed=1\r\n\toutgoingChance=") + outgoing + "\r\n\ttoxicChance=" + toxic
                        + "\r\n\tbubbleWrapChance=0\r\n";
    level += "\thitsNum=" + std::to_string(hits) + "\r\n\tmissNum=" + std::to_string(misses) + "\r\n";
    level += "\tbeige=0\r\n\tred=1\r\n\tgreen=0\r\n\tpurple=0\r\n\tpink=0\r\n\tyellow=0\r\n\tblue=1\r\n";
    level += "\tround=0\r\n\ttriangle=0\r\n\tsquare=1\r\n\tcylinder=0\r\n\trhomboid=0\r\n\tenvelope=0\r\n";
    level += "\tclass1=1\r\n\tclass2=0\r\n\tclass3=0\r\n";
    // The duration of 60 s is longer than any run with these levels, so the clock does not end one
    // unless a test rewrites the value.
    std::string text = "[Speed]\r\nbasespeed=100\r\nspeedinc=10\r\ndistance=200\r\nduration=60\r\n\r\n[levels]\r\n";
    for (int i = 1; i <= 5; ++i) {
        // All entries have the same content, so after a win the next level exists and plays like
        // the one before.
        text += "level" + std::to_string(i) + "\r\n" + level;
    }
    return text + "\r\n";
}

// One frame's snapshot of the room. The time at is in milliseconds of the backend's clock, and
// tests find events by searching the snapshots after the run is over.
struct Look {
    int at = 0;
    std::string scene;
    int level = 0;
    int maxLevel = 0;
    int endState = -1;
    int hits = 0;
    int misses = 0;
    int cursorMode = 0;
    int parcels = 0;
};

// Plays the room from files made by the test. SetUp writes the pictures, sounds and player record
// but no level file, so a test writes its levels before it calls play. During the run play fills
// looks and lets the hand queue clicks; afterwards firstAt and the recorded voices tell what
// happened and when.
class MailRoomRun : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        using GameTest::picture;
        Assets::WadWriter shared;
        shared.add(picture("bg4a_100", stageW, stageH, 0xFF305060u, 0, 0, 1000));
        GameTest::addActivityFrame(shared, {.y = -210, .numberStep = 1});
        write("data/activity.wad", shared.bytes());

        Assets::WadWriter room;
        // Adds the pictures first to last of one numbered series at one place. The lowest colour
        // byte grows by 4 with each number, from 0x84 for 1 to 0xC0 for 16, so the frames of a
        // series differ without the byte overflowing.
        auto frames = [&](const char* prefix, int width, int first, int last, int w, int h, int x, int y) {
            for (int i = first; i <= last; ++i) {
                room.add(picture(numbered(prefix, width, i), w, h, 0xFF808080u + static_cast<unsigned>(i) * 4u, x, y));
            }
        };
        frames("am4aCB_", 3, 1, 4, stageW, 30, 0, 220);
        frames("ga4aCK_", 3, 1, 5, 30, 30, 250, -150);
        frames("ga4acx_", 3, 1, 3, 60, 60, 200, 150);
        frames("ga4aex_", 3, 1, 3, 60, 60, 200, 150);
        frames("ca4acd_", 3, 1, 16, 60, 60, 0, 150);
        frames("ga4aCB_", 2, 1, 3, 20, 20, 250, -100);
        frames("ga4adc_", 2, 1, 3, 20, 20, 0, 0);
        frames("ga4aNT_L", 2, 0, 5, 10, 16, 230, -60);
        frames("ga4aNT_R", 2, 0, 9, 10, 16, 242, -60);
        frames("ga4aNB_", 3, 0, 9, 10, 16, 250, -30);
        for (int i = 1; i <= 9; ++i) {
            // Picture numbers start at 1 and bins at 0, hence i - 1. The place comes from binX and
            // binY, the same values the clicks use, so pictures and clicks cannot drift apart.
            room.add(picture(numbered("ga4aBT_", 2, i), 40, 40, 0xFF604020u, binX(i - 1), binY));
            room.add(picture(numbered("ga4aT_", 3, i), 10, 10, 0xFF000000u, binX(i - 1), binY));
        }
        for (const char* label : {"ga4ast_R01", "ga4ast_B01", "ga4ast_X01", "ga4ast_F01"}) {
            room.add(picture(label, 10, 10, 0xFFFFFFFFu));
        }
        // These four are the parcel pictures the levels can call for: square, red or blue, with
        // the letter A for class 1 and U for outgoing or toxic. Another colour, shape or class
        // switched on in levelData would need its picture here too.
        room.add(picture("ga4aPs_AR00", 30, 30, 0xFFFF0000u));
        room.add(picture("ga4aPs_AB00", 30, 30, 0xFF0000FFu));
        room.add(picture("ga4aPs_UR00", 30, 30, 0xFFFF8000u));
        room.add(picture("ga4aPs_UB00", 30, 30, 0xFF0080FFu));
        room.add(picture("ga4ask_004", 10, 10, 0xFFFFFF00u, 5, -5));
        room.add(picture("ga4asm_000", 10, 10, 0xFF000000u));
        // The outgoing test clicks two of these places by number: the stamp holder at (-280, 0)
        // and the tray at (280, 60). Moving either entry means changing those clicks as well.
        const struct {
            const char* name;
            int x, y;
        } tools[] = {{"ga4aSC_00", 0, 0},     {"ga4aSH_00", -280, 0},  {"ga4aWC_01", -280, 0},
                     {"ga4adh_00", -280, 60}, {"ga4awc_02", -280, 60}, {"ga4aOT_00", 280, 60},
                     {"ly4ahb_100", 0, 100},  {"ly4agr_002", 0, 235},  {"ly4agr_001", 0, 200}};
        for (const auto& tool : tools) {
            room.add(picture(tool.name, 30, 30, 0xFF20A020u, tool.x, tool.y));
        }
        write("data/MailRoom.wad", room.bytes());

        // Of these eleven lines the tests expect 1 to 5 after a win and 8 to 11 after a loss.
        for (int i = 1; i <= 11; ++i) {
            write("audio/" + numbered("vo4amc_", 3, i) + ".wv6", GameTest::tone(300));
        }
        for (const char* voice : {"vo4amh_003", "vo4amh_004", "vo00MK_001", "vo4amh_005", "vo4ame_001"}) {
            write(std::string("audio/") + voice + ".wv6", GameTest::tone(300));
        }
        // The player starts at level 1 with nothing higher reached, so a level of 2 in a later
        // look can only come from a win in this run. The tabs set the depth at which each key is
        // nested.
        const std::string records = "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n[Gaddle]\r\nCards\r\n\tMailRoom\r\n"
                                    "\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n\t\tKeyCardsGiven=0\r\nTimePlaying=0\r\n\r\n";
        write("grumkins.dat", Assets::Bytes(records.begin(), records.end()));
    }

    // The prefix and i with at least width digits.
    static std::string numbered(const char* prefix, int width, int i)
    {
        // Width 3 turns 16 into "016". The comparison comes before the subtraction because the
        // sizes are unsigned: for a number longer than width the difference would wrap to a huge
        // count of zeros, so the padding is 0 instead.
        std::string digits = std::to_string(i);
        return prefix + std::string(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0')
               + digits;
    }

    void writeLevels(int hits, int misses, const char* outgoing = "0", const char* toxic = "0")
    {
        const std::string text = levelData(hits, misses, outgoing, toxic);
        write("mailroomdata.dat", Assets::Bytes(text.begin(), text.end()));
    }

    void click(int x, int y)
    {
        // Moves the origin from the stage's centre to its top left corner: bin 0 at (-200, -150)
        // is clicked at (120, 90). The click is only queued here, so its effect shows in a later
        // frame.
        ZibTest::queueClick(backend, x + stageW / 2, y + stageH / 2);
    }

    // The hand's move: a parcel in reach taken, or the one held dropped on the
    // first bin of its colour (rightBin) or of another colour. True when it dropped.
    bool sortParcel(const Look& look, bool rightBin)
    {
        // Does at most one click per call, so sorting a parcel takes two calls: one with the empty
        // hand to take it and a later one, once the cursor has changed, to drop it. The result
        // true means that the drop was queued, not that the bin has accepted it.
        if (look.cursorMode == MailRoom::handMode) {
            if (const MailParcel* p = parcelInReach()) {
                click(MailRoomProbe::x(*p), MailRoomProbe::y(*p));
            }
        } else if (look.cursorMode == MailRoom::parcelMode && MailRoomProbe::held() != nullptr) {
            // When no bin fits, nothing is clicked and the parcel stays in hand.
            if (const int bin = binFor(rightBin); bin >= 0) {
                click(binX(bin), binY);
                return true;
            }
        }
        return false;
    }

    // Runs the mail room; after every frame the look is recorded and then hand acts.
    void play(int runLimit, const std::function<void(const Look&)>& hand)
    {
        // The callback refers to hand, a parameter of this function, so it is valid only while
        // play runs. It is set before run, which calls it after each frame.
        stage.afterFrame = [&] {
            Look look;
            look.at = static_cast<int>(backend.elapsed);
            // There can be frames without a current scene; they are recorded with an empty name,
            // which is why hands compare the scene's name before they act.
            look.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            look.level = PlayerProfile::instance()->currentLevel("MailRoom");
            look.maxLevel = PlayerProfile::instance()->maxLevel("MailRoom");
            look.endState = MailRoomProbe::endState();
            look.hits = MailRoomProbe::belt().hits();
            look.misses = MailRoomProbe::belt().misses();
            look.cursorMode = MailRoomProbe::cursorMode();
            look.parcels = MailRoomProbe::belt().parcelCount();
            looks.push_back(look);
            // The hand waits until earlier clicks have been consumed. Otherwise it would see the
            // unchanged cursor and queue the same click again in the next frame. A null hand
            // leaves the room to itself.
            if (hand && backend.pendingEvents() == 0) {
                hand(look);
            }
        };
        // A failed ASSERT leaves only this function, and the test itself goes on with the looks
        // recorded so far.
        ASSERT_EQ(run(stage, "", runLimit), 0) << backend.debugText();
    }

    // Looks are stored in the order of the frames, so the first match is the earliest, and -1
    // means it never held. To find a later event, tests add the condition that at lies after the
    // time found before.
    int firstAt(const std::function<bool(const Look&)>& holds) const
    {
        for (const Look& look : looks) {
            if (holds(look)) {
                return look.at;
            }
        }
        return -1;
    }

    GameTest::RecordingStage stage{"MailRoom", stageW, stageH};
    std::vector<Look> looks;
};

TEST_F(MailRoomRun, SortingEveryParcelIntoItsBinWinsAndTheNextLevelBegins)
{
    writeLevels(2, 5);
    play(14000, [&](const Look& look) {
        // Outside play the hand rests, so no click falls into the closing line or the change of
        // level.
        if (look.scene == "MailRoom" && look.endState == MailRoom::playing) {
            sortParcel(look, true);
        }
    });
    const int wonAt = firstAt([](const Look& l) { return l.endState == MailRoom::won; });
    ASSERT_GT(wonAt, 0) << backend.debugText();
    EXPECT_EQ(firstAt([](const Look& l) { return l.misses > 0; }), -1) << "no parcel reached the end";
    const int nextAt = firstAt([&](const Look& l) { return l.at > wonAt && l.endState == MailRoom::playing; });
    ASSERT_GT(nextAt, wonAt) << "the next level begins after the success line";
    // The search cannot fail, because nextAt was itself taken from one of the looks and the
    // assertion above has ruled out -1.
    const Look& after = *std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.at == nextAt; });
    EXPECT_EQ(after.level, 2);
    EXPECT_EQ(after.hits, 0);
    EXPECT_EQ(after.maxLevel, 2) << "the highest level was won";
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    const std::string success = voices.back();
    // Comparing the names as text gives the order of their numbers because all of them have three
    // digits.
    EXPECT_TRUE(success >= "vo4amc_001" && success <= "vo4amc_005") << success;
}

TEST_F(MailRoomRun, ParcelsLeftOnTheBeltWarnAndLoseAndTheLevelStartsAgain)
{
    writeLevels(5, 3);
    // With a parcel every 2 s and 5.7 s on the belt, the misses come at about 5.7, 7.7 and 9.7 s.
    // The restart follows some 2 s after the last of them, so by 16 s no parcel of the second
    // round has reached the end, and only one warning and one loss are spoken.
    play(16000, nullptr);
    // The warning belongs to the miss two before the limit; with a limit of 3 that is the first
    // one.
    const int warnedAt = firstAt([](const Look& l) { return l.misses == 1; });
    const int lostAt = firstAt([](const Look& l) { return l.endState == MailRoom::lost; });
    ASSERT_GT(warnedAt, 5000) << "the first parcel needs 5.7 s to reach the end of the belt";
    ASSERT_GT(lostAt, warnedAt);
    const Look& lost = *std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.at == lostAt; });
    EXPECT_EQ(lost.misses, 3);
    const int againAt = firstAt([&](const Look& l) { return l.at > lostAt && l.endState == MailRoom::playing; });
    ASSERT_GT(againAt, lostAt + 2000) << "the level starts again 2 s after the loss";
    const Look& again = *std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.at == againAt; });
    EXPECT_EQ(again.level, 1);
    EXPECT_EQ(again.misses, 0);

    const std::vector<std::string> voices = voicesPlayed();
    // The count is asserted before the two voices are indexed.
    ASSERT_EQ(voices.size(), 2u) << backend.debugText();
    EXPECT_TRUE(voices[0] == "vo4amh_003" || voices[0] == "vo4amh_004") << voices[0];
    EXPECT_TRUE(voices[1] >= "vo4amc_008" && voices[1] <= "vo4amc_011") << voices[1];
}

} // namespace

namespace {

TEST_F(MailRoomRun, WrongBinsThrowTheParcelBackAndTheThirdInARowBringsAWarning)
{
    // The limit of 9 misses keeps parcels that ride off meanwhile from mattering: a level of five
    // hits has at most five parcels at a time, and in 12 s too few can fall to bring the miss
    // warning or a loss. The one voice expected is then the one for wrong bins.
    writeLevels(5, 9);
    for (const char* voice : {"vo4amw_001", "vo4amw_002", "vo4amh_006"}) {
        write(std::string("audio/") + voice + ".wv6", GameTest::tone(300));
    }
    int drops = 0;
    bool sawFallingBack = false, landedAgain = false;
    play(12000, [&](const Look& look) {
        for (int i = 0; i < MailRoomProbe::belt().parcelCount(); ++i) {
            const MailParcel* p = MailRoomProbe::belt().parcel(i);
            if (MailRoomProbe::state(*p) == MailParcel::fallingBack) {
                sawFallingBack = true;
            } else if (sawFallingBack && MailRoomProbe::state(*p) == MailParcel::onBelt && MailRoomProbe::x(*p) > -150) {
                landedAgain = true;
            }
        }
        // The order of the conditions matters: drops < 3 is tested before sortParcel, which
        // clicks. After the third drop nothing more is taken, so the count of errors in a row
        // stays at 3 for the check after the run.
        if (look.scene == "MailRoom" && look.endState == MailRoom::playing && drops < 3 && sortParcel(look, false)) {
            ++drops;
        }
    });
    EXPECT_EQ(drops, 3);
    EXPECT_EQ(MailRoomProbe::errorsInRow(), 3);
    EXPECT_TRUE(sawFallingBack);
    EXPECT_TRUE(landedAgain) << "a parcel thrown back lands on the belt and rides on";
    EXPECT_EQ(firstAt([](const Look& l) { return l.hits > 0; }), -1);
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_EQ(voices.size(), 1u) << "only the third wrong bin in a row has a line";
    EXPECT_TRUE(voices[0] == "vo4amw_001" || voices[0] == "vo4amw_002" || voices[0] == "vo4amh_006") << voices[0];
}

} // namespace

namespace {

TEST_F(MailRoomRun, ToxicParcelFallingOffExplodesAndTheLevelStartsAgain)
{
    // Each parcel is toxic. One miss is far from the limit of 9, so only the explosion can end the
    // level when the first parcel falls off.
    writeLevels(5, 9, "0", "1");
    play(12000, nullptr);
    const int explodedAt = firstAt([](const Look& l) { return l.endState == MailRoom::exploded; });
    ASSERT_GT(explodedAt, 5000) << backend.debugText();
    const Look& exploded = *std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.at == explodedAt; });
    EXPECT_EQ(exploded.misses, 1);
    const int againAt = firstAt([&](const Look& l) { return l.at > explodedAt && l.endState == MailRoom::playing; });
    // The wait is at least the 1500 ms of the explosion; the spoken line can add to it.
    ASSERT_GE(againAt, explodedAt + 1500) << "the explosion lasts 1.5 s and its line";
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("MailRoom"), 1);
    const std::vector<std::string> voices = voicesPlayed();
    // At least two, because the level started again can speak as well before the run ends.
    ASSERT_GE(voices.size(), 2u) << backend.debugText();
    EXPECT_EQ(voices[0], "vo4amh_005") << "the level's first toxic parcel is announced";
    EXPECT_EQ(voices[1], "vo4ame_001");
}

TEST_F(MailRoomRun, TouchingAToxicParcelIsAnAccidentThatHidesItAndRestarts)
{
    writeLevels(5, 9, "0", "1");
    const MailParcel* touched = nullptr;
    bool hiddenDuringAccident = false;
    play(10000, [&](const Look& look) {
        // The parcel is known to be alive only while the room still holds it, so held() == touched
        // is tested before the pointer is followed; after the restart the old parcel may be gone.
        if (look.endState == MailRoom::accident && touched != nullptr && MailRoomProbe::held() == touched
            && MailRoomProbe::accidentFrame() >= 13 && MailRoomProbe::pictureUnloaded(*touched)) {
            hiddenDuringAccident = true;
        }
        // Touches one parcel only: touched stays set, so the level that starts again is left
        // alone.
        if (look.scene == "MailRoom" && look.endState == MailRoom::playing && touched == nullptr) {
            if (const MailParcel* p = parcelInReach()) {
                touched = p;
                click(MailRoomProbe::x(*p), MailRoomProbe::y(*p));
            }
        }
    });
    const int accidentAt = firstAt([](const Look& l) { return l.endState == MailRoom::accident; });
    ASSERT_GT(accidentAt, 0) << backend.debugText();
    const int missAt = firstAt([](const Look& l) { return l.misses > 0; });
    // A miss after the accident is allowed, since the untouched second round may let parcels fall
    // off.
    EXPECT_TRUE(missAt == -1 || missAt > accidentAt) << "the touch, not a miss, ended the level";
    EXPECT_TRUE(hiddenDuringAccident) << "from the accident's frame 13 the parcel is gone";
    const int againAt = firstAt([&](const Look& l) { return l.at > accidentAt && l.endState == MailRoom::playing; });
    EXPECT_GE(againAt, accidentAt + 1400) << "the level starts again once the accident has played";
}

TEST_F(MailRoomRun, OutgoingParcelsGoThroughTheTrayOnlyOnceStamped)
{
    writeLevels(2, 9, "1", "0");
    int trayWhileUnstamped = 0;
    bool keptInHand = false;
    // The hand first tries the tray with an unstamped parcel, finds it still in hand in a later
    // call and puts it back on the belt. Then it fetches the stamp, stamps the parcel, takes it
    // again and drops it on the tray. Each step is chosen from the cursor mode and the kind of
    // parcel, so it does not depend on exact times.
    play(14000, [&](const Look& look) {
        if (look.scene != "MailRoom" || look.endState != MailRoom::playing) {
            return;
        }
        const MailParcel* held = MailRoomProbe::held();
        if (look.cursorMode == MailRoom::parcelMode && held != nullptr) {
            if (MailRoomProbe::kind(*held) == MailParcel::outgoingUnstamped) {
                // The tray was clicked once and that click has been consumed, as the hand is
                // called only with an empty queue. A parcel still held and unstamped was therefore
                // refused by the tray.
                if (trayWhileUnstamped == 1) {
                    keptInHand = true;
                    click(MailRoomProbe::x(*held) + 10, 190);       // back onto the belt
                } else {
                    ++trayWhileUnstamped;
                    click(280, 60);
                }
            } else {
                click(280, 60);
            }
            return;
        }
        const MailParcel* p = parcelInReach();
        if (p == nullptr) {
            return;
        }
        if (look.cursorMode == MailRoom::handMode) {
            // Until the tray has been tried once, the unstamped parcel is taken as it is; from
            // then on the stamp is always fetched first, so no unstamped parcel is picked up
            // again.
            if (MailRoomProbe::kind(*p) == MailParcel::outgoingUnstamped && trayWhileUnstamped > 0) {
                click(-280, 0);                             // the stamp holder
            } else {
                click(MailRoomProbe::x(*p), MailRoomProbe::y(*p));
            }
        } else if (look.cursorMode == MailRoom::stampMode) {
            click(MailRoomProbe::x(*p), MailRoomProbe::y(*p));
        }
    });
    EXPECT_TRUE(keptInHand) << "an unstamped parcel dropped on the tray stays in hand";
    EXPECT_GT(firstAt([](const Look& l) { return l.endState == MailRoom::won; }), 0) << backend.debugText();
}

// The level file over nested or missing ends the program in order.
ZIB_LEVEL_FILE_FAULT_TESTS(MailRoomRun, "MailRoom", "mailroomdata")

// The warning comes in the step of the miss two before the limit, and not earlier.
TEST_F(MailRoomRun, TheMissWarningComesWithTheThirdOfFiveMisses)
{
    // The limit of 5 puts the warning at miss 5 - 2 = 3, and nine hits leave enough parcels to
    // come for three to fall off untouched.
    writeLevels(9, 5);
    int missesAtWarning = -1;
    std::size_t seen = 0;
    play(12000, [&](const Look& look) {
        // The position seen lasts across frames, so each piece of output is looked at once, in the
        // frame that produced it. Its misses are therefore those at the moment of the warning, not
        // a later count.
        for (; seen < backend.debugOutput.size(); ++seen) {
            const std::string& piece = backend.debugOutput[seen];
            if (missesAtWarning < 0 && (piece == "playVO vo4amh_003" || piece == "playVO vo4amh_004")) {
                missesAtWarning = look.misses;
            }
        }
    });
    ASSERT_GE(firstAt([](const Look& l) { return l.misses == 3; }), 0) << "three parcels reached the end";
    EXPECT_EQ(missesAtWarning, 3) << "warned in the frame of the third miss";
}

// The last hit counted in the step in which the clock runs out: the level is
// won. (A miss cannot share that step: the spawner keeps the hits and the
// parcels on the belt at hitsNum or below, so a parcel that falls off leaves
// the last hit for a later parcel.)
TEST_F(MailRoomRun, TheLastHitWinsOverTheClockRunningOutInTheSameStep)
{
    std::string text = levelData(1, 5);
    // The 11 is the length of "duration=60", so the whole entry is replaced. The 4 s must agree
    // with the constant duration, which the forecast of the next step divides by.
    text.replace(text.find("duration=60"), 11, "duration=4");
    write("mailroomdata.dat", Assets::Bytes(text.begin(), text.end()));
    constexpr float duration = 4.0f;
    bool dropped = false;
    float clockAtEnd = -1.0f;
    play(5000, [&](const Look& look) {
        if (look.scene != "MailRoom") {
            return;
        }
        // Keeps the clock of the first frame after play has ended; later frames must not overwrite
        // it.
        if (look.endState != MailRoom::playing) {
            if (clockAtEnd < 0.0f) {
                clockAtEnd = MailRoomProbe::clock();
            }
            return;
        }
        // The single parcel is taken early and then held, so that only the drop needs exact
        // timing.
        if (look.cursorMode == MailRoom::handMode && !dropped && MailRoomProbe::belt().parcelCount() == 1) {
            const MailParcel* parcel = MailRoomProbe::belt().parcel(0);
            if (MailRoomProbe::state(*parcel) == MailParcel::onBelt && MailRoomProbe::x(*parcel) > -240) {
                click(MailRoomProbe::x(*parcel), MailRoomProbe::y(*parcel));
            }
            return;
        }
        if (look.cursorMode != MailRoom::parcelMode || MailRoomProbe::held() == nullptr || dropped) {
            return;
        }
        // The scene's next step comes in the first frame after its wake time.
        const float now = MailRoomProbe::clock();
        // Forecasts the clock at the next step. The clock is a fraction of the duration, so the
        // milliseconds until the step are divided by 1000 and by 4. With the clock at 0.995 and
        // the wake time 39 ms ahead, (39 + 1) / 1000 / 4 = 0.01 gives 1.005.
        const float atNextStep =
            now + static_cast<float>(static_cast<int>(mailRoom.wakeTime()) + 1 - Ombrel::frameTime()) / 1000.0f / duration;
        // Drops only when the next step is the one that takes the clock to 1 or beyond. A drop in
        // an earlier frame would win with time left and prove nothing about the order of the two
        // checks.
        if (now < 1.0f && atNextStep >= 1.0f) {
            if (const int bin = binFor(true); bin >= 0) {
                click(binX(bin), binY);
                dropped = true;
                return;
            }
        }
    });
    ASSERT_TRUE(dropped);
    // Finds the first look in which the level has ended, whatever the outcome, so that a loss
    // shows up in the checks below.
    const auto ended = std::find_if(looks.begin(), looks.end(), [](const Look& l) { return l.endState > 0; });
    ASSERT_NE(ended, looks.end());
    EXPECT_EQ(ended->hits, 1);
    // Without this check the test would also pass on an ordinary win before the time was up.
    EXPECT_GE(clockAtEnd, 1.0f) << "the hit came in the step the clock ran out";
    EXPECT_EQ(ended->endState, MailRoom::won);
}

} // namespace
