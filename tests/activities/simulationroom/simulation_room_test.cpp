// The simulation room through the real main loop headless: the level data (rows,
// cells, toys, wide rooms), the spotlight's moves and bumps, pushes, the exit,
// a talking obstacle, and what a won or lost level leaves in the records.
#include "activities/simulationroom/simulation_room.h"
#include "engine/core/scene.h"
#include "game/game_state.h"
#include "game/level_screen.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/records.h"
#include "tests/support/renew.h"
#include "tests/support/cases.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The room's state a player cannot see in a frame, read only.
struct SimulationRoomProbe {
    // The accessors for the room's own state go through this const reference, so reading through
    // them cannot change its fields.
    static const SimulationRoom& room() { return simulationRoom; }
    static int column() { return room().column; }
    static int row() { return room().row; }
    static bool started() { return room().started != 0; }
    static bool wide() { return room().wide != 0; }
    static bool talked() { return room().talked != 0; }
    static bool exitReached() { return room().exitReached != 0; }
    static const FloorMap& floorMap() { return room().floorMap; }
    static const Ombrel::Image& roomFrame() { return room().roomFrame; }
    static const char* closingName() { return room().closing.name(); }
    // The windows: null before the level is built.
    static const ViewPort* dimView() { return room().dimView.get(); }
    static const ViewPort* darkView() { return room().darkView.get(); }
    // A window's place on the stage is the x and y of this picture, which is what the recorded
    // frames keep.
    static const Ombrel::Image& window(const ViewPort& view) { return view.frame; }
    static bool moving(const ViewPort& view) { return view.moving != 0; }
    static const std::vector<std::unique_ptr<RoomToy>>& toys() { return room().toys; }
    static int kind(const RoomToy& toy) { return toy.kind; }
    static int direction(const RoomToy& toy) { return toy.direction; }
    static int column(const RoomToy& toy) { return toy.column; }
    static char letter(const RoomToy& toy) { return static_cast<char>(toy.letter); }
    static const Ombrel::Animation& animation(const RoomToy& toy) { return toy.animation; }
    static const char* soundName(const RoomToy& toy) { return toy.sound.name(); }
    static const char* voiceName(const RoomToy& toy) { return toy.voiceName.chars(); }
};

namespace {

using Probe = SimulationRoomProbe;
using GameTest::picture;
using GameTest::tone;

constexpr int stageW = 640, stageH = 480;
// Cell (0, 0) and the cell size, from the grid picture.
constexpr int gridX = -200, gridY = -100, cell = 40;
constexpr int frameDepth = 500;     // the room frame's, so toys lie at 600 (pushers 590)
// Length of the opening tone written in SetUp. The room may not open earlier, so scripts press
// their first key at 600 ms or later.
constexpr int jingleMs = 300;

// Column 14 gives -200 + 40 * 14 = 360, the position the wide room test starts from.
int cellX(int c) { return gridX + cell * c; }
int cellY(int r) { return gridY + cell * r; }

// One frame's state, copied by value, because the room moves on, rebuilds its toys and changes
// level while the tests do their checks only after the run.
struct Frame {
    int at = 0;
    int column = 0, row = 0;
    // These stay 0 as long as the windows do not exist.
    int dimX = 0, dimY = 0, darkX = 0, darkY = 0;
    bool moving = false;
    bool started = false;
    bool keys = false;
    int level = 0;
    int backgroundX = 0;
    int roomFrameX = 0;
    // Name of the voice in the channel. Playing the same line again does not change it, so repeats
    // have to be counted with voicesPlayed().
    std::string voice;
    std::vector<std::string> floorMap;
    // The three toy lists run in parallel: index i is the same toy in each, in the order of the
    // room's own list.
    std::vector<int> toyKinds;
    std::vector<int> toyXs;
    std::vector<int> toyColumns;
};

// Base for the room's tests. SetUp writes the pictures and sounds; a test then writes its records
// and levels, may set onFrame, and calls play(), which runs the scene and fills frames. The data
// files have to be in place before play(), since the room reads them while it runs.
class SimulationRoomRun : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        // Two backgrounds, and below two room frames, so that a test can tell by name whether the
        // narrow or the wide set was chosen.
        Assets::WadWriter shared;
        shared.add(picture("bg4f_100", stageW, stageH, 0xFF202020u, 0, 0, 1000));
        shared.add(picture("bg4f_200", stageW, stageH, 0xFF202040u, 0, 0, 1000));
        GameTest::addActivityFrame(shared, {});
        write("data/activity.wad", shared.bytes());

        Assets::WadWriter room;
        // The picture is placed with the same constants that cellX and cellY use, so the room's
        // cells and the expected positions shift together if the constants change.
        room.add(picture("ly4tg_000", cell, cell, 0xFF808080u, gridX, gridY, 900));
        room.add(picture("ly4f_200", 600, 400, 0xFF404040u, 0, 0, frameDepth));
        room.add(picture("ly4f_201", 600, 400, 0xFF404060u, 0, 0, frameDepth));
        for (const char* name : {"ly4f_400", "ly4f_401", "ly4f_500", "ly4f_501"}) {
            room.add(picture(name, cell, cell, 0x20FFFFFFu, 0, 0, 100));
        }
        // Builds ga4fk1_001 to ga4fk1_003 and the same for ga4fk2: one closing animation for
        // narrow rooms and one for wide ones.
        for (const char* name : {"ga4fk1_0", "ga4fk2_0"}) {
            for (int k = 1; k <= 3; ++k) {
                room.add(picture(std::string(name) + "0" + std::to_string(k), 100, 100, 0xFF00FF00u, 0, 0, 50));
            }
        }
        // Two frames for each toy letter used in the maps, such as ga4fbe_001 and ga4fbe_002 for
        // e. A test that puts a new letter on a map needs its pictures added here.
        for (const char letter : std::string("aeqwxyzr")) {
            for (int k = 1; k <= 2; ++k) {
                room.add(picture(std::string("ga4fb") + letter + "_00" + std::to_string(k), 30, 30, 0xFFFF0000u));
            }
        }
        write("data/SimulationRoom.wad", room.bytes());

        write("audio/fx4fFF_001.wv6", tone(jingleMs));
        for (const char* name : {"fx4fPB_001", "fx4fWN_001", "fx4fPF_001", "fx4fBp_001", "fx4fBe_001",
                                 "vo4fSH_001", "vo4fSH_002", "vo4fSH_003", "vo4fSS_001", "vo4fSS_002",
                                 "vo4fSW_001", "vo00MK_001", "vo4fSF_001"}) {
            write(std::string("audio/") + name + ".wv6", tone(100));
        }
        // Eight lines for a win. Any of them may be played, so the tests compare only the first
        // eight characters, vo4fSC_0.
        for (int k = 1; k <= 8; ++k) {
            write("audio/vo4fSC_00" + std::to_string(k) + ".wv6", tone(100));
        }
    }

    // Writes one player's records. Tabs give the nesting, so the levels of each activity must stay
    // two tabs deep below its name. MailRoom is there as a second activity beside the one under
    // test.
    void writeRecords(int maxLevel, int currentLevel)
    {
        std::string text = "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n[Gaddle]\r\nCards\r\n";
        text += "\tMailRoom\r\n\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n\t\tKeyCardsGiven=0\r\n";
        text += "\tSimulationRoom\r\n\t\tMaxLevel=" + std::to_string(maxLevel) + "\r\n\t\tCurrentLevel="
            + std::to_string(currentLevel) + "\r\n\t\tKeyCardsGiven=0\r\n";
        text += "TimePlaying=0\r\n\r\n";
        write("grumkins.dat", Assets::Bytes(text.begin(), text.end()));
    }

    void writeLevels(const std::string& text) { writeText("SimulationRoomData.dat", ZibTest::crlf(text)); }

    // Runs the room from its start under the script, recording every frame.
    int play(const std::string& script, int runLimit)
    {
        // Runs after each frame. The lambda holds this, which is fine as the stage is a member of
        // the same fixture.
        stage.afterFrame = [this] {
            Frame f;
            f.at = static_cast<int>(backend.elapsed);
            SimulationRoom& s = simulationRoom;
            f.column = Probe::column();
            f.row = Probe::row();
            if (const ViewPort *dim = Probe::dimView(), *dark = Probe::darkView(); dim != nullptr && dark != nullptr) {
                f.dimX = Probe::window(*dim).x;
                f.dimY = Probe::window(*dim).y;
                f.darkX = Probe::window(*dark).x;
                f.darkY = Probe::window(*dark).y;
                // Only the dim window is asked whether it moves; tests that care about the dark
                // one compare its position.
                f.moving = Probe::moving(*dim);
            }
            f.started = Probe::started();
            f.keys = s.keyboard.isActive();
            // Read from the profile on each frame, so a win shows up in the recording as a change
            // of level.
            f.level = PlayerProfile::instance()->currentLevel("SimulationRoom");
            f.backgroundX = s.background.x;
            f.roomFrameX = Probe::roomFrame().x;
            f.voice = voiceChannel.name();
            f.floorMap = Probe::floorMap();
            for (const std::unique_ptr<RoomToy>& toy : Probe::toys()) {
                f.toyKinds.push_back(Probe::kind(*toy));
                f.toyXs.push_back(Probe::animation(*toy).x);
                f.toyColumns.push_back(Probe::column(*toy));
            }
            // Stored before onFrame runs, so a hook finds the current frame in frames.back() and
            // the one before it at size() - 2.
            frames.push_back(f);
            if (onFrame) {
                onFrame();
            }
        };
        return run(stage, script, runLimit);
    }

    // Returns the earliest match, or null if there is none, so callers assert on the pointer
    // before using it. It points into frames and would dangle if another play() made the vector
    // grow.
    const Frame* firstFrame(const std::function<bool(const Frame&)>& holds) const
    {
        for (const Frame& f : frames) {
            if (holds(f)) {
                return &f;
            }
        }
        return nullptr;
    }

    GameTest::RecordingStage stage{"SimulationRoom", stageW, stageH};
    std::vector<Frame> frames;
    std::function<void()> onFrame;
};

// ---- Level data ----

struct MapCase {
    // Also becomes part of the generated test's name, so it has to be unique and made of letters
    // and digits.
    const char* name;
    const char* level;              // the topic's text
    std::vector<std::string> map;   // the floor map read
    bool wide;
    const char* toys;               // the toys' letters in order
};
// GoogleTest picks this up to show the parameter, so a failure prints the case name instead of raw
// bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// The fixture already has a base that is a test class, so the parameter comes in through the
// interface class.
class FloorMapReading : public SimulationRoomRun, public ::testing::WithParamInterface<MapCase> {};

TEST_P(FloorMapReading, RowsCellsAndToys)
{
    const MapCase& c = GetParam();
    writeRecords(1, 1);
    writeLevels(std::string("[Level1]\n") + c.level + "\n");
    std::vector<std::string> map;
    std::string letters;
    bool wide = false;
    std::string backgroundName, frameName, closingName;
    onFrame = [&] {
        // Copied on the third frame, while the scene is still running, instead of being read from
        // the room after the run is over.
        if (frames.size() == 3) {
            map = Probe::floorMap();
            wide = Probe::wide();
            for (const std::unique_ptr<RoomToy>& toy : Probe::toys()) {
                letters += Probe::letter(*toy);
            }
            backgroundName = simulationRoom.background.name();
            frameName = Probe::roomFrame().name();
            closingName = Probe::closingName();
        }
    };
    // No keys are pressed, and the run stops at 200 ms, before the 300 ms jingle has ended, so the
    // map is seen just as it was loaded.
    ASSERT_EQ(play("", 200), 0) << backend.debugText();
    EXPECT_EQ(map, c.map);
    EXPECT_EQ(wide, c.wide);
    EXPECT_EQ(letters, c.toys);
    EXPECT_EQ(backgroundName, c.wide ? "bg4f_200" : "bg4f_100");
    EXPECT_EQ(frameName, c.wide ? "ly4f_201" : "ly4f_200");
    EXPECT_EQ(closingName, c.wide ? "ga4fk2_0" : "ga4fk1_0");
}

// Cells are split at single spaces. In the third row the double space makes an empty field, which
// ends the row after "--" just as a 0 does. Rows may differ in length, and a letter stays in the
// map as its own cell besides making a toy. The switch to a wide room lies between 15 and 16
// cells.
const MapCase mapCases[] = {
    {"RowsTopFirst", "FloorMap\n\tr=- - #\n\tr=* * *", {"--#", "***"}, false, ""},
    {"ZeroEndsTheRow", "FloorMap\n\tr=- * 0 - -", {"-*"}, false, ""},
    {"EmptyFieldEndsTheRow", "FloorMap\n\tr=- -  * *", {"--"}, false, ""},
    {"FirstCharacterIsTheCell", "FloorMap\n\tr=-x *# a", {"-*a"}, false, "a"},
    {"ToysInMapOrder", "FloorMap\n\tr=e - w\n\tr=q a", {"e-w", "qa"}, false, "ewqa"},
    {"FifteenCellsStayNarrow", "FloorMap\n\tr=- - - - - - - - - - - - - - -", {std::string(15, '-')}, false, ""},
    {"SixteenCellsAreWide", "FloorMap\n\tr=- - - - - - - - - - - - - - - -", {std::string(16, '-')}, true, ""},
    {"NoFloorMap", "StartPos=0 0", {}, false, ""},
};
INSTANTIATE_TEST_SUITE_P(SimulationRoom, FloorMapReading, ::testing::ValuesIn(mapCases), ZibTest::caseName);

class SimulationRoomTest : public SimulationRoomRun {};

TEST_F(SimulationRoomTest, ToysTakeTheirKindVoiceAndPlaceFromTheLetter)
{
    writeRecords(1, 1);
    // The letters are arranged so that each kind appears, with all four pushers in the second row.
    writeLevels("[Level1]\nFloorMap\n\tr=a e q\n\tr=w x y z r\n");
    struct Seen {
        char letter;
        int kind, direction, x, y, depth;
        std::string sound, voice;
    };
    std::vector<Seen> seen;
    onFrame = [&] {
        if (frames.size() == 3) {
            for (const std::unique_ptr<RoomToy>& toy : Probe::toys()) {
                const Ombrel::Animation& a = Probe::animation(*toy);
                seen.push_back({Probe::letter(*toy), Probe::kind(*toy), Probe::direction(*toy), a.x, a.y, a.depth,
                                Probe::soundName(*toy), Probe::voiceName(*toy)});
            }
        }
    };
    ASSERT_EQ(play("", 200), 0) << backend.debugText();
    ASSERT_EQ(seen.size(), 8u);
    // In map order: a, e, q, then w, x, y, z, r. The pushers share one sound and differ only in
    // direction, while e, q and r get a sound named after their letter. The last one, r, has no
    // kind but is still made into a toy with picture and sound.
    const struct {
        int kind, direction;
        const char* sound;
    } expected[] = {
        {RoomToy::soundOnly, 0, "fx4fPF_001"}, {RoomToy::talking, 0, "fx4fBe_001"},
        {RoomToy::talking, 0, "fx4fBq_001"},   {RoomToy::pusher, RoomToy::up, "fx4fBp_001"},
        {RoomToy::pusher, RoomToy::right, "fx4fBp_001"}, {RoomToy::pusher, RoomToy::down, "fx4fBp_001"},
        {RoomToy::pusher, RoomToy::left, "fx4fBp_001"},  {RoomToy::none, 0, "fx4fBr_001"},
    };
    // Cells of the eight toys: three in row 0, then five in row 1.
    const int columns[] = {0, 1, 2, 0, 1, 2, 3, 4};
    const int rows[] = {0, 0, 0, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(std::string(1, seen[i].letter));
        EXPECT_EQ(seen[i].kind, expected[i].kind);
        EXPECT_EQ(seen[i].direction, expected[i].direction);
        EXPECT_EQ(seen[i].sound, expected[i].sound);
        EXPECT_EQ(seen[i].x, cellX(columns[i]));
        EXPECT_EQ(seen[i].y, cellY(rows[i]));
        EXPECT_EQ(seen[i].depth, frameDepth + 100 - (expected[i].kind == RoomToy::pusher ? 10 : 0));
    }
    EXPECT_EQ(seen[1].voice, "vo4fSW_001");
    // This toy has two possible lines, so either is accepted.
    EXPECT_TRUE(seen[2].voice == "vo4fST_001" || seen[2].voice == "vo4fST_002") << seen[2].voice;
    EXPECT_EQ(seen[0].voice, "");
    EXPECT_EQ(seen[3].voice, "");
}

TEST_F(SimulationRoomTest, TheRoomIsDarkUntilTheJingleEndsThenTheKeysMove)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=1 0\nFloorMap\n\tr=- - - #\n");
    // The checks below demand that the room opens before 300 + 400 = 700 ms, so this key arrives
    // when the keys are already on.
    ASSERT_EQ(play("700 key right\n", 1500), 0) << backend.debugText();

    const Frame* open = firstFrame([](const Frame& f) { return f.started; });
    ASSERT_NE(open, nullptr);
    EXPECT_GE(open->at, jingleMs);
    EXPECT_LT(open->at, jingleMs + 400);
    EXPECT_FALSE(frames.front().keys) << "keys are off in the dark";
    EXPECT_TRUE(open->keys);
    // The windows stand on the start cell from the first frame, even though the room is still
    // dark.
    EXPECT_EQ(frames.front().dimX, cellX(1));
    EXPECT_EQ(frames.front().dimY, cellY(0));

    const Frame* moving = firstFrame([](const Frame& f) { return f.moving; });
    ASSERT_NE(moving, nullptr);
    EXPECT_GE(moving->at, 700);
    // The column changes on arrival, not when the move begins, so the gap between the two frames
    // is the length of the move. The 80 ms of slack covers the spacing of frames.
    const Frame* arrived = firstFrame([&](const Frame& f) { return f.at > moving->at && f.column == 2; });
    ASSERT_NE(arrived, nullptr);
    EXPECT_NEAR(arrived->at - moving->at, 500, 80) << "ten steps of 50 ms";
    EXPECT_EQ(arrived->dimX, cellX(2));
    EXPECT_EQ(arrived->darkX, cellX(2));
    EXPECT_EQ(frames.back().row, 0);
}

TEST_F(SimulationRoomTest, BumpsSpeakTheFirstThreeTimesThenTheOtherLine)
{
    writeRecords(1, 1);
    // A single row of two cells: left from column 0 and up or down from either cell leave the map,
    // which counts as a bump.
    writeLevels("[Level1]\nStartPos=0 0\nFloorMap\n\tr=- -\n");
    // Two bumps, a move right (the count starts over), then four bumps.
    ASSERT_EQ(play("600 key left\n700 key left\n800 key right\n1600 key up\n1700 key up\n1800 key down\n"
                   "1900 key up\n",
                   2200),
              0)
        << backend.debugText();
    // The bumps at 600 and 700 give two lines. The move at 800 resets the count, so 1600, 1700 and
    // 1800 give the first line again and only the fourth, at 1900, gives vo4fSH_003. Without the
    // reset that line would already come at 1700.
    const std::vector<std::string> expected = {"vo4fSH_002", "vo4fSH_002", "vo4fSH_002", "vo4fSH_002",
                                               "vo4fSH_002", "vo4fSH_003"};
    EXPECT_EQ(voicesPlayed(), expected);
    EXPECT_EQ(frames.back().column, 1);
}

TEST_F(SimulationRoomTest, ThirtySecondsWithoutAMoveAttemptPromptTheChild)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=0 0\nFloorMap\n\tr=- -\n");
    // A bump at 20 s is a move attempt: the prompt comes 30 s after it, and 30 s later again.
    ASSERT_EQ(play("20000 key left\n", 81000), 0) << backend.debugText();
    std::vector<int> prompts;
    // Collects the frames where the channel changes to the prompt. The second prompt follows the
    // first with no other line between, so the name does not change and only one entry is found.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].voice == "vo4fSH_001" && frames[i - 1].voice != "vo4fSH_001") {
            prompts.push_back(frames[i].at);
        }
    }
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"vo4fSH_002", "vo4fSH_001", "vo4fSH_001"}));
    ASSERT_EQ(prompts.size(), 1u) << "the second prompt replays the same line";
    EXPECT_NEAR(prompts[0], 50000, 200);
}

TEST_F(SimulationRoomTest, AMissingTopicBumpsEveryMove)
{
    writeRecords(1, 1);
    // The records ask for level 1 but the file has only Level2, so the map stays empty and each
    // step leads outside it. The run must still end normally.
    writeLevels("[Level2]\nFloorMap\n\tr=- #\n");
    ASSERT_EQ(play("600 key right\n700 key down\n", 1000), 0) << backend.debugText();
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"vo4fSH_002", "vo4fSH_002"}));
}

TEST_F(SimulationRoomTest, ReachingTheExitWinsAndTheNextLevelStarts)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=0 0\nFloorMap\n\tr=- - #\n\n[Level2]\nStartPos=0 1\nFloorMap\n\tr=- #\n\tr=- -\n");
    // No column is negative, so -1 means that the exit has not been reached yet, and only the
    // first such frame is kept.
    int exitFrameColumn = -1;
    onFrame = [&] {
        if (Probe::exitReached() && exitFrameColumn < 0) {
            exitFrameColumn = Probe::column();
        }
    };
    // The first key leads to column 1, where the spotlight arrives at about 1100 ms. The second
    // must wait for that and then steps onto the exit at column 2.
    ASSERT_EQ(play("600 key right\n1400 key right\n", 8000), 0) << backend.debugText();

    EXPECT_EQ(exitFrameColumn, 1) << "stepping onto the exit does not move the spotlight";
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_EQ(player->currentLevel("SimulationRoom"), 2);
    EXPECT_EQ(player->maxLevel("SimulationRoom"), 2);
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.front().substr(0, 8), "vo4fSC_0");
    // Level 1 has only row 0, so row 1 shows that level 2's start cell is in use, not merely that
    // the number in the profile went up.
    const Frame* second = firstFrame([](const Frame& f) { return f.level == 2 && f.row == 1; });
    ASSERT_NE(second, nullptr) << "level 2 starts at its own cell";
    EXPECT_EQ(frames.back().column, 0);
    EXPECT_EQ(frames.back().floorMap, (std::vector<std::string>{"-#", "--"}));
}

TEST_F(SimulationRoomTest, ATalkingObstacleLosesAndTheLevelStartsAgain)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=0 0\nFloorMap\n\tr=- e #\n");
    int restarts = 0;
    bool back = false;
    onFrame = [&] {
        // The script never moves left, so a jump from column 1 to 0 between two frames can only be
        // the level starting again.
        if (frames.size() > 1 && frames[frames.size() - 2].column == 1 && frames.back().column == 0) {
            ++restarts;
        }
        // Once true it stays true. It also needs the talked flag to be cleared, so that the
        // restarted level does not begin with the obstacle already used.
        back = back || (restarts > 0 && !Probe::talked() && frames.back().column == 0);
    };
    ASSERT_EQ(play("600 key right\n", 5000), 0) << backend.debugText();

    // Just the obstacle's own line: neither a bump nor a win may be heard.
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"vo4fSW_001"}));
    EXPECT_EQ(restarts, 1) << "the same level from its start cell";
    EXPECT_TRUE(back);
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_EQ(player->currentLevel("SimulationRoom"), 1);
    EXPECT_EQ(player->maxLevel("SimulationRoom"), 1);
}

TEST_F(SimulationRoomTest, APusherShovesThreeCellsAndIsDroppedHarmless)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=0 0\nFloorMap\n\tr=- x - - - -\n");
    std::vector<int> columns;
    onFrame = [&] {
        // Keeps a column only when it differs from the last one, which turns many frames into the
        // path taken.
        if (columns.empty() || columns.back() != frames.back().column) {
            columns.push_back(frames.back().column);
        }
    };
    // One move by key and three by the push take about 4 * 500 ms, so all is over by 2600 ms, well
    // before the limit.
    ASSERT_EQ(play("600 key right\n", 3200), 0) << backend.debugText();

    // The key leads to column 1 and the push to 2, 3 and 4. Column 5 is free as well, so the push
    // ends because its three cells are used up and not because something blocks it.
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 3, 4}));
    const Frame& last = frames.back();
    ASSERT_EQ(last.toyKinds.size(), 1u);
    EXPECT_EQ(last.toyKinds[0], RoomToy::none) << "harmless after its push";
    // The toy's cell and its picture part ways here: the column stays where the map put it, while
    // the picture has been carried along to column 4.
    EXPECT_EQ(last.toyColumns[0], 1) << "its cell stays";
    EXPECT_EQ(last.toyXs[0], cellX(4)) << "left where the window is";
    EXPECT_EQ(frames.back().dimX, cellX(4));
    EXPECT_EQ(frames.back().darkX, cellX(4)) << "both windows on the same cell";
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0] == "vo4fSS_001" || voices[0] == "vo4fSS_002") << voices[0];
}

TEST_F(SimulationRoomTest, AnotherPusherIsNotDisarmedByTheFirstOneMet)
{
    // The first toy of the list is a pusher that is never reached before the
    // second one: meeting the second leaves the first a pusher.
    writeRecords(1, 1);
    // The pusher y at column 0 of the upper row comes first in the list, and the spotlight starts
    // right below it. The key leads to x, whose push goes from column 1 to 4 along the lower row.
    writeLevels("[Level1]\nStartPos=0 1\nFloorMap\n\tr=y - - - -\n\tr=- x - - -\n");
    ASSERT_EQ(play("600 key right\n", 3200), 0) << backend.debugText();
    ASSERT_EQ(frames.back().toyKinds.size(), 2u);
    EXPECT_EQ(frames.back().toyKinds[0], RoomToy::pusher);
    EXPECT_EQ(frames.back().toyKinds[1], RoomToy::none);
    EXPECT_EQ(frames.back().column, 4);
}

TEST_F(SimulationRoomTest, APushIntoAWallStallsUntilTheNextArrival)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=0 1\nFloorMap\n\tr=- - - - -\n\tr=- x - *\n");
    // The push goes right to column 2 and bumps into the wall; a move up lets
    // the step left carry on along row 0.
    ASSERT_EQ(play("600 key right\n2400 key up\n", 4800), 0) << backend.debugText();
    const std::vector<std::string> voices = voicesPlayed();
    // The first voice belongs to the push, the second to the bump.
    ASSERT_GE(voices.size(), 2u);
    EXPECT_EQ(voices[1], "vo4fSH_002");
    EXPECT_EQ(frames.back().row, 0);
    EXPECT_EQ(frames.back().column, 3);
    EXPECT_EQ(frames.back().dimX, cellX(3));
    EXPECT_EQ(frames.back().darkX, cellX(3));
    EXPECT_EQ(frames.back().toyXs[0], cellX(3)) << "the pusher went along";
}

TEST_F(SimulationRoomTest, AStartRightOfTheMiddleScrollsAWideRoomOnceThenMovesScrollIt)
{
    writeRecords(1, 1);
    writeLevels("[Level1]\nStartPos=14 0\nFloorMap\n\tr=- - - - - - - - - - - - - - - - -\n");
    ASSERT_EQ(play("600 key right\n", 1600), 0) << backend.debugText();
    // x = 360 lies right of 320: shifted by 360 + 26 − 320 = 66.
    const int shift = cellX(14) + (cell / 3) * 2 - stageW / 2;
    // 294, which is the unshifted 360 less the 66. The brackets matter: cell / 3 is whole-number
    // division, 13, so the offset is 26.
    EXPECT_EQ(frames.front().dimX, stageW / 2 - (cell / 3) * 2);
    EXPECT_EQ(frames.front().darkX, stageW / 2 - (cell / 3) * 2);
    EXPECT_EQ(frames.front().backgroundX, -shift);
    // The move right would take the window off the screen: the room moves.
    EXPECT_EQ(frames.back().column, 15);
    EXPECT_EQ(frames.back().dimX, stageW / 2 - (cell / 3) * 2);
    // The window stays at 294 and the background goes from -66 to -106, one more cell. The room
    // frame has to move by the same amount or it would drift away from the background.
    EXPECT_EQ(frames.back().backgroundX, -shift - cell);
    EXPECT_EQ(frames.back().roomFrameX, -shift - cell);
}

TEST_F(SimulationRoomTest, PastTheLastLevelPlayGoesBackToLevelOneWithMaxLevelLowered)
{
    writeRecords(2, 2);
    // Only Level2 exists, so winning it leads to a level 3 that has no topic.
    writeLevels("[Level2]\nStartPos=0 0\nFloorMap\n\tr=- #\n");
    ASSERT_EQ(play("600 key right\n", 8000), 0) << backend.debugText();
    PlayerProfile* player = PlayerProfile::instance();
    EXPECT_EQ(player->currentLevel("SimulationRoom"), 1);
    EXPECT_EQ(player->maxLevel("SimulationRoom"), 2);
    // The room was left and entered again, so it is its own previous scene.
    EXPECT_EQ(std::string(previousSceneName.chars()), "SimulationRoom");
    EXPECT_TRUE(frames.back().floorMap.empty()) << "level 1 has no topic";
    EXPECT_EQ(frames.back().level, 1);
}

TEST_F(SimulationRoomTest, TheLastLevelWonLeadsToTheLevelScreen)
{
    Assets::WadWriter screen;
    screen.add(picture("bg30_000", stageW, stageH, 0xFF202040u, 0, 0, 1000));
    screen.add(picture("if00l_000", 40, 30, 0xFFC0C000u, -280, -200));
    screen.add(picture("if00b_000", 40, 30, 0xFF00C0C0u, 280, -200));
    // Three pictures for each of the 30 level buttons: level 7, kind 2 is bu30_072. They lie in
    // rows of ten, so level 12 is second in the second row, at x = -220 + 44 = -176 and y = -40 +
    // 40 = 0.
    for (int k = 1; k <= 30; ++k) {
        for (int kind = 1; kind <= 3; ++kind) {
            char buttonName[16];
            std::snprintf(buttonName, sizeof buttonName, "bu30_%2.2d%d", k, kind);
            screen.add(picture(buttonName, 20, 20, 0xFF404040u, -220 + (k - 1) % 10 * 44, -40 + (k - 1) / 10 * 40, -10));
        }
    }
    screen.add(picture("bg30gf_100", 60, 40, 0xFF80FF80u, 0, 150, -10));
    write("data/LevelScreen.wad", screen.bytes());
    // Level 30 is the last one, and winning it must not raise MaxLevel to 31.
    writeRecords(30, 30);
    writeLevels("[Level30]\nStartPos=0 0\nFloorMap\n\tr=- #\n");
    std::string lastScene;
    // Overwritten on each frame, so the scene of the last frame remains. There may be no current
    // scene, hence the null check.
    onFrame = [&] { lastScene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : ""; };
    ASSERT_EQ(play("600 key right\n", 8000), 0) << backend.debugText();

    EXPECT_EQ(lastScene, levelScreen.name());
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_GE(voices.size(), 2u);
    EXPECT_EQ(voices[0].substr(0, 8), "vo4fSC_0");
    // The closing line follows the usual win line, so their order is checked as well.
    EXPECT_EQ(voices[1], "vo4fSF_001");
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("SimulationRoom"), 30);
}

// A start cell far outside any room stops the program with a clear error:
// entering a level, and going on to one from a level being played (its
// spotlight and toys are then left to the ending program, not deleted under the
// frozen task lists).
struct BadStartCase {
    const char* name;
    const char* levels;
    const char* script;
    // The full text of the error, with file, level and both coordinates.
    const char* message;
};
void PrintTo(const BadStartCase& c, std::ostream* os) { *os << c.name; }

class BadStartCell : public SimulationRoomRun, public ::testing::WithParamInterface<BadStartCase> {};

TEST_P(BadStartCell, IsAClearError)
{
    const BadStartCase& c = GetParam();
    writeRecords(1, 1);
    writeLevels(c.levels);
    // This test does not go through play(), so no frames are recorded and the start scene is named
    // here.
    stage.startScene = "SimulationRoom";
    expectFatal(stage, c.script, 8000, c.message);
}

// 2000000000 still fits a 32-bit int, but times the cell size of 40 it would not, so the cell has
// to be refused before it becomes a position. In the second case the key wins level 1 at once, and
// its extra row x e makes sure that toys exist when level 2 fails.
const BadStartCase badStartCases[] = {
    {"OnEntry", "[Level1]\nStartPos=2000000000 0\nFloorMap\n\tr=- #\n", "",
     "SimulationRoomData Level1: StartPos 2000000000 0 is no cell of a room."},
    {"AfterAWin", "[Level1]\nStartPos=0 0\nFloorMap\n\tr=- #\n\tr=x e\n\n[Level2]\nStartPos=0 -2000000000\n",
     "600 key right\n", "SimulationRoomData Level2: StartPos 0 -2000000000 is no cell of a room."},
};
INSTANTIATE_TEST_SUITE_P(SimulationRoom, BadStartCell, ::testing::ValuesIn(badStartCases), ZibTest::caseName);

// The level file over nested or missing ends the program in order.
ZIB_LEVEL_FILE_FAULT_TESTS(SimulationRoomRun, "SimulationRoom", "SimulationRoomData", writeRecords(1, 1))

} // namespace
