// The scream collection through the real main loop headless: a canister's road
// down its pipe into a tube or onto the floor, the tray dragged under it, the
// tubes capped with space, and levels won and lost.
#include "activities/screamcollection/scream_collection.h"

#include "engine/graphics/screen.h"

#include "engine/core/scene.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/records.h"
#include "tests/support/renew.h"
#include "tests/activities/screamcollection/scream_collection_probe.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using GameTest::picture;

constexpr int stageW = 320, stageH = 240;     // the floor lies at 240 / 2 - 50 = 70
constexpr int trayX = 0, trayY = 40;
constexpr int glassOffset = 15;                 // the laugh glass left of the tray's centre, the scream glass right
constexpr int glassY = 30;
constexpr int pipeX = 0;                        // pipe 3, the only one the levels open

// The locker as the activity sees it: it counts its visits.
class LockerProbe : public Base_Scene {
public:
    LockerProbe() : Base_Scene("Locker") {}
    void begin() override { ++entries; }
    int entries = 0;
};
LockerProbe lockerProbe;

struct Frame {
    int at = 0;
    int level = 0;
    bool started = false;
    int wastage = 0;
    int canisters = 0;
    bool floodShown = false;
    bool cursorShown = false;
    int trayX = 0;
    bool countDone[2] = {false, false};
    int countFrame[2] = {-1, -1};
    std::string scene;
    std::string voice;
};

class ScreamCollectionRun : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        ZibTest::renew(screamCollection);
        lockerProbe.entries = 0;
        goodCanisterRun = 0;

        Assets::WadWriter shared;
        shared.add(picture("bg4h_100", stageW, stageH, 0xFF202020u, 0, 0, 1000));
        GameTest::addActivityFrame(
            shared, {.buttonW = 30, .buttonH = 20, .buttonX = 140, .y = -105, .numberX = 100, .numberSize = 10});
        write("data/activity.wad", shared.bytes());

        Assets::WadWriter room;
        auto addFrames = [&room](const std::string& name, int count, int w, int h, std::uint32_t argb, int x, int y) {
            for (int k = 1; k <= count; ++k) {
                char frameName[32];
                std::snprintf(frameName, sizeof frameName, "%s%2.2d", name.c_str(), k);
                room.add(picture(frameName, w, h, argb + static_cast<unsigned>(k), x, y));
            }
        };
        room.add(picture("ly4hcb_001", 80, 10, 0xFF404040u, 0, 100));
        addFrames("ly4hcn_y", 5, 10, 10, 0xFFFFFF00u, -60, 100);
        addFrames("ly4hcn_r", 5, 10, 10, 0xFFFF0000u, 60, 100);
        room.add(picture("ly4hcn_y00", 10, 10, 0xFF808000u, -60, 100));
        room.add(picture("ly4hcn_r00", 10, 10, 0xFF800000u, 60, 100));
        const int pipes[8] = {3, 7, 2, 6, 4, 8, 1, 5};
        const char* covers[8] = {"ly4hP_003", "ly4hP_006", "ly4hP_002", "ly4hP_005",
                                 "ly4hP_004", "ly4hP_007", "ly4hP_001", "ly4hPT_000"};
        for (int i = 0; i < 8; ++i) {
            const int x = pipes[i] == 3 ? pipeX : -140 + 35 * i;
            room.add(picture("ly4ht" + std::to_string(pipes[i]) + "_100", 14, 8, 0xFF606060u, x, -110));
            room.add(picture("bg4hu" + std::to_string(pipes[i]) + "_001", 14, 8, 0xFF505050u, x, -114));
            room.add(picture(covers[i], 14, 8, 0xFF303030u, x, -110));
        }
        addFrames("ly4har_0", 4, 10, 30, 0xFF00FF00u, 140, 0);
        addFrames("fx4hcd_0", 3, 320, 40, 0xFF0000FFu, 0, 100);
        room.add(picture("ly4hct_001", 60, 16, 0xFFA0A0A0u, trayX, trayY));
        room.add(picture("ly4htg_001", 10, 20, 0xFFE0E0E0u, trayX - glassOffset, glassY));
        room.add(picture("ly4htg_002", 10, 20, 0xFFE0E0E0u, trayX + glassOffset, glassY));
        room.add(picture("ly4hcp_y01", 10, 4, 0xFFFFFF00u, trayX - glassOffset, glassY - 10));
        room.add(picture("ly4hcp_r01", 10, 4, 0xFFFF0000u, trayX + glassOffset, glassY - 10));
        addFrames("ly4hmt_a", 11, 6, 16, 0xFFFFFF00u, trayX - glassOffset, glassY);
        addFrames("ly4hmt_c", 11, 6, 16, 0xFFFF0000u, trayX + glassOffset, glassY);
        room.add(picture("ly4hnw_001", 20, 20, 0x80FFFFFFu, -120, 60));
        // Pipe 3: a start picture whose top edge is the path's first row, and a
        // path one pixel wide straight down to the pipe end at y -60.
        for (int i = 0; i < 8; ++i) {
            const int x = pipes[i] == 3 ? pipeX : -140 + 35 * i;
            room.add(picture("bg4hs" + std::to_string(pipes[i]) + "_001", 10, 10, 0xFF00FFFFu, x, -100));
            room.add(picture("bg4hp" + std::to_string(pipes[i]) + "_001", 1, 46, 0xFFFFFFFFu, x, -82));
        }
        // The trash and four-tube trays, their tubes side by side 20 apart.
        room.add(picture("ly4hct_002", 80, 16, 0xFFA0A0A0u, trayX, trayY));
        room.add(picture("ly4hct_003", 100, 16, 0xFFA0A0A0u, trayX, trayY));
        const char* glasses[4] = {"ly4htg_b02", "ly4htg_b01", "ly4htg_b03", "ly4htg_b04"};
        for (int i = 0; i < 4; ++i) {
            room.add(picture(glasses[i], 10, 20, 0xFFE0E0E0u, -30 + 20 * i, glassY));
        }
        const char* caps[4] = {"ly4hcp_g01", "ly4hcp_p01", "ly4hcp_e01", "ly4hcp_r02"};
        for (const char* cap : caps) {
            room.add(picture(cap, 10, 4, 0xFF00FF00u, 0, glassY - 10));
        }
        for (const char* meter : {"ly4hmt_b", "ly4hmt_d", "ly4hmt_e", "ly4hmt_f"}) {
            addFrames(meter, 11, 6, 16, 0xFF00FFFFu, 0, glassY);
        }
        for (const char* kind : {"l", "s", "b", "n"}) {
            room.add(picture(std::string("ga4h") + kind + "_001", 10, 10, 0xFFFF8000u));
        }
        for (const char* name : {"ly4heb_n", "ly4hrb_n", "ly4hbb_n", "ly4hgb_n"}) {
            addFrames(name, 2, 10, 10, 0xFFFF8000u, 0, 0);
        }
        for (const char* name : {"ly4hes_bn", "ly4hrs_bn", "ly4hbs_bn", "ly4hgs_bn"}) {
            addFrames(name, 2, 16, 4, 0xFF8000FFu, 0, 0);
        }
        for (const char* name : {"ga4hes_na1", "ga4hrs_na1", "ga4hbs_na1", "ga4hgs_na1"}) {
            room.add(picture(name, 10, 6, 0xFF80FF80u));
        }
        addFrames("ga4hex_0", 3, 20, 20, 0xFFFFFFFFu, 0, 0);
        write("data/ScreamCollection.wad", room.bytes());
    }

    void writeRecords(int maxLevel, int currentLevel)
    {
        std::string text = "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n[Gaddle]\r\nCards\r\n\tScreamCollection\r\n";
        text += "\t\tMaxLevel=" + std::to_string(maxLevel) + "\r\n\t\tCurrentLevel=" + std::to_string(currentLevel) +
                "\r\n\t\tKeyCardsGiven=0\r\nTimePlaying=0\r\n\r\n";
        write("grumkins.dat", Assets::Bytes(text.begin(), text.end()));
    }

    void writeLevels(const std::string& text) { writeText("ScreamCollectionData.dat", ZibTest::crlf(text)); }

    int play(const std::string& script, int runLimit)
    {
        stage.afterFrame = [this] {
            using Probe = ScreamCollectionProbe;
            Frame f;
            f.at = static_cast<int>(backend.elapsed);
            f.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            f.level = PlayerProfile::instance()->currentLevel("ScreamCollection");
            f.started = Probe::started();
            f.wastage = Probe::wastage();
            f.canisters = static_cast<int>(Probe::canisters().size());
            f.floodShown = Probe::flooding();
            f.cursorShown = screamCollection.cursor.visible;
            f.trayX = Probe::tray().x;
            f.countDone[0] = Probe::countDone(0);
            f.voice = voiceChannel.name();
            f.countDone[1] = Probe::countDone(1);
            f.countFrame[0] = Probe::countFrame(0);
            f.countFrame[1] = Probe::countFrame(1);
            frames.push_back(f);
            if (onFrame) {
                onFrame();
            }
        };
        return run(stage, script, runLimit);
    }

    std::string at(int x, int y) const { return SceneRun::at(stage, x, y); }

    // Grabs the tray at ms and lets go within a second: it stays on the pointer.
    std::string grab(int ms) const
    {
        return std::to_string(ms) + " press left " + at(trayX, trayY) + "\n" + std::to_string(ms + 100) + " release left " +
               at(trayX, trayY) + "\n";
    }

    void queueMouseMove(int stageX)
    {
        plat::Event move;
        move.kind = plat::EventKind::MouseMove;
        move.x = stageX + stageW / 2;
        move.y = trayY + stageH / 2;
        backend.queue(move);
    }

    void queueSpace()
    {
        plat::Event key;
        key.kind = plat::EventKind::KeyDown;
        key.code = 0x20;
        backend.queue(key);
        key.kind = plat::EventKind::KeyUp;
        backend.queue(key);
    }

    GameTest::RecordingStage stage{"ScreamCollection", stageW, stageH};
    std::vector<Frame> frames;
    std::function<void()> onFrame;
};

std::string levels(int wastage)
{
    return "[Level1]\n"
                            "speed=5\n"
                            "TimeBetweenCanisters=1500\n"
                            "Tubes=1\n"
                            "TubeWindows=0\n"
                            "Laughs=1\n"
                            "Screams=1\n"
                            "Trash=0\n"
                            "FillIncrement=10\n"
                            "Wastage=" + std::to_string(wastage) + "\n"
                            "\n"
                            "[Level2]\n"
                            "Laughs=2\n"
                            "Screams=2\n";
}

TEST_F(ScreamCollectionRun, NothingComesDownBeforeTheTrayIsGrabbed)
{
    writeRecords(1, 1);
    writeLevels(levels(1));
    ASSERT_EQ(play("", 4000), 0) << backend.debugText();
    ASSERT_FALSE(frames.empty());
    for (const Frame& f : frames) {
        ASSERT_FALSE(f.started) << f.at;
        ASSERT_EQ(f.canisters, 0) << f.at;
        ASSERT_EQ(f.wastage, 0) << f.at;
    }
    EXPECT_FALSE(played("vo4hMH_002"));
}

TEST_F(ScreamCollectionRun, APuddleAtTheWastageLimitFloodsAndStartsTheLevelAgain)
{
    writeRecords(1, 1);
    writeLevels(levels(1));
    // The tray is grabbed and left where it stands: both glasses lie beside the pipe.
    ASSERT_EQ(play(grab(300), 6000), 0) << backend.debugText();
    int puddleAt = -1, floodAt = -1, restartAt = -1;
    for (const Frame& f : frames) {
        if (puddleAt < 0 && f.wastage == 1) {
            puddleAt = f.at;
        }
        if (floodAt < 0 && f.floodShown) {
            floodAt = f.at;
        }
        if (floodAt >= 0 && restartAt < 0 && !f.started) {
            restartAt = f.at;
            EXPECT_EQ(f.wastage, 0);
            EXPECT_FALSE(f.floodShown);
        }
    }
    ASSERT_GT(puddleAt, 300);
    // 1500 ms to the first spawn, then about a second along the pipe and down to the floor.
    EXPECT_LT(puddleAt, 300 + 1500 + 1500);
    ASSERT_GE(floodAt, puddleAt);
    ASSERT_GT(restartAt, floodAt);
    EXPECT_TRUE(played("vo4hMS_003"));
    EXPECT_EQ(frames.back().level, 1) << "a lost level is played again";
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("ScreamCollection"), 1);
}

// The loss comes with the puddle that reaches the limit, not one before or after.
TEST_F(ScreamCollectionRun, TheFloodComesInTheFrameTheWastageReachesTheLimit)
{
    writeRecords(1, 1);
    writeLevels(levels(2));
    ASSERT_EQ(play(grab(300), 8000), 0) << backend.debugText();
    int reachedAt = -1;
    const Frame* firstFlood = nullptr;
    for (const Frame& f : frames) {
        if (reachedAt < 0 && f.wastage >= 2) {
            reachedAt = f.at;
        }
        if (firstFlood == nullptr && f.floodShown) {
            firstFlood = &f;
        }
    }
    ASSERT_GE(reachedAt, 0) << "two puddles lay on the floor";
    ASSERT_NE(firstFlood, nullptr);
    EXPECT_EQ(firstFlood->wastage, 2) << "at " << firstFlood->at;
    EXPECT_GE(firstFlood->at, reachedAt);
    EXPECT_LE(firstFlood->at, reachedAt + 100) << "the next check of the scene";
    EXPECT_TRUE(played("vo4hMS_003"));
}

TEST_F(ScreamCollectionRun, CanistersCaughtAndCappedWinTheLevel)
{
    writeRecords(1, 1);
    writeLevels(levels(5));
    for (int k = 1; k <= 5; ++k) {
        write("audio/vo4hMC_00" + std::to_string(k) + ".wv6", GameTest::tone(300));
    }
    bool spacePending = false;
    int lastAligned = -1;
    onFrame = [&] {
        using Probe = ScreamCollectionProbe;
        if (!Probe::started() || Probe::tubeCount() != 2 || frames.back().level != 1) {
            return;
        }
        // The tray follows the pointer: put the glass of the falling kind under the pipe.
        for (const MoveBlob* canister : Probe::canisters()) {
            if (canister->isDone() || canister->hasSplashed()) {
                continue;
            }
            const std::size_t tube = std::strcmp(canister->pictureName(), "ga4hl_001") == 0 ? 0 : 1;
            const int dx = pipeX - Probe::glass(tube).x;
            if (dx != 0 && lastAligned != static_cast<int>(frames.size())) {
                queueMouseMove(Probe::lastMouseX() + dx);
                lastAligned = static_cast<int>(frames.size()) + 3;
            }
            break;
        }
        bool full = false;
        for (std::size_t i = 0; i < Probe::tubeCount(); ++i) {
            const Ombrel::Animation& meter = Probe::meter(i);
            // A collected tube stays capped and full.
            full = full || (Probe::glass(i).visible && meter.currentFrame() == meter.frameCount() - 1);
        }
        if (full && !spacePending) {
            queueSpace();
            spacePending = true;
        } else if (!full) {
            spacePending = false;
        }
    };
    ASSERT_EQ(play(grab(300), 12000), 0) << backend.debugText();
    int laughDone = -1, screamDone = -1, level2 = -1;
    for (const Frame& f : frames) {
        if (laughDone < 0 && f.countDone[0]) {
            laughDone = f.at;
        }
        if (screamDone < 0 && f.countDone[1]) {
            screamDone = f.at;
        }
        // The win line plays with both counts still finished; level 2 begins after it.
        if (level2 < 0 && f.level == 2 && !f.countDone[0] && !f.countDone[1]) {
            level2 = f.at;
        }
    }
    ASSERT_GT(laughDone, 0);
    ASSERT_GT(screamDone, 0);
    // The win line (a 300 ms tone, which the channel plays out for about 1.5 s) comes in between.
    ASSERT_GT(level2, std::max(laughDone, screamDone) + 300);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("ScreamCollection"), 2);
    bool winVoice = false;
    for (const std::string& name : voicesPlayed()) {
        winVoice = winVoice || name.rfind("vo4hMC_0", 0) == 0;
    }
    EXPECT_TRUE(winVoice);
    EXPECT_FALSE(played("vo4hMS_003"));
    // Level 2 starts with both counts at two and the tray back where it was designed.
    const Frame& last = frames[frames.size() - 2];
    EXPECT_EQ(last.level, 2);
    EXPECT_FALSE(last.countDone[0]);
    EXPECT_FALSE(last.countDone[1]);
    EXPECT_EQ(last.countFrame[0], 1);
    EXPECT_EQ(last.countFrame[1], 1);
    EXPECT_EQ(ScreamCollectionProbe::wastageLimit(), 5) << "Wastage keeps the previous level's value";
}

TEST_F(ScreamCollectionRun, AMissingLevelSendsTheChildToTheLockerAtLevelOne)
{
    writeRecords(4, 3);
    writeLevels(levels(1));
    ASSERT_EQ(play("", 1500), 0) << backend.debugText();
    EXPECT_GE(lockerProbe.entries, 1);
    EXPECT_EQ(frames.back().scene, "Locker");
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ScreamCollection"), 1);
}

// ---- Canisters and the tubes ----

const char* const rackLevels = "[Level1]\n"
                               "speed=5\nTimeBetweenCanisters=100000\nTubes=8\nTubeWindows=0\n"
                               "Laughs=1\nScreams=1\nTrash=1\nWastage=9\n"
                               "\n"
                               "[Level2]\n"
                               "speed=5\nTimeBetweenCanisters=100000\nTubes=8\nTubeWindows=0\n"
                               "Burps=1\nLaughs=1\nSneezes=1\nScreams=1\nTrash=0\nWastage=9\n";

struct RuleCase {
    const char* kind;       // canister picture
    const char* glass;
    int meterAfter;         // the tube's meter, from frame 2 of 0..10
    bool explodes;
    int wasted;             // wastage added
    const char* voices;     // the voices it may ask for ("a|b"), empty: none
};

// A tray of a layout's tubes that the test owns, every glass shown where its
// picture puts it, and the client of the canisters made for it: it keeps the
// voices they ask for and the hints they want. The canisters come down pipe 3.
class TestRack : public Ombrel::Task {
public:
    TestRack(ScreamCollection::TubeLayout layout, int fillIncrement)
        : trash(layout == ScreamCollection::trashTubes ? 1 : 0), fill(fillIncrement)
    {
        const ScreamRackLayout& spec = screamRackLayout(layout);
        for (const ScreamTube& tube : spec.tubes) {
            glasses.push_back(std::make_unique<Ombrel::Image>(tube.glass));
            glasses.back()->load();
            meters.push_back(std::make_unique<Ombrel::Animation>(tube.meter));
            meters.back()->load();
        }
        for (const char* kind : spec.kinds) {
            kinds.emplace_back(kind);
        }
        mouth.load();
        pipes.push_back({3, 1, &mouth});
    }

    // A canister of the kind, drawn again until that kind comes (any kind may come).
    std::unique_ptr<MoveBlob> canister(const char* kind)
    {
        for (int tries = 0; tries < 500; ++tries) {
            auto blob = std::make_unique<MoveBlob>(&screen, &glasses, &meters, &wastage, 5, kinds, pipes,
                                                   std::vector<Ombrel::Sound*>{}, trash, this, 0, fill);
            if (std::strcmp(blob->pictureName(), kind) == 0) {
                return blob;
            }
        }
        ADD_FAILURE() << "no canister of " << kind;
        return nullptr;
    }

    // The tube whose glass has that picture; the tube count when none has.
    std::size_t tube(const char* glass) const
    {
        for (std::size_t i = 0; i < glasses.size(); ++i) {
            if (std::strcmp(glasses[i]->name(), glass) == 0) {
                return i;
            }
        }
        return glasses.size();
    }

    // The canister out of its pipe right over the tube's glass, landing.
    static bool dropInto(MoveBlob& blob, const Ombrel::Image& glass)
    {
        blob.leavePipe(glass.x, glass.y);
        return blob.landInTube();
    }

    void onNotify(Ombrel::Service* sender) override
    {
        const auto* blob = static_cast<const MoveBlob*>(sender);
        if (blob->lastState() == MoveBlob::playVoice) {
            voices.emplace_back(canisterVoices[blob->lastArgument()]);
        } else if (blob->lastState() == MoveBlob::hintWanted) {
            ++hints;
        }
    }

    Ombrel::Screen screen{0, 0, 0, 0, 0, true, true};
    TubeGlasses glasses;
    TubeMeters meters;
    std::vector<Kestrum::String> kinds;
    Ombrel::Image mouth{"ly4ht3_100"};
    std::vector<PipeMouth> pipes;
    int trash;
    int fill;
    int wastage = 0;
    std::vector<std::string> voices;
    int hints = 0;
};

// The voices asked for since `from`, joined by commas.
std::string askedSince(const std::vector<std::string>& voices, std::size_t from)
{
    std::string asked;
    for (std::size_t i = from; i < voices.size(); ++i) {
        asked += (asked.empty() ? "" : ",") + voices[i];
    }
    return asked;
}

class ScreamRack : public ScreamCollectionRun {
protected:
    // Runs check once the scene is up on level 1 of the data (the pictures are there to load).
    void whenUp(const std::function<void()>& check, const char* data = rackLevels)
    {
        writeRecords(1, 1);
        writeLevels(data);
        bool ran = false;
        onFrame = [&] {
            if (frames.size() == 5 && !ran) {
                ran = true;
                check();
            }
        };
        ASSERT_EQ(play("", 300), 0) << backend.debugText();
        EXPECT_TRUE(ran);
    }

    // Drops a canister of each case's kind straight onto its glass, the meter at frame 2.
    void runRules(ScreamCollection::TubeLayout layout, const std::vector<RuleCase>& cases)
    {
        whenUp([&] {
            TestRack rack(layout, 1);
            for (const RuleCase& c : cases) {
                const std::size_t tube = rack.tube(c.glass);
                ASSERT_LT(tube, rack.glasses.size()) << c.glass;
                Ombrel::Animation& meter = *rack.meters[tube];
                meter.setFrame(2);
                const int wastageBefore = rack.wastage;
                const std::size_t voicesBefore = rack.voices.size();
                const std::unique_ptr<MoveBlob> blob = rack.canister(c.kind);
                ASSERT_NE(blob, nullptr);
                const std::string what = std::string(c.kind) + " into " + c.glass;
                EXPECT_TRUE(TestRack::dropInto(*blob, *rack.glasses[tube])) << what;
                EXPECT_EQ(meter.currentFrame(), c.meterAfter) << what;
                EXPECT_EQ(blob->blowsUp(), c.explodes) << what;
                EXPECT_EQ(rack.wastage - wastageBefore, c.wasted) << what;
                const std::string asked = askedSince(rack.voices, voicesBefore);
                if (c.voices[0] == 0) {
                    EXPECT_EQ(asked, "") << what;
                } else {
                    EXPECT_NE((std::string("|") + c.voices + "|").find("|" + asked + "|"), std::string::npos)
                        << what << " asked for " << asked;
                }
            }
        });
    }
};

TEST_F(ScreamRack, TrashLayoutJudgesEveryKindInEveryTube)
{
    runRules(ScreamCollection::trashTubes, {
                    {"ga4hb_001", "ly4htg_b02", 3, false, 0, ""},
                    {"ga4hb_001", "ly4htg_b01", 2, true, 0, "vo4hML_001"},
                    {"ga4hb_001", "ly4htg_b03", 2, true, 0, "vo4hME_001"},
                    {"ga4hn_001", "ly4htg_b02", 3, false, 0, ""},   // the trash tube takes sneezes
                    {"ga4hn_001", "ly4htg_b01", 0, false, 0, ""},
                    {"ga4hn_001", "ly4htg_b03", 0, false, 0, ""},
                    {"ga4hl_001", "ly4htg_b01", 3, false, 0, ""},
                    {"ga4hl_001", "ly4htg_b02", 2, false, 1, "vo4hMW_001|vo4hMW_002"},
                    {"ga4hl_001", "ly4htg_b03", 1, false, 0, ""},
                    {"ga4hs_001", "ly4htg_b03", 3, false, 0, ""},
                    {"ga4hs_001", "ly4htg_b01", 1, false, 0, ""},
                    {"ga4hs_001", "ly4htg_b02", 2, false, 1, "vo4hMW_001|vo4hMW_002"},
                });
}

TEST_F(ScreamRack, FourTubeLayoutJudgesEveryKindInEveryTube)
{
    runRules(ScreamCollection::fourTubes, {
                    {"ga4hb_001", "ly4htg_b02", 3, false, 0, ""},
                    {"ga4hb_001", "ly4htg_b01", 2, true, 0, "vo4hML_001"},
                    {"ga4hb_001", "ly4htg_b03", 2, true, 0, "vo4hMD_001|vo4hMD_002"},
                    {"ga4hb_001", "ly4htg_b04", 2, true, 0, "vo4hME_001"},
                    {"ga4hn_001", "ly4htg_b03", 3, false, 0, ""},
                    {"ga4hn_001", "ly4htg_b01", 0, false, 0, ""},
                    {"ga4hn_001", "ly4htg_b02", 2, true, 0, "vo4hMF_001"},
                    {"ga4hn_001", "ly4htg_b04", 0, false, 0, ""},
                    {"ga4hl_001", "ly4htg_b01", 3, false, 0, ""},
                    {"ga4hl_001", "ly4htg_b02", 2, true, 0, "vo4hMF_001"},
                    {"ga4hl_001", "ly4htg_b03", 2, false, 1, "vo4hMW_001|vo4hMW_002"},
                    {"ga4hl_001", "ly4htg_b04", 1, false, 0, ""},
                    {"ga4hs_001", "ly4htg_b04", 3, false, 0, ""},
                    {"ga4hs_001", "ly4htg_b01", 1, false, 0, ""},
                    {"ga4hs_001", "ly4htg_b02", 2, true, 0, "vo4hMF_001"},
                    {"ga4hs_001", "ly4htg_b03", 2, false, 1, "vo4hMW_001|vo4hMW_002"},
                });
}

TEST_F(ScreamRack, AFullTubeEmptiesForGoodKindsAndWastesForTrash)
{
    whenUp([&] {
        TestRack rack(ScreamCollection::trashTubes, 1);
        const struct {
            const char* kind;
            std::size_t tube;
            int meterAfter;
            int wasted;
            const char* voices;
        } cases[] = {
            {"ga4hl_001", 1, 0, 0, "vo4hMO_001"},                 // laughs into the full laugh tube
            {"ga4hs_001", 2, 0, 0, "vo4hMO_001"},                 // screams into the full scream tube
            {"ga4hb_001", 0, 10, 1, "vo4hMO_002|vo4hMO_003"},     // the full trash tube: wasted for good
        };
        for (const auto& c : cases) {
            rack.meters[c.tube]->setFrame(10);     // full: frames 0 to 10
            const int wastageBefore = rack.wastage;
            const int hintsBefore = rack.hints;
            const std::size_t voicesBefore = rack.voices.size();
            const std::unique_ptr<MoveBlob> blob = rack.canister(c.kind);
            ASSERT_NE(blob, nullptr);
            EXPECT_TRUE(TestRack::dropInto(*blob, *rack.glasses[c.tube])) << c.kind;
            EXPECT_EQ(rack.meters[c.tube]->currentFrame(), c.meterAfter) << c.kind;
            EXPECT_EQ(rack.wastage - wastageBefore, c.wasted) << c.kind;
            EXPECT_EQ(rack.hints, hintsBefore + 1) << c.kind << ": the hint is wanted";
            ASSERT_GT(rack.voices.size(), voicesBefore) << c.kind;
            EXPECT_NE((std::string("|") + c.voices + "|").find("|" + rack.voices[voicesBefore] + "|"), std::string::npos)
                << c.kind << " asked for " << rack.voices[voicesBefore];
        }
    });
}

TEST_F(ScreamRack, GoodCanistersComeFirstAndNeverThroughTheTrashPipe)
{
    int made = 0, fromTrashPipe = 0, runsBroken = 0;
    whenUp([&] {
        ASSERT_EQ(ScreamCollectionProbe::trashRatio(), 7);
        for (int k = 0; k < 300; ++k) {
            const int runBefore = goodCanisterRun;
            const std::unique_ptr<MoveBlob> blob = screamCollection.makeCanister(5);
            ++made;
            const std::string kind = blob->pictureName();
            const bool good = kind == "ga4hl_001" || kind == "ga4hs_001";
            if (blob->pipeNumber() == 5) {
                ++fromTrashPipe;
                EXPECT_NE(kind, "ga4hs_001") << "screams never come from the trash pipe";
            }
            if (runBefore < 7) {
                EXPECT_TRUE(good) << kind << " with a run of " << runBefore;
                EXPECT_NE(blob->pipeNumber(), 5) << "the trash pipe with a run of " << runBefore;
                EXPECT_EQ(goodCanisterRun, runBefore + 1);
            } else if (!good) {
                EXPECT_EQ(goodCanisterRun, 0) << kind << " ends the run";
                ++runsBroken;
            }
        }
    });
    EXPECT_EQ(made, 300);
    EXPECT_GT(fromTrashPipe, 0);
    EXPECT_GT(runsBroken, 0);
}

TEST_F(ScreamRack, DrainingStopsAtAnEmptyTube)
{
    // FillIncrement 3: the meters start at frame 1, and a drain from frame 2 would pass below empty.
    whenUp([&] {
        TestRack rack(ScreamCollection::trashTubes, 3);
        const struct {
            int before;
            int after;
        } cases[] = {{2, 0}, {1, 1}, {7, 4}, {0, 0}};
        for (const auto& c : cases) {
            Ombrel::Animation& meter = *rack.meters[2];     // the scream tube; a laugh drains it
            meter.setFrame(c.before);
            const std::unique_ptr<MoveBlob> blob = rack.canister("ga4hl_001");
            ASSERT_NE(blob, nullptr);
            ASSERT_EQ(blob->meterStartFrame(), 1);
            EXPECT_TRUE(TestRack::dropInto(*blob, *rack.glasses[2]));
            EXPECT_EQ(meter.currentFrame(), c.after) << "from frame " << c.before;
        }
    });
}

TEST_F(ScreamRack, TheTrashPipeAloneStillGivesCanisters)
{
    // Tubes 0 in the trash layout leaves only pipe 5 open; a run below TrashRatio cannot avoid it.
    whenUp(
        [] {
            for (int k = 0; k < 20; ++k) {
                const std::unique_ptr<MoveBlob> blob = screamCollection.makeCanister(5);
                EXPECT_EQ(blob->pipeNumber(), 5);
                EXPECT_NE(std::string(blob->pictureName()), "ga4hs_001");
            }
        },
        "[Level1]\nspeed=5\nTimeBetweenCanisters=100000\nTubes=0\nLaughs=1\nScreams=1\nTrash=1\nWastage=9\n");
}

TEST_F(ScreamCollectionRun, ABurpInTheLaughTubeBlowsUpAndStartsTheLevelAgain)
{
    writeRecords(1, 1);
    // TrashRatio 0: burps and sneezes may come at once.
    writeLevels("[Level1]\nspeed=5\nTimeBetweenCanisters=600\nTubes=1\nLaughs=3\nScreams=3\nTrash=1\n"
                "Wastage=50\nTrashRatio=0\n");
    int lastAligned = -1;
    int explosionAt = -1;
    onFrame = [&] {
        using Probe = ScreamCollectionProbe;
        if (!Probe::started() || Probe::tubeCount() != 3) {
            return;
        }
        for (const MoveBlob* canister : Probe::canisters()) {
            if (explosionAt < 0 && Probe::exploding(*canister)) {
                explosionAt = frames.back().at;
            }
        }
        // Every canister goes into the laugh tube ("ly4htg_b01", the second of the rack).
        const int dx = pipeX - Probe::glass(1).x;
        if (dx != 0 && lastAligned < static_cast<int>(frames.size())) {
            queueMouseMove(Probe::lastMouseX() + dx);
            lastAligned = static_cast<int>(frames.size()) + 3;
        }
    };
    ASSERT_EQ(play(grab(300), 30000), 0) << backend.debugText();
    ASSERT_GT(explosionAt, 300) << "no burp came in 30 s";
    EXPECT_TRUE(played("vo4hML_001"));
    int restartAt = -1;
    for (const Frame& f : frames) {
        if (f.at > explosionAt && !f.started) {
            restartAt = f.at;
            break;
        }
    }
    EXPECT_GT(restartAt, explosionAt) << "the level starts again after the explosion";
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ScreamCollection"), 1);
    EXPECT_FALSE(played("vo4hMS_003"));
}

TEST_F(ScreamCollectionRun, AQuickReleaseKeepsTheTrayOnThePointerUntilALateReleaseOrTenQuietSeconds)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nspeed=5\nTimeBetweenCanisters=100000\nTubes=1\nLaughs=1\nScreams=1\nWastage=50\n");
    const std::string script = grab(300) +                        // released within a second: still held
                               "800 move " + at(20, trayY) + "\n" +
                               "1600 press left " + at(20, trayY) + "\n" +     // the cursor comes back
                               "1700 release left " + at(20, trayY) + "\n" +   // over a second after the grab
                               "2000 move " + at(60, trayY) + "\n" +
                               "3000 press left " + at(20, trayY) + "\n" +     // grabbed again, let go at once
                               "3100 release left " + at(20, trayY) + "\n" +
                               "3500 move " + at(-10, trayY) + "\n" +
                               "15000 move " + at(40, trayY) + "\n";          // after ten quiet seconds
    ASSERT_EQ(play(script, 16000), 0) << backend.debugText();
    auto frameAt = [this](int ms) -> const Frame& {
        for (const Frame& f : frames) {
            if (f.at >= ms) {
                return f;
            }
        }
        return frames.back();
    };
    const struct {
        int at;
        int trayX;
        bool cursorShown;
    } cases[] = {
        {250, 0, true},     // before the grab
        {500, 0, false},    // grabbed: the cursor hidden, the tray's centre taken as the pointer's
        {900, 20, false},   // follows the pointer without a button
        {1650, 20, true},   // a press while dragging shows the cursor
        {2100, 20, true},   // let go more than a second after the grab: no longer dragged
        {3600, -10, false}, // the second grab holds it again
        {14000, -10, true}, // ten seconds without mouse events: the cursor is back, the tray let go
        {15100, -10, true},
    };
    for (const auto& c : cases) {
        const Frame& f = frameAt(c.at);
        EXPECT_EQ(f.trayX, c.trayX) << "at " << c.at;
        EXPECT_EQ(f.cursorShown, c.cursorShown) << "at " << c.at;
    }
}

// The level file over nested or missing ends the program in order.
ZIB_LEVEL_FILE_FAULT_TESTS(ScreamCollectionRun, "ScreamCollection", "ScreamCollectionData", writeRecords(1, 1))

} // namespace
