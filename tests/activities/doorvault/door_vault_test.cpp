// The door vault through the real main loop headless, on the generated demo
// pictures and sounds: the hero steered by the keys, a level won at Pim's door,
// each way of losing, the wall button and the catcher, the demo levels, and
// level data the vault cannot play.
#include "activities/doorvault/door_vault.h"
#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/level_screen.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/records.h"
#include "tools/demodata/demo_data.h"
#include "tests/support/cases.h"

#include <platform/keys.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int stageW = 640, stageH = 480;

struct Frame {
    int at = 0;
    int level = 0;
    int maxLevel = 0;
    bool keys = false;
    const void* hero = nullptr;
    float playClock = 0;    // the level's play clock, started again by every level start
    bool newLevel = false;  // the first frame of a level
    int heroTrack = 0, heroDoor = 0, heroX = 0, heroY = 0, heroState = 0, heroSockTime = 0;
    bool heroSock = false;
    bool skarle = false, skarlePresent = false, skarleSock = false;
    int skarleTrack = 0, skarleDoor = 0;
    int trackCount = 0;
    int buttonFrame = 0;
    bool catcherShown = false;
    int catcherY = 0;
    std::string voice;
};

std::string sockForSkarleLevel();

class DoorVaultRun : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        Demo::writeDemoData(root.string(), root.string());
    }

    void writeRecords(int maxLevel, int currentLevel)
    {
        const std::vector<ZibTest::CardRow> cards = {{"MailRoom", 1, 1, 0}, {"DoorVault", maxLevel, currentLevel, 0}};
        writeText("grumkins.dat", ZibTest::recordsText("Gaddle", cards, "TimePlaying=0\r\n"));
    }

    void writeLevels(const std::string& text) { writeText("DoorVaultData.dat", ZibTest::crlf(text)); }

    int play(const std::string& script, int runLimit)
    {
        stage.afterFrame = [this] {
            Frame f;
            f.at = static_cast<int>(backend.elapsed);
            f.level = PlayerProfile::instance()->currentLevel("DoorVault");
            f.maxLevel = PlayerProfile::instance()->maxLevel("DoorVault");
            f.keys = doorVault.keyboard.isActive();
            f.playClock = doorVault.playClock.value();
            f.newLevel = frames.empty() || f.playClock < frames.back().playClock;
            if (const VaultHobbinax* hero = doorVault.heroTask(); hero != nullptr) {
                f.hero = hero;
                f.heroTrack = hero->standsAt().track;
                f.heroDoor = hero->standsAt().door;
                f.heroX = hero->x();
                f.heroY = hero->y();
                f.heroState = hero->currentState();
                f.heroSock = hero->carriesSock();
                f.heroSockTime = hero->sockTime();
            }
            if (const VaultSkarle* skarle = doorVault.antagonist(); skarle != nullptr) {
                f.skarle = true;
                f.skarlePresent = skarle->isPresent();
                f.skarleSock = skarle->holdsSock();
                f.skarleTrack = skarle->standsAt().track;
                f.skarleDoor = skarle->standsAt().door;
            }
            f.trackCount = static_cast<int>(doorVault.doorTracks().size());
            f.buttonFrame = doorVault.wallButton().currentFrame();
            f.catcherShown = doorVault.catcher().visible;
            f.catcherY = doorVault.catcher().y;
            f.voice = voiceChannel.name();
            frames.push_back(f);
            if (frames.size() == 1 && walkSeeded) {
                gameSrand(walkSeed);
            }
            if (onFrame) {
                onFrame();
            }
        };
        return run(stage, script, runLimit);
    }

    const Frame* firstFrame(const std::function<bool(const Frame&)>& holds, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < frames.size(); ++i) {
            if (holds(frames[i])) {
                return &frames[i];
            }
        }
        return nullptr;
    }

    void queueKeyDown(int code)
    {
        plat::Event key;
        key.kind = plat::EventKind::KeyDown;
        key.code = code;
        backend.queue(key);
    }

    // Queues one press of the key the first time now holds.
    void pressOnce(bool now, int code, bool& pressed)
    {
        if (!pressed && now) {
            queueKeyDown(code);
            pressed = true;
        }
    }

    // The game's generator runs from walkSeed after the first frame. Its first
    // 60 draws are none a multiple of 6, so Skarle (at "Skarle=yes") never goes
    // through a door: from door 3 of his track he hops one door to the left at
    // each decision, landing on the next one every 3162 ms of 17 ms frames
    // (door 2 at 3.2 s, door 1 at 6.3 s, door 0 at 9.5 s, door 8 of nine at
    // 12.6 s...), visible for about 200 ms on either side of it.
    static constexpr std::uint32_t walkSeed = 69640;
    bool walkSeeded = false;

    // Queues a press of the key every tenth frame while now holds: a step
    // asked for just as the hero arrives at a door is not taken.
    void pressWhile(bool now, int code)
    {
        if (now && frames.size() % 10 == 0) {
            queueKeyDown(code);
        }
    }

    // On sockForSkarleLevel(), Skarle's walk seeded: the hero walks to door 2 of
    // the top track, catches the falling sock there and, as soon as he stands
    // with it, takes it through to door 1 of the middle track, where Skarle
    // hops onto him and takes it. Every frame after that is given to then.
    int playGivingSkarleTheSock(const std::string& laterScript, int runLimit,
                                const std::function<void(const Frame&)>& then = {})
    {
        writeRecords(1, 1);
        writeLevels(sockForSkarleLevel());
        walkSeeded = true;
        onFrame = [this, then] {
            const Frame& f = frames.back();
            pressOnce(f.heroSock && f.heroState == 0, plat::vk::Space, sockCarriedThrough);
            if (f.skarleSock && then) {
                then(f);
            }
        };
        return play("500 key right\n1200 key right\n" + laterScript, runLimit);
    }

    // The number of level starts: the play clock starts again each time.
    int levelStarts() const
    {
        int starts = 0;
        for (const Frame& f : frames) {
            starts += f.newLevel ? 1 : 0;
        }
        return starts;
    }

    GameTest::RecordingStage stage{"DoorVault", stageW, stageH};
    std::vector<Frame> frames;
    std::function<void()> onFrame;
    bool sockCarriedThrough = false;
};

// Three tracks of four doors standing still (Speed 0): Pim behind door 1 of
// the top track; door 0 leads to the bottom track.
const char* const stillLevel = "[Level1]\n"
                               "Speed=0\nSkarle=no\nhobbinaxSockTime=25\nSocks=0\nPim=0,1\n"
                               "Tracks\n"
                               "\tt0\n\t\tyellow=2,0\n\t\tyellow=2,0\n\t\tred=1,1\n\t\tyellow=1,0\n"
                               "\tt1\n\t\tgreen=0,0\n\t\tyellow=2,1\n\t\tnolight=0,0\n\t\tred=2,2\n"
                               "\tt2\n\t\tgreen=1,0\n\t\tyellow=0,2\n\t\tbubble=0,0\n\t\tyellow=0,0\n"
                               "\n"
                               "[Level2]\n"
                               "Speed=0\nSkarle=no\nPim=1,2\n"
                               "Tracks\n"
                               "\ta\n\t\tyellow=1,0\n\t\tyellow=1,0\n"
                               "\tb\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
                               "\tc\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
                               "\td\n\t\tyellow=0,0\n\t\tyellow=0,0\n";

class DoorVaultTest : public DoorVaultRun {};

TEST_F(DoorVaultTest, OpeningPimsDoorWinsAndTheNextLevelIsBuilt)
{
    writeRecords(1, 1);
    writeLevels(stillLevel);
    ASSERT_EQ(play("600 key right\n1200 key space\n", 12000), 0) << backend.debugText();

    const Frame* arrived = firstFrame([](const Frame& f) { return f.at > 1100 && f.heroDoor == 1; });
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->heroX, -43) << "door 1 of four stands at x = -43";
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_GE(voices.size(), 2u);
    EXPECT_EQ(voices[0], "fx4eBK_001");
    EXPECT_TRUE(voices[1].rfind("vo4eAF_00", 0) == 0 || voices[1] == "vo4eMF_001") << voices[1];
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_EQ(player->currentLevel("DoorVault"), 2);
    EXPECT_EQ(player->maxLevel("DoorVault"), 2);
    EXPECT_EQ(frames.back().trackCount, 4) << "level 2 has four tracks";
    EXPECT_EQ(frames.back().heroTrack, 0);
    EXPECT_EQ(frames.back().heroDoor, 0);
    EXPECT_TRUE(frames.back().keys);
    EXPECT_EQ(levelStarts(), 2);
}

// One level of the still kind under the given number: Pim behind door 1 of the top track.
std::string stillLevelNumbered(int n)
{
    return "[Level" + std::to_string(n) + "]\nSpeed=0\nSkarle=no\nhobbinaxSockTime=25\nPim=0,1\nTracks\n"
           "\ta\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n"
           "\tb\n\t\tyellow=2,0\n\t\tyellow=2,0\n\tc\n\t\tyellow=0,0\n\t\tyellow=0,0\n\n";
}

TEST_F(DoorVaultTest, TheFinalLevelWonLeadsToTheLevelScreen)
{
    writeRecords(30, 30);
    writeLevels(stillLevelNumbered(30));
    std::string lastScene;
    onFrame = [&] { lastScene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : ""; };
    ASSERT_EQ(play("600 key right\n1200 key space\n", 20000), 0) << backend.debugText();
    EXPECT_EQ(lastScene, levelScreen.name());
    std::vector<std::string> voices = voicesPlayed();
    ASSERT_GE(voices.size(), 4u);
    EXPECT_EQ(voices[0], "fx4eBK_001");
    EXPECT_EQ(voices[2], "vo4eAC_001");
    EXPECT_EQ(voices[3], "vo4eMC_001");
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("DoorVault"), 30);
}

TEST_F(DoorVaultTest, PastTheLastLevelPlayGoesBackToLevelOneWithMaxLevelLowered)
{
    writeRecords(2, 2);
    writeLevels(stillLevelNumbered(1) + stillLevelNumbered(2));
    ASSERT_EQ(play("600 key right\n1200 key space\n", 12000), 0) << backend.debugText();
    EXPECT_TRUE(played("fx4eBK_001"));
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_EQ(player->currentLevel("DoorVault"), 1);
    EXPECT_EQ(player->maxLevel("DoorVault"), 2) << "the raise of that win taken back";
    EXPECT_EQ(std::string(previousSceneName.chars()), "DoorVault");
    EXPECT_EQ(levelStarts(), 2);
    EXPECT_EQ(frames.back().level, 1);
}

TEST_F(DoorVaultTest, TheArrowsWalkAlongTheTrackAndWrapAndWaitForArrival)
{
    writeRecords(1, 1);
    writeLevels(stillLevel);
    // A second right arrow while he walks is not taken; a left arrow at door 0
    // walks to the last door.
    ASSERT_EQ(play("600 key right\n640 key right\n1400 key right\n2000 key right\n2600 key right\n"
                   "3200 key left\n3800 key left\n",
                   4400),
              0)
        << backend.debugText();
    std::vector<int> doors;
    for (const Frame& f : frames) {
        if (doors.empty() || doors.back() != f.heroDoor) {
            doors.push_back(f.heroDoor);
        }
    }
    EXPECT_EQ(doors, (std::vector<int>{0, 1, 2, 3, 0, 3, 2}));
    const Frame* atThree =
        firstFrame([](const Frame& f) { return f.at > 2600 && f.heroDoor == 3 && f.heroState == 0; });
    ASSERT_NE(atThree, nullptr);
    EXPECT_EQ(atThree->heroX, 327);
    EXPECT_EQ(frames.back().heroX, 142);
    EXPECT_EQ(frames.back().heroTrack, 0);
}

TEST_F(DoorVaultTest, DoorsWrapRoundTheScreenEdges)
{
    writeRecords(1, 1);
    // 40 px a step: the top track moves right, the middle one left. No sock
    // time: without a sock that loses nothing.
    writeLevels("[Level1]\nSpeed=40\nSkarle=no\nPim=2,1\nTracks\n\ta\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
                "\tb\n\t\tyellow=1,0\n\t\tyellow=1,0\n\tc\n\t\tyellow=2,0\n\t\tyellow=2,0\n");
    struct Seen {
        int x, y;
    };
    std::vector<Seen> right, left;
    onFrame = [&] {
        const VaultTracks& tracks = doorVault.doorTracks();
        if (tracks.empty()) {
            return;
        }
        const VaultDoor& r = *tracks[0][1];
        const VaultDoor& l = *tracks[1][0];
        if (right.empty() || right.back().x != r.x()) {
            right.push_back({r.x(), r.y()});
        }
        if (left.empty() || left.back().x != l.x()) {
            left.push_back({l.x(), l.y()});
        }
    };
    ASSERT_EQ(play("", 3000), 0) << backend.debugText();
    // A door past W / 2 + w (w = 50, its width) comes back at -w - W / 2 in the
    // same step, and the other way round.
    int rightWraps = 0, leftWraps = 0;
    for (std::size_t i = 1; i < right.size(); ++i) {
        if (right[i].x < right[i - 1].x) {
            ++rightWraps;
            EXPECT_GT(right[i - 1].x + 40, 370);
            EXPECT_LE(right[i - 1].x, 370);
            EXPECT_EQ(right[i].x, -370);
            EXPECT_EQ(right[i].y, right[i - 1].y);
        } else {
            EXPECT_EQ(right[i].x - right[i - 1].x, 40);
        }
    }
    for (std::size_t i = 1; i < left.size(); ++i) {
        if (left[i].x > left[i - 1].x) {
            ++leftWraps;
            EXPECT_LT(left[i - 1].x - 40, -370);
            EXPECT_EQ(left[i].x, 370);
        } else {
            EXPECT_EQ(left[i].x - left[i - 1].x, -40);
        }
    }
    EXPECT_GE(rightWraps, 1);
    EXPECT_GE(leftWraps, 1);
    EXPECT_EQ(levelStarts(), 1);
}

TEST_F(DoorVaultTest, ShiftAwayFromTheButtonDoesNothing)
{
    writeRecords(1, 1);
    writeLevels(stillLevel);
    ASSERT_EQ(play("600 key shift\n", 1600), 0) << backend.debugText();
    for (const Frame& f : frames) {
        EXPECT_EQ(f.buttonFrame, 0);
        EXPECT_EQ(f.heroState, 0);
    }
}

TEST_F(DoorVaultTest, FallingOffTheBottomTrackLosesTheLevel)
{
    writeRecords(1, 1);
    writeLevels(stillLevel);
    // Through door 0 to the bottom track, where his door turns under him.
    ASSERT_EQ(play("600 key space\n", 22000), 0) << backend.debugText();

    const Frame* bottom = firstFrame([](const Frame& f) { return f.heroTrack == 2; });
    ASSERT_NE(bottom, nullptr);
    const Frame* falling = firstFrame([](const Frame& f) { return f.heroState == VaultHobbinax::falling; });
    ASSERT_NE(falling, nullptr);
    EXPECT_GT(falling->at - bottom->at, 5000) << "a door turns after at least 5 s left alone";
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices[0], "vo4eAH_010");
    EXPECT_EQ(levelStarts(), 2) << "the same level again";
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(frames.back().maxLevel, 1);
    EXPECT_EQ(frames.back().heroTrack, 0);
}

TEST_F(DoorVaultTest, ADoorTurningUnderTheHeroDropsHimOntoTheTrackBelow)
{
    writeRecords(1, 1);
    writeLevels(stillLevel);
    // An arrow while he falls is not taken.
    bool pressed = false;
    onFrame = [&] {
        pressOnce(frames.back().heroState == VaultHobbinax::falling, plat::vk::Right, pressed);
    };
    ASSERT_EQ(play("", 16000), 0) << backend.debugText();
    ASSERT_TRUE(pressed);
    const Frame* fell = firstFrame([](const Frame& f) { return f.heroState == VaultHobbinax::falling; });
    ASSERT_NE(fell, nullptr);
    EXPECT_EQ(fell->heroTrack, 0);
    const Frame* landed = firstFrame([](const Frame& f) { return f.heroTrack == 1; });
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->heroDoor, 0) << "the door below him: the tracks stand still, door for door";
    for (const Frame& f : frames) {
        EXPECT_NE(f.heroState, VaultHobbinax::walkingRight) << f.at;
    }
    const Frame* standing =
        firstFrame([&](const Frame& f) { return f.at > landed->at + 100 && f.heroTrack == 1 && f.heroState == 0; });
    ASSERT_NE(standing, nullptr);
    EXPECT_TRUE(standing->heroX == -228 || standing->heroX == -228 - 29)
        << standing->heroX << ": in front of the door, or beside it when it had turned";
    EXPECT_EQ(standing->heroY, -50 + 42 + 10) << "on the middle rail's door, 10 px below its centre";
    EXPECT_EQ(levelStarts(), 1);
}

TEST_F(DoorVaultTest, LeftAlonePimPeeksAndTheHintsSpeak)
{
    writeRecords(1, 1);
    // Pim's door peeks (SeePim) while nobody stands at it.
    writeLevels("[Level1]\nSpeed=0\nSkarle=no\nSeePim\nPim=0,1\n"
                "Tracks\n\ta\n\t\tyellow=1,0\n\t\tyellow=1,0\n\tb\n\t\tyellow=2,0\n\t\tyellow=2,0\n"
                "\tc\n\t\tyellow=0,0\n\t\tyellow=0,0\n");
    int begun = -1, shown = -1, hidden = -1;
    onFrame = [&] {
        const VaultTracks& tracks = doorVault.doorTracks();
        if (begun < 0 && frames.back().hero != nullptr) {
            begun = frames.back().at;
        }
        if (!tracks.empty()) {
            // His door is kept from turning under him, so that the level goes on.
            tracks[0][0]->resetTurnClock();
        }
        const bool pim = !tracks.empty() && tracks[0][1]->pimShown();
        if (pim && shown < 0) {
            shown = frames.back().at;
        } else if (!pim && shown >= 0 && hidden < 0) {
            hidden = frames.back().at;
        }
    };
    ASSERT_EQ(play("", 31000), 0) << backend.debugText();
    ASSERT_GE(shown, 0);
    // The level begins while its archive loads, a little before its first frame.
    EXPECT_GE(shown - begun, 27900) << "Pim shows 28 s after the level began";
    EXPECT_LE(shown - begun, 28400);
    EXPECT_NEAR(hidden - shown, 2000, 100) << "for 2 s";
    EXPECT_TRUE(played("vo4eAI_001")) << "nothing pressed for 30 s";
    EXPECT_EQ(levelStarts(), 1);
}

TEST_F(DoorVaultTest, SkarleOpeningPimsDoorLosesTheLevel)
{
    backend.frameStep = 49;
    writeRecords(1, 1);
    // Skarle's track leads only to itself, so he roams it until he goes in at
    // Pim's door; the hero walks to and fro on the top track so that no door
    // turns under him.
    writeLevels("[Level1]\nSpeed=0\nSkarle=high\nPim=1,0\n"
                "Tracks\n\ta\n\t\tyellow=0,0\n\t\tyellow=0,1\n"
                "\tb\n\t\tyellow=1,0\n\t\tyellow=1,1\n\t\tyellow=1,2\n\t\tyellow=1,3\n"
                "\tc\n\t\tyellow=0,0\n\t\tyellow=0,0\n");
    std::string script;
    for (int t = 1000; t < 100000; t += 4000) {
        script += std::to_string(t) + " key right\n";
    }
    bool lostSeen = false;
    onFrame = [&] {
        lostSeen = lostSeen || (frames.size() > 1 && !frames.back().keys && frames[frames.size() - 2].keys);
    };
    ASSERT_EQ(play(script, 100000), 0) << backend.debugText();
    ASSERT_TRUE(lostSeen);
    std::vector<std::string> losses;
    for (const std::string& v : voicesPlayed()) {
        if (v == "vo4eMF_002" || (v >= "vo4eAF_005" && v <= "vo4eAF_008")) {
            losses.push_back(v);
        }
    }
    ASSERT_FALSE(losses.empty()) << backend.debugText();
    EXPECT_GE(levelStarts(), 2);
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(frames.back().maxLevel, 1);
}

// Skarle starts at door 3 of the middle track, a track of nine doors (door 7
// stands at the button); its doors lead to door 0 of the top track. The top
// track is given whole.
std::string skarleLevel(const char* extra, const char* topTrack)
{
    return std::string("[Level1]\nSpeed=0\nSkarle=yes\nhobbinaxSockTime=25\nPim=2,1\n") + extra + "Tracks\n" +
           topTrack +
           "\tt1\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
           "\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
           "\tt2\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n";
}

// One sock lane: the sock lands on the hero at door 2 of a top track of six
// doors, which leads to door 1 of the middle track, where Skarle lands 6.3 s
// into the level.
std::string sockForSkarleLevel()
{
    return skarleLevel("Socks=1\n", "\tt0\n\t\tyellow=2,0\n\t\tyellow=2,0\n\t\tyellow=1,1\n\t\tyellow=2,0\n"
                                    "\t\tyellow=2,0\n\t\tyellow=2,0\n");
}

// What the Skarle tests count on: at level 1 he goes through a door only on a
// draw that is a multiple of 6.
TEST_F(DoorVaultTest, TheWalkSeedSendsSkarleThroughNoDoorForSixtyDraws)
{
    gameSrand(walkSeed);
    for (int i = 0; i < 60; ++i) {
        EXPECT_NE(gameRand() % 6, 0) << "draw " << i;
    }
}

// Door 0 of the top track leads to door 2 of the middle track.
TEST_F(DoorVaultTest, MeetingSkarleWithoutASockLoses)
{
    writeRecords(1, 1);
    writeLevels(skarleLevel("", "\tt0\n\t\tyellow=1,2\n\t\tyellow=1,7\n\t\tyellow=2,0\n\t\tyellow=2,0\n"));
    walkSeeded = true;
    ASSERT_EQ(play("600 key space\n", 9000), 0) << backend.debugText();
    const Frame* lost = firstFrame([](const Frame& f) { return f.at > 600 && !f.keys; });
    ASSERT_NE(lost, nullptr);
    const Frame& met = *(lost - 1);
    EXPECT_EQ(std::make_tuple(met.heroTrack, met.heroDoor), std::make_tuple(1, 2));
    EXPECT_EQ(std::make_tuple(met.skarleTrack, met.skarleDoor), std::make_tuple(1, 2)) << "Skarle hopped to him";
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices[0], "vo4eAF_006");
    EXPECT_EQ(levelStarts(), 2);
    EXPECT_EQ(frames.back().level, 1);
}

TEST_F(DoorVaultTest, MeetingSkarleWithASockGivesItToHim)
{
    ASSERT_EQ(playGivingSkarleTheSock("", 9000), 0) << backend.debugText();
    ASSERT_TRUE(sockCarriedThrough);
    const Frame* given = firstFrame([](const Frame& f) { return f.skarleSock; });
    ASSERT_NE(given, nullptr);
    EXPECT_FALSE(given->heroSock);
    EXPECT_EQ(given->heroTrack, 1);
    EXPECT_EQ(given->heroDoor, 1);
    std::vector<std::string> meeting;
    for (const std::string& v : voicesPlayed()) {
        if (v.rfind("vo4eMH_", 0) == 0 || v.rfind("vo4eAF_", 0) == 0) {
            meeting.push_back(v);
        }
    }
    ASSERT_GE(meeting.size(), 3u);
    EXPECT_EQ(meeting[0], "vo4eMH_002") << "the catch, no bubble in the level";
    EXPECT_TRUE(meeting[1] == "vo4eMH_005" || meeting[1] == "vo4eMH_006") << meeting[1];
    EXPECT_EQ(meeting[2], "vo4eMH_003") << "Skarle took it";
    EXPECT_EQ(levelStarts(), 1) << "no loss";
}

TEST_F(DoorVaultTest, TheButtonDropsTheCatcherOnSkarleWithASock)
{
    // The sock given at door 1, the hero walks right to door 7, at the button,
    // ahead of Skarle, who hops left, and presses shift there.
    bool buttonDown = false;
    const auto toTheButton = [&](const Frame& f) {
        const bool standing = f.heroTrack == 1 && f.heroState == 0;
        buttonDown = buttonDown || f.buttonFrame == 1;
        pressWhile(standing && f.heroDoor != 7, plat::vk::Right);
        pressWhile(standing && f.heroDoor == 7 && !buttonDown, plat::vk::Shift);
    };
    ASSERT_EQ(playGivingSkarleTheSock("", 14000, toTheButton), 0) << backend.debugText();
    ASSERT_TRUE(buttonDown);

    const Frame* took = firstFrame([](const Frame& f) { return f.skarleSock; });
    ASSERT_NE(took, nullptr);
    const Frame* atButton =
        firstFrame([](const Frame& f) { return f.heroTrack == 1 && f.heroDoor == 7 && f.heroState == 0; });
    ASSERT_NE(atButton, nullptr);
    EXPECT_NEAR(atButton->heroX, 295, 10) << "door 7 stands at x = 295, by the button";
    const Frame* pressed = firstFrame([](const Frame& f) { return f.buttonFrame == 1; });
    ASSERT_NE(pressed, nullptr);
    EXPECT_GT(pressed->at, atButton->at);
    EXPECT_TRUE(pressed->skarleSock);
    const Frame* up = firstFrame([&](const Frame& f) { return f.at > pressed->at && f.buttonFrame == 0; });
    ASSERT_NE(up, nullptr);
    EXPECT_NEAR(up->at - pressed->at, 550, 60) << "back up after 500 ms";
    const Frame* gone = firstFrame([](const Frame& f) { return f.skarle && !f.skarlePresent; });
    ASSERT_NE(gone, nullptr) << "the catcher carried Skarle away";
    EXPECT_GT(gone->at, pressed->at);
    EXPECT_FALSE(gone->skarleSock);
    EXPECT_FALSE(frames.back().catcherShown) << "back above the screen";
    int catcherLines = 0;
    for (const std::string& v : voicesPlayed()) {
        catcherLines += v == "vo4eAG_001" || v == "vo4eMH_007";
    }
    EXPECT_EQ(catcherLines, 2) << "the line starts at each pass at the door, two with a two-frame head";
    EXPECT_TRUE(played("vo4eMH_003")) << "Skarle took the sock";
    EXPECT_EQ(levelStarts(), 1) << "nothing lost";
}

TEST_F(DoorVaultTest, SkarleHoldingASockAMinuteIsCaughtWithoutTheButton)
{
    // The sock given at door 1, the hero goes back through it to the top track,
    // then walks to and fro there, away from the sock lane, so that no door
    // turns under him.
    bool back = false;
    const auto backUp = [&](const Frame& f) {
        pressOnce(f.heroTrack == 1 && f.heroState == 0, plat::vk::Space, back);
    };
    std::string script;
    for (int t = 12000; t < 80000; t += 4000) {
        script += std::to_string(t) + (t % 8000 == 4000 ? " key right\n" : " key left\n");
    }
    ASSERT_EQ(playGivingSkarleTheSock(script, 80000, backUp), 0) << backend.debugText();
    ASSERT_TRUE(back);
    const Frame* took = firstFrame([](const Frame& f) { return f.skarleSock; });
    ASSERT_NE(took, nullptr);
    const Frame* dropping = firstFrame([](const Frame& f) { return f.catcherShown; });
    ASSERT_NE(dropping, nullptr);
    EXPECT_GT(dropping->at - took->at, 60000);
    EXPECT_LT(dropping->at - took->at, 61000);
    const Frame* gone = firstFrame([](const Frame& f) { return f.skarle && !f.skarlePresent; });
    ASSERT_NE(gone, nullptr);
    EXPECT_GT(gone->at, dropping->at);
    EXPECT_TRUE(played("vo4eAG_001") || played("vo4eMH_007"));
    EXPECT_EQ(frames.back().buttonFrame, 0) << "the button was not pressed";
    EXPECT_EQ(levelStarts(), 1);
}

// A top track of six doors: door 2 stands at x = -13, under the sock lane x = 0
// of a level with one lane.
std::string sockLevel(int pimDoor)
{
    return "[Level1]\nSpeed=0\nSkarle=no\nhobbinaxSockTime=1\nSocks=1\nPim=0," + std::to_string(pimDoor) +
           "\nTracks\n"
           "\tt0\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n"
           "\tt1\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
           "\tt2\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n";
}

TEST_F(DoorVaultTest, CarryingASockLongerThanTheSockTimeLoses)
{
    // Frames of 50 ms: the scene looks every 100 ms, at whole tenths of the
    // time carried.
    backend.frameStep = 49;
    writeRecords(1, 1);
    writeLevels(sockLevel(5));
    ASSERT_EQ(play("500 key right\n1200 key right\n", 7000), 0) << backend.debugText();

    const Frame* caught = firstFrame([](const Frame& f) { return f.heroSock; });
    ASSERT_NE(caught, nullptr) << "the sock falls on door 2";
    EXPECT_EQ(caught->heroDoor, 2);
    const Frame* lostAt = firstFrame([&](const Frame& f) { return f.at > caught->at && !f.keys; });
    ASSERT_NE(lostAt, nullptr);
    // The scene looks before the hero steps in a frame: at the loss it saw the
    // time of the frame before and 50 ms more.
    const Frame& before = *(lostAt - 1);
    EXPECT_TRUE(before.heroSock);
    EXPECT_EQ(before.heroSockTime + 50, 1100) << "1000 ms exactly does not lose";
    EXPECT_EQ((lostAt - 2)->heroSockTime, 1000);
    EXPECT_TRUE((lostAt - 2)->keys);
    EXPECT_EQ(levelStarts(), 2);
    EXPECT_EQ(frames.back().level, 1);
    for (const std::string& v : voicesPlayed()) {
        EXPECT_TRUE(v == "vo4eAH_004" || v == "vo4eAH_005") << v << ": only the warnings speak";
    }
}

TEST_F(DoorVaultTest, ASockIsSpentOnABubbleDoor)
{
    writeRecords(1, 1);
    // The sock lands on door 2, a bubble door.
    writeLevels("[Level1]\nSpeed=0\nSkarle=no\nhobbinaxSockTime=25\nSocks=1\nPim=1,0\nTracks\n"
                "\tt0\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tbubble=0,2\n\t\tyellow=1,0\n\t\tyellow=1,0\n\t\tyellow=1,0\n"
                "\tt1\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tbubble=1,2\n\t\tyellow=0,0\n"
                "\tt2\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n\t\tyellow=0,0\n");
    bool pressed = false;
    onFrame = [&] {
        pressOnce(frames.back().heroSock && frames.back().heroState == 0, plat::vk::Space, pressed);
    };
    ASSERT_EQ(play("500 key right\n1200 key right\n", 9000), 0) << backend.debugText();
    ASSERT_TRUE(pressed);
    const Frame* popping = firstFrame([](const Frame& f) { return f.heroState == VaultHobbinax::poppingBubble; });
    ASSERT_NE(popping, nullptr);
    const Frame* spent = firstFrame([&](const Frame& f) { return f.at > popping->at && !f.heroSock; });
    ASSERT_NE(spent, nullptr);
    // The hint for bubbles on two tracks, the catch with a bubble left, then
    // one bubble of two popped.
    std::vector<std::string> expected = {"vo4eAI_002", "vo4eMH_001", "vo4eAH_007"};
    std::vector<std::string> voices = voicesPlayed();
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [](const std::string& v) { return v == "vo4eAH_004" || v == "vo4eAH_005"; }),
                 voices.end());
    voices.resize(std::min(voices.size(), expected.size()));
    EXPECT_EQ(voices, expected);
    EXPECT_TRUE(doorVault.doorTracks().empty() || !doorVault.doorTracks()[0][2]->holdsBubble());
    EXPECT_EQ(levelStarts(), 1);
}

TEST_F(DoorVaultTest, ALossAndAWinInOnePassCountAsALoss)
{
    backend.frameStep = 49;
    writeRecords(1, 1);
    // Pim behind door 2, where the sock lands.
    writeLevels(sockLevel(2));
    bool pressed = false;
    onFrame = [&] {
        const Frame& f = frames.back();
        pressOnce(f.heroSock && f.heroSockTime >= 800, plat::vk::Space, pressed);
    };
    ASSERT_EQ(play("500 key right\n1200 key right\n", 7000), 0) << backend.debugText();
    ASSERT_TRUE(pressed);
    const Frame* looking = firstFrame([](const Frame& f) { return f.heroState == VaultHobbinax::lookingAtPim; });
    ASSERT_NE(looking, nullptr) << "he opened Pim's door";
    const Frame* lostAt = firstFrame([&](const Frame& f) { return f.at > looking->at && !f.keys; });
    ASSERT_NE(lostAt, nullptr);
    // Pim was reported 200 ms into the look, between two passes of the scene
    // (every 100 ms); the next pass found the win and the sock held too long.
    EXPECT_EQ(lostAt->at - looking->at, 250);
    EXPECT_EQ((lostAt - 1)->heroSockTime + 50, 1100);
    EXPECT_FALSE(played("fx4eBK_001"));
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(frames.back().maxLevel, 1);
    EXPECT_EQ(levelStarts(), 2);
}

// ---- Demo data ----

TEST_F(DoorVaultTest, EveryDemoLevelIsBuilt)
{
    writeRecords(30, 1);
    struct Built {
        int level, tracks;
        bool skarle;
    };
    std::vector<Built> built;
    onFrame = [&] {
        const Frame& f = frames.back();
        if (frames.size() % 3 == 0 && f.hero != nullptr && (built.empty() || built.back().level != f.level)) {
            built.push_back({f.level, f.trackCount, f.skarle});
            if (f.level < 30) {
                doorVault.setLevel(f.level + 1);
                doorVault.nextLevel();
            }
        }
    };
    ASSERT_EQ(play("", 3000), 0) << backend.debugText();
    ASSERT_EQ(built.size(), 30u);
    for (std::size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(built[i].level);
        EXPECT_EQ(built[i].level, static_cast<int>(i) + 1);
        EXPECT_EQ(built[i].tracks, built[i].level <= 10 ? 3 : built[i].level <= 20 ? 4 : 5);
        EXPECT_EQ(built[i].skarle, built[i].level >= 5);
    }
}

// The tracks the hero can reach from the top one: along a track to any of its
// doors, through a door with a light to where it leads, and down by a fall.
std::vector<bool> reachableTracks(const VaultLevelData& data)
{
    std::vector<bool> reached(data.tracks.size(), false);
    std::vector<std::size_t> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
        const std::size_t t = todo.back();
        todo.pop_back();
        std::vector<std::size_t> next;
        if (t + 1 < data.tracks.size()) {
            next.push_back(t + 1);
        }
        for (const VaultDoorEntry& door : data.tracks[t]) {
            if (door.kind != vaultNoLight && door.kind != vaultBubble) {
                next.push_back(static_cast<std::size_t>(door.link.track));
            }
        }
        for (std::size_t n : next) {
            if (!reached[n]) {
                reached[n] = true;
                todo.push_back(n);
            }
        }
    }
    return reached;
}

TEST_F(DoorVaultTest, EveryDemoLevelCanBeWonAndLost)
{
    ASSERT_TRUE(Ombrel::Database::open("DoorVaultData", "dat")->load());
    VaultLevelData data;
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        Kestrum::Node* topic = findVaultLevel(n);
        ASSERT_NE(topic, nullptr);
        Kestrum::String error;
        ASSERT_TRUE(readVaultLevel(topic, data, error)) << error.chars();
        const std::vector<bool> reached = reachableTracks(data);
        EXPECT_TRUE(reached[static_cast<std::size_t>(data.pimDoor.track)]) << "Pim can be found";
        EXPECT_TRUE(reached.back()) << "the bottom track, to fall off";
        EXPECT_FALSE(data.pimDoor.track == 0 && data.pimDoor.door == 0) << "not the hero's first door";
        EXPECT_FALSE(data.skarleLevel != 0 && data.pimDoor.track == static_cast<int>(data.tracks.size()) - 2 &&
                     data.pimDoor.door == vaultSkarleStartDoor)
            << "not where Skarle starts";
        EXPECT_GE(data.trackSpeed, 1) << "doors move, so a falling hero always lands";
        EXPECT_GE(data.sockTime, 20000);
    }
}

TEST_F(DoorVaultTest, TheFirstDemoLevelIsWonAtPimsDoor)
{
    writeRecords(1, 1);
    ASSERT_EQ(play("600 key right\n1400 key space\n", 12000), 0) << backend.debugText();
    EXPECT_TRUE(played("fx4eBK_001"));
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("DoorVault"), 2);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("DoorVault"), 2);
    EXPECT_EQ(levelStarts(), 2);
}

// ---- Level data the vault cannot play ----

struct BadLevelCase {
    const char* name;
    std::string levels;     // "" writes no file
    const char* script;
    const char* message;
};
void PrintTo(const BadLevelCase& c, std::ostream* os) { *os << c.name; }

class BadLevelData : public DoorVaultRun, public ::testing::WithParamInterface<BadLevelCase> {};

TEST_P(BadLevelData, IsAFatalErrorNamingIt)
{
    const BadLevelCase& c = GetParam();
    writeRecords(1, 1);
    if (c.levels != "-") {
        writeLevels(c.levels);
    } else {
        std::filesystem::remove(root / "DoorVaultData.dat");
    }
    expectFatal(stage, c.script, 15000, c.message);
}

const std::string goodTracks = "Tracks\n\ta\n\t\tyellow=1,0\n\t\tyellow=1,0\n"
                               "\tb\n\t\tyellow=0,0\n\t\tyellow=2,1\n\t\tyellow=0,0\n\t\tyellow=0,0\n"
                               "\tc\n\t\tyellow=0,0\n\t\tyellow=0,1\n";
const std::string threeDoorMiddle = "Tracks\n\ta\n\t\tyellow=1,0\n\t\tyellow=1,0\n"
                                    "\tb\n\t\tyellow=0,0\n\t\tyellow=2,1\n\t\tyellow=0,0\n"
                                    "\tc\n\t\tyellow=0,0\n\t\tyellow=0,1\n";

const BadLevelCase badLevelCases[] = {
    {"NoFile", "-", "", "DoorVaultData.dat Level1: the file is missing or holds no levels"},
    {"EmptyFile", "", "", "DoorVaultData.dat Level1: the file is missing or holds no levels"},
    {"NoTopicAtEntry", "[Level2]\nPim=0,0\n" + goodTracks, "", "DoorVaultData.dat Level1: no such level"},
    {"TwoTracks", "[Level1]\nSkarle=no\nPim=0,0\nTracks\n\ta\n\t\tyellow=1,0\n\tb\n\t\tyellow=0,0\n", "",
     "DoorVaultData.dat Level1: Tracks = \"2 tracks\": not 3 to 5 tracks"},
    {"SixTracks",
     "[Level1]\nSkarle=no\nPim=0,0\nTracks\n\ta\n\t\tyellow=0,0\n\tb\n\t\tyellow=0,0\n\tc\n\t\tyellow=0,0\n"
     "\td\n\t\tyellow=0,0\n\te\n\t\tyellow=0,0\n\tf\n\t\tyellow=0,0\n",
     "", "DoorVaultData.dat Level1: Tracks = \"6 tracks\": not 3 to 5 tracks"},
    {"NoTracks", "[Level1]\nSkarle=no\nPim=0,0\n", "", "DoorVaultData.dat Level1: Tracks = \"\": missing"},
    {"TrackWithoutDoors",
     "[Level1]\nSkarle=no\nPim=0,0\nTracks\n\ta\n\t\tyellow=0,0\n\tb\n\tc\n\t\tyellow=0,0\n", "",
     "DoorVaultData.dat Level1: Tracks track 1 b = \"\": a track without doors"},
    {"UnknownKind", "[Level1]\nSkarle=no\nPim=0,0\n" + goodTracks + "\t\tYellow=0,0\n", "",
     "DoorVaultData.dat Level1: Tracks track 2 door 2 Yellow = \"0,0\": no door kind"},
    {"NoPim", "[Level1]\nSkarle=no\n" + goodTracks, "",
     "DoorVaultData.dat Level1: Pim = \"\": missing; a level needs Pim's door"},
    {"PimBehindNoDoor", "[Level1]\nSkarle=no\nPim=2,2\n" + goodTracks, "",
     "DoorVaultData.dat Level1: Pim = \"2,2\": no door of the level"},
    {"PimOverflows", "[Level1]\nSkarle=no\nPim=0,4294967296\n" + goodTracks, "",
     "DoorVaultData.dat Level1: Pim = \"0,4294967296\": no door of the level"},
    {"LinkToNoDoor",
     "[Level1]\nSkarle=no\nPim=0,0\nTracks\n\ta\n\t\tyellow=1,0\n\tb\n\t\tyellow=0,0\n\t\tred=2,5\n"
     "\tc\n\t\tyellow=0,0\n",
     "", "DoorVaultData.dat Level1: Tracks track 1 door 1 red = \"2,5\": leads to no door"},
    {"SkarleWithoutHisDoor", "[Level1]\nSkarle=high\nPim=0,0\n" + threeDoorMiddle, "",
     "DoorVaultData.dat Level1: Skarle = \"high\": Skarle starts at door 3 of track 1, which has 3 doors"},
    {"SkarleLeftOut", "[Level1]\nPim=0,0\n" + threeDoorMiddle, "",
     "DoorVaultData.dat Level1: Skarle = \"\": Skarle starts at door 3 of track 1, which has 3 doors"},
    {"NegativeSocks", "[Level1]\nSkarle=no\nSocks=-1\nPim=0,0\n" + goodTracks, "",
     "DoorVaultData.dat Level1: Socks = \"-1\": not a number from 0 to 640"},
    {"SpeedOverflows", "[Level1]\nSkarle=no\nSpeed=99999999999\nPim=0,0\n" + goodTracks, "",
     "DoorVaultData.dat Level1: Speed = \"99999999999\": not a number from 0 to 740"},
    {"SockTimeOverflows", "[Level1]\nSkarle=no\nhobbinaxSockTime=3000000\nPim=0,0\n" + goodTracks, "",
     "DoorVaultData.dat Level1: hobbinaxSockTime = \"3000000\": not a number from 0 to 2147483"},
    {"NegativeSkarleReturns", "[Level1]\nSkarle=no\nSkarleReturns=-5\nPim=0,0\n" + goodTracks, "",
     "DoorVaultData.dat Level1: SkarleReturns = \"-5\": not a number from 0 to 2147483"},
    {"SocksOverflow", "[Level1]\nSkarle=no\nSocks=4294967297\nPim=0,0\n" + goodTracks, "",
     "DoorVaultData.dat Level1: Socks = \"4294967297\": not a number from 0 to 640"},
    // Found on the way to the next level: the level just won is taken apart
    // first, and the program still ends cleanly.
    {"AfterAWin",
     "[Level1]\nSpeed=0\nSkarle=no\nPim=0,1\n" + goodTracks + "\n[Level2]\nSkarle=no\nPim=9,9\n" + goodTracks,
     "600 key right\n1800 key space\n", "DoorVaultData.dat Level2: Pim = \"9,9\": no door of the level"},
};
INSTANTIATE_TEST_SUITE_P(DoorVault, BadLevelData, ::testing::ValuesIn(badLevelCases), ZibTest::caseName);

} // namespace
