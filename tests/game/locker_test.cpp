// The locker run through the real main loop headless: the closed door and the
// lock, the key cards shown for the cards held, a card leading to its intro
// scene and kept pressed on the return, the clipboard of levels taking all input
// until a press closes it, the award check leading to the award scene, the badge
// and the mirror of each character, and the sign-out by a double click on quit.
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "game/activity_tables.h"
#include "game/game_state.h"
#include "game/locker.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Where the generated pictures lie (stage coordinates of their centres).
constexpr int lockX = 200;
// Positions are measured from the middle of the 640 by 480 stage. The line method turns them into
// window positions by adding 320 and 240.
constexpr int lockY = -20;
constexpr int clipboardX = -260;
constexpr int clipboardY = 150;
constexpr int organiserX = 260;
constexpr int organiserY = 150;
constexpr int mirrorX = -150;
constexpr int mirrorY = -100;
constexpr int badgeX = 100;
constexpr int badgeY = -100;
constexpr int slideButtonX = -260;
constexpr int quitX = 260;
constexpr int topButtonY = -190;
constexpr int cardY = 60;
// Cards stand 60 apart and their pictures are 40 wide, which leaves a gap of 20 between
// neighbours. Card 0 is at -270 and card 9 at 270, so a move to one card never touches the next.
int cardX(int i) { return -270 + i * 60; }
constexpr int receiveX = 100;           // the organiser's receive button
constexpr int receiveY = 120;
constexpr int doorFrames = 4;
constexpr int faceFrames = 3;

// Stand-ins for the scenes the locker leads to; each may go back to the locker
// after a number of frames.
class StandIn : public Base_Scene {
public:
    // The name is the one the locker asks for when it changes scene, so it must match exactly.
    explicit StandIn(const char* name) : Base_Scene(name) {}
    void begin() override
    {
        ++visits;
        framesIn = 0;
        // The award kind is copied on entry because it is back at "none" by the time the run is
        // over and the test can look.
        kindOnEntry = awardKind.chars();
        enteredAt = Ombrel::frameTime();
    }
    void frame() override
    {
        if (backAfterFrames > 0 && ++framesIn == backAfterFrames) {
            Ombrel::goToScene("Locker");
        }
    }
    int visits = 0;
    int framesIn = 0;
    int backAfterFrames = 0;
    std::string kindOnEntry;
    int enteredAt = 0;
};

StandIn signInStandIn("SignIn");
StandIn awardStandIn("AwardScene");
// The order is that of the activity numbers, so introStandIns[2] is the intro of the lunch room,
// and a test can use one index for a card and its intro.
StandIn introStandIns[activityCount] = {
    StandIn{"MailRoomIntro"},       StandIn{"DayCareIntro"},  StandIn{"LunchRoomIntro"},
    StandIn{"ParkingLotIntro"},     StandIn{"DoorVaultIntro"}, StandIn{"SimulationRoomIntro"},
    StandIn{"DispatchIntro"},       StandIn{"ScreamCollectionIntro"}, StandIn{"DoorTransportIntro"},
    StandIn{"CanisterStorageIntro"}};

// What one frame showed.
struct Shot {
    // Time on the backend's clock, the one the script lines and run limits use.
    int at = 0;
    // Time on the engine's clock, kept because StandIn::enteredAt is on that clock too and the two
    // can be subtracted.
    int engineTime = 0;
    std::string scene;
    bool door = false;
    int doorFrame = -1;
    bool inputEnabled = false;
    // Bits and not a list, so that one comparison covers both the cards that must be shown and
    // those that must not.
    unsigned cardsShown = 0;        // bit i: card i's normal picture shown
    unsigned cardsDown = 0;         // bit i: card i's down picture shown
    bool goldCard = false;
    bool lock = false;
    bool clipboardOpen = false;
    bool clipboardDimmer = false;
    bool sheet = false;
    unsigned lines = 0;             // bit k: line k shown
    std::vector<std::string> numbers;   // the shown numbers' names, "" when hidden
    // Kept for hidden numbers as well, so an index here means the same activity as in numbers.
    std::vector<int> numberX;
    std::string idCard;             // "" when hidden
    bool clipboardHoldsInput = false;
    bool organiserOpen = false;
    bool organiserHoldsInput = false;
    bool face = false;
    std::string player;
};

struct Line {
    std::string name;
    int at = 0;
};

using GameTest::wadOf;

// prefix followed by n in at least digits digits.
std::string numbered(const std::string& prefix, int n, std::size_t digits)
{
    // Pads with zeros on the left and never cuts. The prefix "ly20n_0" with 7 and two digits gives
    // "ly20n_007", and a number with more digits than asked for stays whole.
    std::string number = std::to_string(n);
    if (number.size() < digits) {
        number.insert(0, digits - number.size(), '0');
    }
    return prefix + number;
}

// Runs the one global locker against generated archives. A test sets the player and the globals
// the locker reads on entry, builds a script from line, move and click, and calls runLocker. It
// then looks at shots for what was on the screen and at lines for what was spoken.
class LockerTest : public GameTest::SceneRun {
protected:
    // Writes the pictures and sounds the locker loads, then puts back the global state that
    // outlives a test. The pictures are plain blocks at known places, so the scripts can aim at
    // them.
    void SetUp() override
    {
        GameTest::SceneRun::SetUp();
        using GameTest::picture;
        std::vector<Assets::Bytes> records;
        records.push_back(picture("bg20_000", 640, 480, 0xFF303040u, 0, 0, 1000));
        records.push_back(picture("bu20lk_000", 40, 40, 0xFFC0C000u, lockX, lockY, 10));
        records.push_back(picture("bg20cb_000", 80, 100, 0xFFE0E0C0u, clipboardX, clipboardY, 20));
        records.push_back(picture("bu202a_000", 60, 40, 0xFF4080C0u, organiserX, organiserY, 20));
        for (int f = 1; f <= 3; ++f) {
            records.push_back(picture(numbered("bg20cr_", f, 3), 200, 120, 0xFF101010u * f, 0, -150, 5));
        }
        // The door's pictures are numbered from 1, and number 0 of the same series is the
        // background written above. The door's own frame count starts at 0, so picture 1 is frame
        // 0.
        for (int f = 1; f <= doorFrames; ++f) {
            records.push_back(picture(numbered("bg20_", f, 3), 200, 300, 0xFF604020u, 180, 0, 5));
        }
        records.push_back(picture("bu20mr_001", 60, 80, 0xFF8080FFu, mirrorX, mirrorY, 30));
        records.push_back(picture("bu20kc_4l1", 50, 30, 0xFFFFD700u, 0, 200, 5));
        records.push_back(picture("bu20cr_000", 60, 40, 0xFF20A020u, slideButtonX, topButtonY, 20));
        records.push_back(picture("bu20ky_000", 60, 40, 0xFFA02020u, quitX, topButtonY, 20));
        // Both pictures of a card lie at the same place, so pressing it does not move the area
        // that takes the mouse.
        for (int i = 0; i < activityCount; ++i) {
            const std::string card = std::string("bu20kc_4") + activityLetter(i);
            records.push_back(picture(card + "1", 40, 50, 0xFF808080u, cardX(i), cardY, 50));
            records.push_back(picture(card + "0", 40, 50, 0xFFFFFFFFu, cardX(i), cardY, 50));
        }
        for (int k = 1; k <= grumkinCount; ++k) {
            records.push_back(picture(numbered("bu20id_a", k, 2), 50, 30, 0xFF00A0A0u, badgeX, badgeY, 20));
            records.push_back(picture(numbered("bu20id_b", k, 2), 50, 30, 0xFF00FFFFu, badgeX, badgeY, 20));
        }
        write("data/Locker.wad", wadOf(records));

        // One prefix for each character, in the order of grumkinNames. With the frame number added
        // the first becomes "ca20E_001".
        const char* faces[grumkinCount] = {"ca20E_0", "ca20M_0", "ca20S_0", "ca20B_0", "ca20N_0", "ca20F_0"};
        for (int k = 0; k < grumkinCount; ++k) {
            std::vector<Assets::Bytes> face;
            for (int f = 1; f <= faceFrames; ++f) {
                face.push_back(picture(numbered(faces[k], f, 2), 40, 50, 0xFFFF8080u, mirrorX, mirrorY, 0));
            }
            write(std::string("data/") + grumkinNames[k] + "Mirror.wad", wadOf(face));
        }

        std::vector<Assets::Bytes> sheet;
        sheet.push_back(picture("bg20CL_000", 400, 420, 0xFFF0F0E0u, 0, 0, 0));
        // The pictures are numbered from 1 and the activities from 0, so the line of activity 2 is
        // picture 3.
        for (int k = 1; k <= activityCount; ++k) {
            sheet.push_back(picture(numbered("ly20Ca_0", k, 2), 200, 20, 0xFF000080u, -60, -180 + 30 * k, 0));
            // The x of 100 + k differs from tag to tag, so a test can tell which tag gave a number
            // its place: activity 2 has k = 3 and so x = 103.
            sheet.push_back(picture(numbered("ly20tg_0", k, 2), 20, 20, 0xFFFF0000u, 100 + k, -180 + 30 * k, 0));
        }
        for (int n = 1; n <= 30; ++n) {
            // The numbers themselves lie at 0, 0. A number found at 103 must therefore have been
            // moved there by the clipboard.
            sheet.push_back(picture(numbered("ly20n_0", n, 2), 20, 20, 0xFF000000u + n, 0, 0, 0));
        }
        for (int k = 1; k <= grumkinCount; ++k) {
            sheet.push_back(picture(numbered("ga20id_0", k, 2), 60, 40, 0xFF00C000u, 150, -150, -15));
        }
        write("data/clipboard.wad", wadOf(sheet));

        std::vector<Assets::Bytes> organiser;
        organiser.push_back(picture("ly2a_001", 300, 300, 0xFF202020u, 0, 0, 0));
        // Every activity has a pair of pictures at one place, 20 apart from the next pair, which
        // is also their width, so the row has neither gaps nor overlaps.
        for (int i = 0; i < activityCount; ++i) {
            const char letter = activityLetter(i);
            organiser.push_back(picture(std::string("bu2an_4") + letter + "0", 20, 20, 0xFF404040u, -100 + 20 * i, 0));
            organiser.push_back(picture(std::string("bu2an_4") + letter + "1", 20, 20, 0xFF808080u, -100 + 20 * i, 0));
        }
        organiser.push_back(picture("bu2ac_001", 30, 20, 0xFF00FF00u, -100, receiveY));
        organiser.push_back(picture("bu2ac_002", 30, 20, 0xFF00FF00u, -100, receiveY));
        organiser.push_back(picture("bu2as_001", 30, 20, 0xFF00FF00u, 0, receiveY));
        organiser.push_back(picture("bu2as_002", 30, 20, 0xFF00FF00u, 0, receiveY));
        organiser.push_back(picture("bu2ar_001", 30, 20, 0xFF00FF00u, receiveX, receiveY));
        organiser.push_back(picture("bu2ar_002", 30, 20, 0xFF00FF00u, receiveX, receiveY));
        write("data/dadidiri.wad", wadOf(organiser));

        // The lines of the cards count from 1 too: card 3 speaks "vo20RC_004".
        for (int i = 1; i <= activityCount; ++i) {
            write(numbered("audio/vo20RC_0", i, 2) + ".wv6", GameTest::tone(200));
        }
        for (const char* line : {"vo20RR_001", "vo20RE_001", "vo20RI_001", "vo20ME_001", "vo1aSC_002"}) {
            write(std::string("audio/") + line + ".wv6", GameTest::tone(200));
        }
        // Longer than the other lines, so that the test of signing out can tell a program that
        // waits for its end from one that stops at once.
        write("audio/vo20ME_002.wv6", GameTest::tone(600));
        write("audio/fx20co_000.wv6", GameTest::tone(100));
        write("audio/fx20lk_000.wv6", GameTest::tone(150));
        write("audio/mu20_001.wv6", GameTest::tone(500));

        for (StandIn* scene : allStandIns()) {
            scene->visits = 0;
            scene->backAfterFrames = 0;
        }
        // The locker stays between tests: as if its door had been opened earlier in the run.
        locker.door.visible = false;
        locker.lockPicture.setHitMode(0, false);
        // These globals are read or changed by the locker. With no previous scene and input off it
        // starts with the door closed, and a test that wants it open sets both after this.
        lastChosenActivity = -1;
        lockerInputEnabled = 0;
        previousSceneName = "";
        awardKind = "none";
    }

    static std::vector<StandIn*> allStandIns()
    {
        // Pointers, so that a change made through the list reaches the scenes themselves.
        std::vector<StandIn*> scenes{&signInStandIn, &awardStandIn};
        for (StandIn& intro : introStandIns) {
            scenes.push_back(&intro);
        }
        return scenes;
    }

    // A fresh record for the character holding the cards given (after the mail
    // room) with their highest levels.
    static void playAs(const char* name, const std::vector<std::pair<int, int>>& cards = {})
    {
        PlayerProfile* profile = PlayerProfile::instance();
        // Signing out comes first, so a null name simply leaves nobody signed in.
        profile->signOut();
        if (name == nullptr) {
            return;
        }
        profile->createPlayer(name);
        profile->selectPlayer(name);
        for (const auto& [activity, level] : cards) {
            // The mail room's card is not added here, only its level is set. The other cards have
            // to be added by name before their level is set.
            if (activity != 0) {
                profile->addKeyCard(activityNames[activity]);
            }
            profile->setMaxLevel(activityNames[activity], level);
        }
    }

    // Runs the locker and records a Shot after each frame, plus a Line whenever the voice changes.
    // runLimit is a time on the backend's clock and not a length, so a later run in the same test
    // has to pass base plus its length.
    int runLocker(const std::string& script, int runLimit)
    {
        GameTest::RecordingStage stage("Locker", 640, 480);
        // The line left from an earlier run is none of this one's.
        std::string lastVoice = locker.voice.name();
        unsigned lastStart = locker.voice.startTime;
        stage.afterFrame = [&] {
            Shot shot;
            shot.at = static_cast<int>(backend.elapsed);
            shot.engineTime = Ombrel::frameTime();
            shot.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            shot.door = locker.door.visible;
            shot.doorFrame = locker.door.currentFrame();
            shot.inputEnabled = lockerInputEnabled != 0;
            // Goes by the size of the list and not by activityCount, so a frame in which the
            // locker has no card buttons just records no bits.
            for (std::size_t i = 0; i < locker.cardButtons.size(); ++i) {
                shot.cardsShown |= locker.cardButtons[i]->normalImage.visible ? 1u << i : 0u;
                shot.cardsDown |= locker.cardButtons[i]->downImage.visible ? 1u << i : 0u;
            }
            shot.goldCard = locker.goldCard.visible;
            shot.lock = locker.lockPicture.visible;
            const Clipboard& clip = locker.clipboard;
            shot.clipboardOpen = clip.isOpen != 0;
            shot.clipboardDimmer = clip.dimmer.visible;
            shot.sheet = clip.sheet.visible;
            for (int k = 0; k < activityCount; ++k) {
                shot.lines |= clip.activityLines[k].visible ? 1u << k : 0u;
                // A hidden number is recorded as an empty name, which keeps the place of each
                // activity in the list.
                shot.numbers.push_back(clip.levelNumbers[k].visible ? clip.levelNumbers[k].name() : "");
                shot.numberX.push_back(clip.levelNumbers[k].x);
            }
            // The name counts only when the picture is both visible and on a layer. Otherwise the
            // field stays empty, which the tests read as hidden.
            shot.idCard = clip.idCard.visible && clip.idCard.layer != nullptr ? clip.idCard.name() : "";
            shot.clipboardHoldsInput = Ombrel::exclusiveClient == &locker.clipboard;
            shot.organiserOpen = locker.organiser.isOpen != 0;
            shot.organiserHoldsInput = Ombrel::exclusiveClient == &locker.organiser;
            shot.face = locker.mirrorFace.visible;
            shot.player = PlayerProfile::instance()->currentName().chars();
            shots.push_back(shot);

            // The start time is compared as well as the name, because the same line spoken twice
            // in a row changes only the time. Without it a repeated hover line would be counted
            // once.
            if (locker.voice.name() != lastVoice || locker.voice.startTime != lastStart) {
                lastVoice = locker.voice.name();
                lastStart = locker.voice.startTime;
                lines.push_back({lastVoice, shot.at});
            }
        };
        return run(stage, script, runLimit);
    }

    // A script line at a stage position, ms after base.
    std::string line(int ms, const char* command, int x, int y) const
    {
        // The time is counted from base, and the position is moved from the middle of the stage to
        // its corner: the lock at 200, -20 becomes 520, 220.
        return std::to_string(base + ms) + " " + command + " " + std::to_string(x + 320) + " " +
               std::to_string(y + 240) + "\n";
    }
    // A press and, a frame later, the release.
    std::string click(int ms, int x, int y) const
    {
        return line(ms, "press left", x, y) + line(ms + 40, "release left", x, y);
    }
    std::string move(int ms, int x, int y) const { return line(ms, "move", x, y); }
    // The next run of a test that runs the locker more than once starts from now
    // (the backend's clock and its run limit go on from run to run).
    void nextRun()
    {
        // The 20 ms put the first script times safely after the end of the last run. Records of
        // that run are dropped, so shots and lines speak of the new one only.
        base = static_cast<int>(backend.elapsed) + 20;
        shots.clear();
        lines.clear();
    }

    const Shot& shotAt(int ms) const
    {
        // Finds the first frame at or after ms, because frames do not fall on round times. It
        // takes a time on the backend's clock and does not add base, so it fits tests with a
        // single run. A time after the last frame fails the test but still returns the last shot.
        const auto it = std::find_if(shots.begin(), shots.end(), [ms](const Shot& s) { return s.at >= ms; });
        EXPECT_NE(it, shots.end()) << "no frame at " << ms;
        return it != shots.end() ? *it : shots.back();
    }

    std::vector<std::string> linesSpoken() const
    {
        std::vector<std::string> names;
        for (const Line& l : lines) {
            // A change to no voice is recorded as a line with an empty name, which is not speech
            // and is left out.
            if (!l.name.empty()) {
                names.push_back(l.name);
            }
        }
        return names;
    }

    static unsigned cardBits(std::initializer_list<int> cards)
    {
        // Bit i stands for card i, as in Shot: the cards 0, 2 and 6 give 1 + 4 + 64 = 69.
        unsigned bits = 0;
        for (int i : cards) {
            bits |= 1u << i;
        }
        return bits;
    }

    std::vector<Shot> shots;
    std::vector<Line> lines;
    // Added to every script time. It is 0 in a test that runs the locker once, so there the script
    // times and the shot times are the same.
    int base = 0;
};

TEST_F(LockerTest, TheClosedDoorTakesOnlyTheLockThenACardLeadsToItsIntroAndStaysPressedOnTheReturn)
{
    playAs(grumkinNames[0], {{0, 4}, {2, 7}, {6, 3}});
    // The intro goes back by itself, so the same run also shows the locker after the return.
    introStandIns[2].backAfterFrames = 10;
    std::string script;
    script += click(300, cardX(2), cardY);          // door closed: ignored
    script += move(400, lockX, lockY);              // the lock lights up with its sound
    // A small move that stays on the lock, between the one that lights it and the one that leaves
    // it.
    script += move(450, lockX + 2, lockY);
    script += move(500, 0, -60);
    script += move(550, lockX, lockY);
    script += click(700, lockX, lockY);             // the door opens
    script += move(1550, cardX(2), cardY);
    script += click(1600, cardX(2), cardY);
    // At y = -40 the pointer is off the cards, which reach from 35 to 85. The chosen card can thus
    // be seen still pressed before the pointer reaches another one.
    script += move(2300, cardX(6), cardY - 100);
    script += move(2500, cardX(0), cardY);          // another card: the pressed one is let go
    runLocker(script, 3000);

    const Shot& closed = shotAt(350);
    EXPECT_EQ(closed.scene, "Locker");
    EXPECT_TRUE(closed.door);
    EXPECT_EQ(closed.doorFrame, 0);
    EXPECT_FALSE(closed.inputEnabled);
    // Equality with the whole set of bits also shows that the other seven cards are hidden.
    EXPECT_EQ(closed.cardsShown, cardBits({0, 2, 6})) << "mail room, lunch room and dispatch only";
    EXPECT_FALSE(closed.goldCard);
    // The three times lie 20 ms after the moves onto the lock, off it and onto it again.
    EXPECT_TRUE(shotAt(420).lock);
    EXPECT_FALSE(shotAt(520).lock);
    EXPECT_TRUE(shotAt(570).lock);
    // Two clicks were made on this card, at 300 and at 1600 ms, so a count of 1 shows that the
    // closed door swallowed the first.
    EXPECT_EQ(introStandIns[2].visits, 1) << "only the click after the door opened counted";

    // The door steps through its frames every 100 ms, then input is on.
    EXPECT_TRUE(shotAt(800).door);
    EXPECT_GT(shotAt(900).doorFrame, 0);
    // Four frames of 100 ms from the click at 700 ms end at about 1100 ms, so 1500 ms is well
    // clear of the last step.
    const Shot& open = shotAt(1500);
    EXPECT_FALSE(open.door);
    EXPECT_TRUE(open.inputEnabled);

    EXPECT_EQ(shotAt(1650).scene, "LunchRoomIntro");
    const Shot& back = shotAt(2350);
    EXPECT_EQ(back.scene, "Locker");
    EXPECT_FALSE(back.door) << "the door stays open after an intro";
    // Only the bit of card 2 is compared, so the state of other cards cannot disturb the check.
    EXPECT_EQ(back.cardsDown & cardBits({2}), cardBits({2})) << "the chosen card is kept pressed";
    EXPECT_EQ(shotAt(2600).cardsDown & cardBits({2}), 0u);
    // The choice is forgotten once the card has been let go, so a later visit does not press it
    // again.
    EXPECT_EQ(lastChosenActivity, -1);
    const std::vector<std::string> spoken = linesSpoken();
    // The hover line of card 0, which the pointer reached at 2500 ms.
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "vo20RC_001"), spoken.end());
}

TEST_F(LockerTest, TheClipboardShowsTheLevelsHoldsAllInputAndAnyPressClosesIt)
{
    // The character at index 3 should show identity picture 4, and the levels 2, 7 and 30 should
    // pick the number pictures of the same value.
    playAs(grumkinNames[3], {{0, 2}, {2, 7}, {9, 30}});
    previousSceneName = "LunchRoom";
    lockerInputEnabled = 1;
    std::string script;
    script += click(300, clipboardX, clipboardY);
    script += move(500, cardX(0), cardY);           // no hover line while it is open
    // The press is aimed at a card the player holds, so if it got through to the locker the lunch
    // room intro would open and be counted.
    script += click(700, cardX(2), cardY);          // closes it; the locker sees nothing
    script += move(950, cardX(9), cardY);
    script += click(1000, cardX(9), cardY);
    runLocker(script, 1400);

    EXPECT_FALSE(shotAt(200).door) << "back from an activity the door is open";
    const Shot& open = shotAt(400);
    EXPECT_TRUE(open.clipboardOpen);
    EXPECT_TRUE(open.clipboardDimmer);
    EXPECT_TRUE(open.sheet);
    EXPECT_TRUE(open.clipboardHoldsInput);
    EXPECT_EQ(open.lines, cardBits({0, 2, 9}));
    EXPECT_EQ(open.numbers[0], "ly20n_002");
    EXPECT_EQ(open.numbers[2], "ly20n_007");
    EXPECT_EQ(open.numbers[9], "ly20n_030");
    // Activity 1 has no card, so it has no number either.
    EXPECT_EQ(open.numbers[1], "");
    EXPECT_EQ(open.numberX[2], 103) << "at its spot";
    EXPECT_EQ(open.numberX[9], 110);
    EXPECT_EQ(open.idCard, "ga20id_004");

    const Shot& closed = shotAt(800);
    EXPECT_EQ(closed.scene, "Locker");
    EXPECT_FALSE(closed.clipboardOpen);
    EXPECT_FALSE(closed.sheet);
    EXPECT_FALSE(closed.clipboardDimmer);
    EXPECT_EQ(closed.lines, 0u);
    EXPECT_EQ(closed.idCard, "");
    EXPECT_FALSE(closed.clipboardHoldsInput);
    EXPECT_EQ(introStandIns[2].visits, 0) << "the closing press opened nothing";
    // The clipboard closes at 700 ms, so the hover over card 0 at 500 ms must leave no line.
    // Changes to no voice are allowed at any time.
    for (const Line& l : lines) {
        EXPECT_TRUE(l.name.empty() || l.at > 700) << l.name << " at " << l.at << " while the clipboard was open";
    }

    EXPECT_EQ(shotAt(1100).scene, "CanisterStorageIntro");
    EXPECT_EQ(lastChosenActivity, 9);
}

TEST_F(LockerTest, TheOrganiserOpensOverTheLockerAndTakesTheInput)
{
    playAs(grumkinNames[1], {{0, 1}});
    previousSceneName = "AwardScene";
    lockerInputEnabled = 1;
    std::string script;
    script += move(250, organiserX, organiserY);
    script += click(300, organiserX, organiserY);
    // Card 0 is held and would open its intro if the organiser let the click through.
    script += click(600, cardX(0), cardY);
    // A key-card file on the Desktop, received: the locker shows the card at once.
    std::filesystem::create_directories(root / "Desktop");
    backend.desktopFolder = (root / "Desktop").string();
    // The file has nothing but the section header. Receiving it still gives the card of activity
    // 2, as the check at 1100 ms shows.
    write("Desktop/LunchRoom.zib", Assets::Bytes{'[', 'C', 'a', 'r', 'd', 's', ']', '\r', '\n'});
    script += move(900, receiveX, receiveY);
    script += click(1000, receiveX, receiveY);
    runLocker(script, 1400);
    EXPECT_TRUE(shotAt(400).organiserOpen);
    EXPECT_TRUE(shotAt(400).organiserHoldsInput);
    EXPECT_EQ(introStandIns[0].visits, 0) << "the locker gets no click while the organiser is open";
    // Taken 50 ms before the click on receive, so the new card can only have come from that click.
    EXPECT_EQ(shotAt(950).cardsShown, cardBits({0}));
    EXPECT_EQ(shotAt(1100).cardsShown, cardBits({0, 2}));
    EXPECT_TRUE(shotAt(1100).organiserOpen);
}

// With all ten cards at levels 3, 15 and 30 the day, month and year awards fall
// due: the award scene comes with awardKind set, before any click, and once only.
TEST_F(LockerTest, AnAwardDueLeadsToTheAwardSceneOnceWithAllTenCardsShown)
{
    struct Case {
        int level;
        const char* kind;
    };
    // All ten cards get the same level, so each case reaches one award more than the case before
    // it.
    for (const Case c : {Case{3, "day"}, Case{15, "month"}, Case{30, "year"}}) {
        SCOPED_TRACE(c.kind);
        std::vector<std::pair<int, int>> all;
        for (int i = 0; i < activityCount; ++i) {
            all.push_back({i, c.level});
        }
        // Starts each case from a fresh record, so that awards recorded in the case before do not
        // hold this one back.
        playAs(grumkinNames[2], all);
        previousSceneName = "DayCare";
        lockerInputEnabled = 1;
        awardStandIn.visits = 0;
        // The award scene goes back to the locker after five frames. That second visit is what
        // shows whether the award is given again.
        awardStandIn.backAfterFrames = 5;
        nextRun();
        runLocker("", base + 900);

        ASSERT_FALSE(shots.empty());
        EXPECT_EQ(awardStandIn.visits, 1) << "the flags recorded, the second visit gives no award";
        EXPECT_EQ(awardStandIn.kindOnEntry, c.kind);
        // Both times are on the engine's clock. The first shot stands for the start of the locker,
        // and nothing in the script could have led to the award scene.
        EXPECT_LT(awardStandIn.enteredAt - shots.front().engineTime, 100) << "on the locker's first run step";
        EXPECT_STREQ(awardKind.chars(), "none");
        const Shot& back = shots.back();
        EXPECT_EQ(back.scene, "Locker");
        // Ten cards give 1024 - 1 = 1023, the ten lowest bits all set.
        EXPECT_EQ(back.cardsShown, (1u << activityCount) - 1);
        EXPECT_TRUE(back.goldCard);
    }
}

TEST_F(LockerTest, TheBadgeLeadsToTheSignIn)
{
    playAs(grumkinNames[4], {{0, 1}, {5, 2}});
    previousSceneName = "MailRoom";
    lockerInputEnabled = 1;
    // A card is marked as chosen beforehand, so the -1 checked at the end shows that leaving for
    // the sign-in clears it.
    lastChosenActivity = 5;
    runLocker(move(250, badgeX, badgeY) + click(300, badgeX, badgeY), 600);
    EXPECT_EQ(shots.back().scene, "SignIn");
    EXPECT_EQ(signInStandIn.visits, 1);
    EXPECT_EQ(lastChosenActivity, -1);
}

// The badge, mirror archive and face of each character, and of nobody.
TEST_F(LockerTest, EachCharacterHasItsBadgeAndMirror)
{
    struct Case {
        const char* player;
        const char* badge;
        const char* mirror;
        const char* face;
    };
    const Case cases[] = {
        {"Wobbleton", "bu20id_a01", "WobbletonMirror", "ca20E_0"},
        {"Quiba", "bu20id_a02", "QuibaMirror", "ca20M_0"},
        {"Gaddle", "bu20id_a03", "GaddleMirror", "ca20S_0"},
        {"Tupp", "bu20id_a04", "TuppMirror", "ca20B_0"},
        {"Ossira", "bu20id_a05", "OssiraMirror", "ca20N_0"},
        {"Drubb", "bu20id_a06", "DrubbMirror", "ca20F_0"},
        {nullptr, "bu20id_a01", "wobbletonMirror", "ca20E_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player != nullptr ? c.player : "nobody");
        playAs(c.player);
        previousSceneName = "MailRoom";
        lockerInputEnabled = 1;
        nextRun();
        std::string badge;
        std::string mirror;
        std::string face;
        bool faceShown = false;
        // Starts as true, so a run without any frame fails the last check of the loop instead of
        // passing it.
        bool faceAtEnd = true;
        GameTest::RecordingStage stage("Locker", 640, 480);
        stage.afterFrame = [&] {
            // The button and the archive are pointers that may be null in a frame. In that case
            // the last name seen is kept, so the checks after the run still have one.
            if (locker.badgeButton != nullptr) {
                badge = locker.badgeButton->normalImage.name();
            }
            if (locker.mirrorArchive != nullptr) {
                mirror = locker.mirrorArchive->name();
            }
            face = locker.mirrorFace.name();
            // One flag remembers that the face was seen in some frame, the other is overwritten
            // and ends up with the last frame. Together they show that it came and went again.
            faceShown = faceShown || locker.mirrorFace.visible;
            faceAtEnd = locker.mirrorFace.visible;
        };
        // The click is 300 ms after base and the limit 900 ms after it, which leaves about 600 ms
        // for the frames of the face.
        run(stage, click(300, mirrorX, mirrorY), base + 900);
        EXPECT_EQ(badge, c.badge);
        EXPECT_EQ(mirror, c.mirror);
        EXPECT_EQ(face, c.face);
        EXPECT_TRUE(faceShown) << "a click on the mirror shows the face";
        EXPECT_FALSE(faceAtEnd) << "hidden once its frames have played";
    }
}

// Each hover line is spoken once while the pointer stays on its button, and again
// after it has been somewhere else.
TEST_F(LockerTest, HoverLinesAreSpokenOncePerVisitOfAButton)
{
    playAs(grumkinNames[0], {{0, 1}, {3, 1}});
    previousSceneName = "MailRoom";
    lockerInputEnabled = 1;
    std::string script;
    // Each move comes 60 ms after the one before. The 18 moves end at 1220 ms and at finishes at
    // 1280, so the run goes on to 1480 ms.
    int at = 200;
    for (int step = 0; step < 4; ++step, at += 60) {
        // Every step shifts the pointer a little but keeps it on the button, so the locker gets a
        // new move each time and still must not repeat the line.
        script += move(at, slideButtonX + step, topButtonY);
    }
    for (int step = 0; step < 4; ++step, at += 60) {
        script += move(at, quitX - step, topButtonY);
    }
    for (int step = 0; step < 3; ++step, at += 60) {
        script += move(at, badgeX + step, badgeY);
    }
    // Leaves the badge for an empty spot. This is what lets its line be spoken a second time.
    script += move(at, 0, -60);
    at += 60;
    for (int step = 0; step < 3; ++step, at += 60) {
        script += move(at, badgeX - step, badgeY);
    }
    for (int step = 0; step < 3; ++step, at += 60) {
        script += move(at, cardX(3), cardY + step);
    }
    runLocker(script, at + 200);
    // The badge line stands here twice, for its two visits, and the others once. A line repeated
    // within a visit would make the list longer.
    const std::vector<std::string> expected{"vo20RR_001", "vo20RE_001", "vo20RI_001", "vo20RI_001", "vo20RC_004"};
    EXPECT_EQ(linesSpoken(), expected);
}

// The slide show: a frame every 5000 ms, the closing line at the last one, and
// hidden once the line has been spoken; a press while it shows hides it at once.
TEST_F(LockerTest, TheSlideShowStepsThroughItsPicturesAndAPressHidesIt)
{
    playAs(grumkinNames[0], {{0, 1}});
    previousSceneName = "MailRoom";
    lockerInputEnabled = 1;
    // Opens the show. Its pictures change at about 5200 and 10200 ms, and it closes after the last
    // line, shortly before 10500 ms.
    std::string script = click(200, slideButtonX, topButtonY);
    // Falls after the show has ended by itself, and must neither show nor hide anything.
    script += click(14000, 0, -60);
    script += click(14500, slideButtonX, topButtonY);
    script += click(15000, 0, -60);
    GameTest::RecordingStage stage("Locker", 640, 480);
    std::vector<std::pair<int, int>> frames;    // (time, frame) while shown, -1 hidden
    stage.afterFrame = [&] {
        const int frame = locker.slideShow.visible ? locker.slideShow.currentFrame() : -1;
        // Only changes are kept, so the list is expected to read -1, 0, 1, 2, -1, 0, -1: hidden,
        // three pictures, hidden, then shown again and closed by the press.
        if (frames.empty() || frames.back().second != frame) {
            frames.push_back({static_cast<int>(backend.elapsed), frame});
        }
    };
    run(stage, script, 15400);
    // Checked before the entries are indexed. The two later entries are covered by the exact count
    // further down.
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(frames[1].second, 0);
    EXPECT_EQ(frames[2].second, 1);
    EXPECT_NEAR(frames[2].first - frames[1].first, 5000, 150);
    EXPECT_EQ(frames[3].second, 2);
    EXPECT_NEAR(frames[3].first - frames[2].first, 5000, 150);
    // Hidden once "vo1aSC_002" (200 ms) has been spoken.
    EXPECT_EQ(frames[4].second, -1);
    // The 200 ms of the line and some time around it, within 150 to 450 ms.
    EXPECT_NEAR(frames[4].first - frames[3].first, 300, 150);
    // The second showing is closed on its first picture, so no other line has replaced the closing
    // one.
    EXPECT_STREQ(locker.voice.name(), "vo1aSC_002");
    // Shown again, then a press anywhere hides it.
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames[5].second, 0);
    EXPECT_EQ(frames[6].second, -1);
    EXPECT_NEAR(frames[6].first, 15000, 40);
}

// Shift+Ctrl+click on the badge grants every card at the top level: the year's
// award follows at once.
TEST_F(LockerTest, TheBadgeShortcutGrantsEveryCard)
{
    playAs(grumkinNames[1], {{0, 1}});
    previousSceneName = "MailRoom";
    lockerInputEnabled = 1;
    std::string script = move(200, badgeX, badgeY);
    // Both keys go down before the press at 300 ms and come up only after the release at 340 ms,
    // so they are held for the whole click.
    script += "250 keydown shift\n250 keydown control\n";
    script += click(300, badgeX, badgeY);
    script += "400 keyup control\n400 keyup shift\n";
    runLocker(script, 800);
    // The same click without the keys leads to the sign-in, so this shows that the shortcut took
    // its place.
    EXPECT_EQ(signInStandIn.visits, 0);
    EXPECT_EQ(PlayerProfile::instance()->cardList().size(), static_cast<std::size_t>(activityCount));
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("Dispatch"), 30);
    EXPECT_EQ(awardStandIn.visits, 1);
    // Level 30 is high enough for the day and the month as well, but the award given is the
    // highest one.
    EXPECT_EQ(awardStandIn.kindOnEntry, "year");
}

// Two clicks on quit within 4000 ms sign out and end the program once the line
// has been spoken; further apart they only repeat the first line.
TEST_F(LockerTest, ADoubleClickOnQuitSignsOutAndEnds)
{
    struct Case {
        int secondClick;
        bool quits;
    };
    // The first click is at 300 ms, so the gaps are 1200, 3900 and 4100 ms. The last two lie on
    // either side of the 4000 ms limit.
    for (const Case c : {Case{1500, true}, Case{4200, true}, Case{4400, false}}) {
        SCOPED_TRACE(c.secondClick);
        playAs(grumkinNames[5], {{0, 1}});
        previousSceneName = "MailRoom";
        lockerInputEnabled = 1;
        nextRun();
        const int first = 300;
        runLocker(click(first, quitX, topButtonY) + click(c.secondClick, quitX, topButtonY),
                  base + c.secondClick + 2000);
        const std::vector<std::string> spoken = linesSpoken();
        ASSERT_GE(spoken.size(), 2u);
        EXPECT_EQ(spoken.back(), c.quits ? "vo20ME_002" : "vo20ME_001");
        // A second click in time speaks the closing line instead, which leaves one first line. One
        // that comes too late speaks the first line again, which makes two.
        EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "vo20ME_001"), c.quits ? 1 : 2);
        if (c.quits) {
            EXPECT_EQ(shots.back().player, "") << "signed out";
            // The run ends after the 600 ms line, well before its limit.
            EXPECT_GE(shots.back().at - base, c.secondClick + 600);
            EXPECT_LT(shots.back().at - base, c.secondClick + 1000);
        } else {
            // The player is still signed in, and the run goes on to its limit 2000 ms after the
            // second click. The check below allows 100 ms less.
            EXPECT_EQ(shots.back().player, grumkinNames[5]);
            EXPECT_GE(shots.back().at - base, c.secondClick + 1900);
        }
    }
}

// A fatal error while the locker is shown (an activity whose scene is missing)
// ends the program in order: the locker's end releases its card buttons and
// its leave touches none of them.
TEST_F(LockerTest, AFatalErrorInTheLockerEndsTheProgramInOrder)
{
    playAs("Gaddle", {{0, 3}, {2, 1}, {6, 1}});
    GameTest::RecordingStage stage("Locker", 640, 480);
    stage.afterFrame = [&] {
        // The scene is asked for only after 300 ms, when the locker is up and has built its
        // buttons for the three cards.
        if (backend.elapsed > static_cast<unsigned>(base + 300)) {
            Ombrel::goToScene("Nowhere");
        }
    };
    // The run must end with exactly this message, which also shows that nothing else failed first.
    EXPECT_EQ(runToFatal(stage, "", base + 1000), "Scene Nowhere not available.");
}

} // namespace
