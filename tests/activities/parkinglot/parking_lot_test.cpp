// The parking lot through the real main loop on the headless backend, on the
// generated demo data (pictures, sounds and the three lots) with level data of
// the tests' own or the generated ones: cars driven into spaces, steered,
// crashed and exploded, the clock running out, and what a won level leaves in
// the records.
#include "activities/parkinglot/parking_lot.h"

#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "game/game_state.h"
#include "game/level_screen.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/records.h"
#include "tests/support/renew.h"
#include "tools/demodata/demo_data.h"
#include "tools/demodata/demo_kit.h"
#include "tests/support/cases.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int stageW = 640, stageH = 480;
// The demo lots: the road the cars queue on, the bays north of it.
constexpr int roadY = 155;
constexpr int bayY = 100;
constexpr int unit = 46;
constexpr int keyLeft = 37, keyUp = 38, keyDown = 40;


struct Frame {
    int at = 0;
    int state = 0;
    int level = 0;
    int entries = 0;
    bool hasCar = false;
    int carX = 0, carY = 0, carState = -1, carHeading = 0;
    bool clockActive = false;
    std::string scene;
};

bool drivingWest(const Frame& f, int atOrBelowX)
{
    return f.hasCar && f.carState == Car::driving && f.carHeading == west && f.carX <= atOrBelowX;
}

// The demo data, written once for all the tests and linked into each test's folder.
std::filesystem::path& demoFolder()
{
    static std::filesystem::path folder;
    return folder;
}

std::string& demoLevelText()
{
    static std::string text;
    return text;
}

class ParkingLotRun : public GameTest::SceneRun {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zib-parking-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        demoFolder() = pattern;
        Demo::writeDemoData(pattern, pattern);
        demoLevelText() = Demo::textFiles.at("ParkingLotData.dat");
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(demoFolder()); }

    void SetUp() override
    {
        SceneRun::SetUp();
        ZibTest::renew(lotWorld);      // the car speed a level may carry over
        for (const char* folder : {"data", "audio"}) {
            for (const auto& entry : std::filesystem::directory_iterator(demoFolder() / folder)) {
                const std::filesystem::path link = root / folder / entry.path().filename();
                std::filesystem::remove(link);
                std::filesystem::create_symlink(entry.path(), link);
            }
        }
        stage.startScene = "ParkingLot";
    }

    void writeRecords(int maxLevel, int currentLevel)
    {
        const std::vector<ZibTest::CardRow> cards = {{"MailRoom", 1, 1, 0}, {"ParkingLot", maxLevel, currentLevel, 0}};
        writeText("grumkins.dat", ZibTest::recordsText("Gaddle", cards, "TimePlaying=0\r\n"));
    }

    void writeLevels(const std::string& text) { writeText("ParkingLotData.dat", ZibTest::crlf(text)); }

    // The levels given (with a level 2 to go on to when they have none),
    // followed by the lots of the demo level data.
    void writeLevelsOnDemoLots(std::string levels)
    {
        if (levels.find("[Level 2]") == std::string::npos) {
            levels += "\n[Level 2]\ncars=1g\nlot=Lot1b\n";
        }
        const std::string& text = demoLevelText();
        std::string lots = text.substr(text.find("[Lot"));
        lots.erase(std::remove(lots.begin(), lots.end(), '\r'), lots.end());
        writeLevels(levels + "\n" + lots);
    }

    // Presses key once, on the frame after the first one on which the condition
    // holds; the start key is the character of the space bar.
    void steer(int key, std::function<bool(const Frame&)> when) { keySteps.push_back({key, std::move(when), false}); }
    static constexpr int startKey = -32;

    void useDemoLevels()
    {
        std::filesystem::copy_file(demoFolder() / "ParkingLotData.dat", root / "ParkingLotData.dat",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    int play(const std::string& script, int runLimit)
    {
        stage.afterFrame = [this] {
            Frame f;
            f.at = static_cast<int>(backend.elapsed);
            f.state = parkingLot.sceneState();
            f.level = PlayerProfile::instance()->currentLevel("ParkingLot");
            f.entries = parkingLot.entryCount();
            if (const Car* car = parkingLot.drivenCar(); car != nullptr) {
                f.hasCar = true;
                f.carX = car->sprite().x;
                f.carY = car->sprite().y;
                f.carState = car->currentState();
                f.carHeading = car->currentHeading();
            }
            f.clockActive = parkingLotClock.isActive();
            f.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            frames.push_back(f);
            for (Step& step : keySteps) {
                if (!step.done && step.when(f)) {
                    step.done = true;
                    press(step.key);
                    break;
                }
            }
            if (onFrame) {
                onFrame();
            }
        };
        backend.frameStep = 20;
        return run(stage, script, runLimit);
    }

    // Presses an arrow key (a key-down and its key-up) on the next frame.
    void press(int code)
    {
        if (code == startKey) {
            plat::Event typed;
            typed.kind = plat::EventKind::Char;
            typed.code = 32;
            backend.queue(typed);
            return;
        }
        plat::Event down;
        down.kind = plat::EventKind::KeyDown;
        down.code = code;
        backend.queue(down);
        plat::Event up = down;
        up.kind = plat::EventKind::KeyUp;
        backend.queue(up);
    }

    bool saidDebug(const std::string& line) const
    {
        return std::find(backend.debugOutput.begin(), backend.debugOutput.end(), line) != backend.debugOutput.end();
    }

    const Frame* firstFrame(const std::function<bool(const Frame&)>& holds) const
    {
        for (const Frame& f : frames) {
            if (holds(f)) {
                return &f;
            }
        }
        return nullptr;
    }

    struct Step {
        int key;
        std::function<bool(const Frame&)> when;
        bool done;
    };

    GameTest::RecordingStage stage{"ParkingLot", stageW, stageH};
    std::vector<Step> keySteps;
    std::vector<Frame> frames;
    std::function<void()> onFrame;
};

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class ParkingLotTest : public ParkingLotRun {};

TEST_F(ParkingLotTest, TheFirstDemoLevelIsWonByDrivingTheCarIntoItsSpace)
{
    writeRecords(1, 1);
    useDemoLevels();
    ASSERT_EQ(play("300 char 32\n", 15000), 0) << backend.debugText();

    const Frame* parked = firstFrame([](const Frame& f) { return f.carState == Car::parked; });
    ASSERT_NE(parked, nullptr) << backend.debugText();
    EXPECT_EQ(parked->carX, -200);
    EXPECT_EQ(parked->carY, roadY);
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.back().substr(0, 9), "vo4dMC_00");
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ParkingLot"), 2);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("ParkingLot"), 2);
    // Entered again for level 2: waiting for the start key with the clock stopped.
    EXPECT_EQ(frames.back().entries, 2);
    EXPECT_EQ(frames.back().state, ParkingLot_Scene::waitingForStart);
    EXPECT_FALSE(frames.back().clockActive);
}

// The second demo level started and left alone: its clock runs out, the level
// is lost and waits for the start key again.
TEST_F(ParkingLotTest, TheSecondDemoLevelLeftAloneIsLostWhenItsClockRunsOut)
{
    writeRecords(2, 2);
    useDemoLevels();
    ASSERT_EQ(play("300 char 32\n", 200000), 0) << backend.debugText();

    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_NE(std::find_if(voices.begin(), voices.end(), [](const std::string& v) {
                  return v >= "vo4dMC_008" && v <= "vo4dMC_012";
              }), voices.end()) << backend.debugText();
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ParkingLot"), 2);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("ParkingLot"), 2);
    EXPECT_EQ(frames.back().state, ParkingLot_Scene::waitingForStart);
}

// A car steered north off the road into a bay of each lot.
struct SteerCase {
    const char* name;
    int level;
    const char* lot;
    const char* car;
    int bayX;
    int parkedY;        // the deepest units the car fits
};
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class SteeredIntoABay : public ParkingLotRun, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteeredIntoABay, TurnsNorthAndParksAtTheDeepestUnit)
{
    const SteerCase& c = GetParam();
    writeRecords(c.level, c.level);
    const std::string level = std::to_string(c.level), next = std::to_string(c.level + 1);
    writeLevelsOnDemoLots("[Level " + level + "]\ncars=" + c.car + "\nlot=" + c.lot + "\n\n[Level " + next
                          + "]\ncars=1g\nlot=" + c.lot + "\n");
    // The quarter turn moves a car 4 px west a unit of its type.
    const int at = c.bayX + 4 * (c.car[0] - '0') + 6;
    steer(keyUp, [at](const Frame& f) { return drivingWest(f, at); });
    ASSERT_EQ(play("300 char 32\n", 20000), 0) << backend.debugText();

    const Frame* north = firstFrame([](const Frame& f) { return f.carHeading == ::north; });
    ASSERT_NE(north, nullptr);
    const Frame* parked = firstFrame([](const Frame& f) { return f.carState == Car::parked; });
    ASSERT_NE(parked, nullptr) << backend.debugText();
    EXPECT_EQ(parked->carX, c.bayX);
    EXPECT_EQ(parked->carY, c.parkedY);
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.back().substr(0, 9), "vo4dMC_00");
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ParkingLot"), c.level + 1);
}

const SteerCase steerCases[] = {
    {"LotOne", 1, "Lot1b", "1g", -40, bayY - 2 * unit},
    {"LotTwo", 11, "Lot2b", "1g", -40, 140 - 2 * unit},
    {"LotThree", 21, "Lot3b", "1g", -40, bayY - 2 * unit},
    // An 'h' car takes 2 of the 3 units of the free 'h' bay.
    {"HCarIntoTheHBay", 1, "Lot1c", "2h", 160, bayY - unit - 30},
    {"TypeThreeCar", 1, "Lot1b", "3l", -140, bayY - 60},
};
INSTANTIATE_TEST_SUITE_P(ParkingLot, SteeredIntoABay, ::testing::ValuesIn(steerCases), ZibTest::caseName);

TEST_F(ParkingLotTest, TheLevelSpeedCarriesOverToALevelWithoutOne)
{
    writeRecords(2, 1);
    writeLevelsOnDemoLots("[Level 1]\nspeed=12\ncars=1g\nlot=Lot1a\n\n[Level 2]\ncars=1g\nlot=Lot1a\n");
    // The input of the frame a scene is entered on is dropped: the key comes a little later.
    int entered = 0;
    steer(startKey, [&entered](const Frame& f) {
        if (f.entries == 2 && entered == 0) {
            entered = f.at;
        }
        return entered != 0 && f.at > entered + 200;
    });
    ASSERT_EQ(play("300 char 32\n", 13000), 0) << backend.debugText();

    ASSERT_EQ(frames.back().level, 2);
    std::vector<int> steps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const Frame& a = frames[i - 1];
        const Frame& b = frames[i];
        if (b.entries == 2 && a.hasCar && b.hasCar && b.carState == Car::driving && a.carX != b.carX) {
            steps.push_back(a.carX - b.carX);
        }
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](int d) { return d == 12; })) << steps.front();
}

TEST_F(ParkingLotTest, WhenTheClockRunsOutTheLevelStartsAgainWithTheClockStopped)
{
    writeRecords(1, 1);
    // Time 0: every frame of the 16-frame clock shows for 100 ms.
    writeLevelsOnDemoLots("[Level 1]\ncars=1g\nlot=Lot1b\ntime=0\n");
    ASSERT_EQ(play("300 char 32\n", 6000), 0) << backend.debugText();

    EXPECT_TRUE(saidDebug("done"));
    const std::vector<std::string> voices = voicesPlayed();
    const auto timeUp = std::find_if(voices.begin(), voices.end(), [](const std::string& v) {
        return v == "vo4dMC_008" || v == "vo4dMC_009" || v == "vo4dMC_010" || v == "vo4dMC_011" || v == "vo4dMC_012";
    });
    ASSERT_NE(timeUp, voices.end()) << backend.debugText();
    const Frame* started = firstFrame([](const Frame& f) { return f.clockActive; });
    ASSERT_NE(started, nullptr);
    const Frame* again = firstFrame([&](const Frame& f) {
        return f.at > started->at + 1500 && f.state == ParkingLot_Scene::waitingForStart && !f.clockActive;
    });
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(frames.back().entries, 1) << "restarted inside the scene";
}

TEST_F(ParkingLotTest, ACrashStopsTheCarUntilItBacksUpAndDrivesOn)
{
    writeRecords(1, 1);
    writeLevelsOnDemoLots("[Level 1]\ncars=1g\nlot=Lot1b\n");
    // Between bays 4 and 5: north into the back wall.
    steer(keyUp, [](const Frame& f) { return drivingWest(f, -60); });
    steer(keyDown, [](const Frame& f) { return f.carState == Car::waiting; });
    steer(keyLeft, [](const Frame& f) { return f.carState == Car::stoppedAfterReverse; });
    ASSERT_EQ(play("300 char 32\n", 12000), 0) << backend.debugText();

    const Frame* crashed = firstFrame([](const Frame& f) { return f.carState == Car::waiting; });
    ASSERT_NE(crashed, nullptr);
    EXPECT_EQ(crashed->carHeading, ::north);
    EXPECT_TRUE(saidDebug("reversing"));
    const Frame* backed = firstFrame([](const Frame& f) { return f.carState == Car::stoppedAfterReverse; });
    ASSERT_NE(backed, nullptr);
    EXPECT_GT(backed->carY, crashed->carY);
    const Frame* onAgain = firstFrame([&](const Frame& f) { return f.at > backed->at && f.carState == Car::driving; });
    ASSERT_NE(onAgain, nullptr);
    const Frame* west = firstFrame([&](const Frame& f) { return f.at > backed->at && f.carHeading == ::west; });
    ASSERT_NE(west, nullptr) << "the car turned toward the key's heading";
    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_TRUE(has(voices, "vo4dMW_000") || has(voices, "vo4dMW_001"));
    EXPECT_FALSE(has(voices, "vo4dMC_013"));
}

TEST_F(ParkingLotTest, ACarThatLeavesTheLotQueuesAgainBehindTheOthers)
{
    writeRecords(1, 1);
    // Nobody steers: each car drives along the road and out at its west end.
    writeLevelsOnDemoLots("[Level 1]\ncars=1g 1r\nlot=Lot1b\n");
    ASSERT_EQ(play("300 char 32\n", 30000), 0) << backend.debugText();

    // The cars driven in turn, told apart by where each was first seen driving.
    std::vector<int> entries;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].carState == Car::driving && frames[i].carX > 200
            && (frames[i - 1].carState != Car::driving || frames[i - 1].carX < 200)) {
            entries.push_back(frames[i].at);
        }
    }
    ASSERT_GE(entries.size(), 3u) << "the first car comes back after the second";
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(frames.back().state, ParkingLot_Scene::drivingCar);
}

TEST_F(ParkingLotTest, RemindersComeThirtySecondsAfterTheChildStoppedActing)
{
    writeRecords(1, 1);
    writeLevelsOnDemoLots("[Level 1]\ncars=1g\nlot=Lot1b\n");
    // Waiting for the start key: the hint every 30 s.
    ASSERT_EQ(play("", 65000), 0) << backend.debugText();
    const std::vector<std::string> waiting = voicesPlayed();
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), "vo4dMI_013"), 2);
}

TEST_F(ParkingLotTest, ACarLeftStandingAfterACrashBringsTheStopAndHornReminders)
{
    writeRecords(1, 1);
    writeLevelsOnDemoLots("[Level 1]\ncars=1g\nlot=Lot1b\n");
    steer(keyUp, [](const Frame& f) { return drivingWest(f, -60); });
    ASSERT_EQ(play("300 char 32\n", 45000), 0) << backend.debugText();
    const std::vector<std::string> voices = voicesPlayed();
    EXPECT_TRUE(has(voices, "vo4dML_002"));
    EXPECT_TRUE(has(voices, "vo4dMH_001"));
    EXPECT_FALSE(has(voices, "vo4dMI_013")) << "the level was started";
}

// Losses that start the level again, each with its line.
struct LossCase {
    const char* name;
    const char* level;
    int bayX;               // steered north at that bay; 0 for no steering
    const char* voice;
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LevelLost : public ParkingLotRun, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LevelLost, PlaysItsLineAndStartsAgain)
{
    const LossCase& c = GetParam();
    writeRecords(1, 1);
    writeLevelsOnDemoLots(c.level);
    if (c.bayX != 0) {
        const int at = c.bayX + 4 + 6;
        steer(keyUp, [at](const Frame& f) { return drivingWest(f, at); });
    }
    ASSERT_EQ(play("300 char 32\n", 20000), 0) << backend.debugText();

    const std::vector<std::string> voices = voicesPlayed();
    const auto said = std::find(voices.begin(), voices.end(), c.voice);
    ASSERT_NE(said, voices.end()) << backend.debugText();
    EXPECT_FALSE(std::any_of(voices.begin(), voices.end(),
                             [](const std::string& v) { return v >= "vo4dMC_001" && v <= "vo4dMC_007"; }));
    EXPECT_EQ(frames.back().state, ParkingLot_Scene::waitingForStart);
    EXPECT_FALSE(frames.back().clockActive);
    EXPECT_EQ(frames.back().level, 1);
    EXPECT_EQ(PlayerProfile::instance()->maxLevel("ParkingLot"), 1);
}

const LossCase lossCases[] = {
    // One crash allowed: the car driven north between bays 4 and 5 hits the back wall and explodes.
    {"CrashAllowanceUsedUp", "[Level 1]\ncars=1g\nlot=Lot1b\ncrash=1\n", -65, "vo4dMC_013"},
    // The fire engine finds a car parked in its lane.
    {"SpecialVehicleHitsACarInItsLane", "[Level 1]\ncars=3f 1g\nlot=Lot1b\nparked=9:1y\n", 0, "vo4dMC_014"},
    // An 'h' car and no 'h' space.
    {"HCarFindsNoHSpace", "[Level 1]\ncars=2h\nlot=Lot1b\n", 0, "vo4dMC_016"},
    // Bay 9 of Lot1c is kept for 'h' cars.
    {"CarParkedInAnHSpace", "[Level 1]\ncars=1g\nlot=Lot1c\n", 160, "vo4dMC_016"},
};
INSTANTIATE_TEST_SUITE_P(ParkingLot, LevelLost, ::testing::ValuesIn(lossCases), ZibTest::caseName);

TEST_F(ParkingLotTest, ASpecialVehicleDrivesItsPathIntoAFreeLaneBeforeTheNextCar)
{
    writeRecords(1, 1);
    writeLevelsOnDemoLots("[Level 1]\ncars=3f\nlot=Lot1b\n");
    ASSERT_EQ(play("300 char 32\n", 12000), 0) << backend.debugText();

    const Frame* special = firstFrame([](const Frame& f) { return f.state == ParkingLot_Scene::specialUnderWay; });
    ASSERT_NE(special, nullptr);
    const std::vector<std::string> voices = voicesPlayed();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.back().substr(0, 9), "vo4dMC_00") << "the level is won once the lane is taken";
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ParkingLot"), 2);
}

TEST_F(ParkingLotTest, WinningTheLastLevelGoesToTheLevelScreenWithoutRaisingTheLevel)
{
    writeRecords(30, 30);
    writeLevelsOnDemoLots("[Level 30]\ncars=1g\nlot=Lot3x\n\n[Lot3x]\nroad=-200 155 1 WEST\n");
    ASSERT_EQ(play("300 char 32\n", 15000), 0) << backend.debugText();

    EXPECT_EQ(frames.back().scene, levelScreen.name());
    const std::vector<std::string> voices = voicesPlayed();
    const auto last = std::find(voices.begin(), voices.end(), "vo4dMA_001");
    ASSERT_NE(last, voices.end());
    ASSERT_NE(last + 1, voices.end());
    EXPECT_EQ(*(last + 1), "vo4dRL_001");
    EXPECT_EQ(PlayerProfile::instance()->currentLevel("ParkingLot"), 30);
}

// ---- The generated level data ----

TEST_F(ParkingLotTest, EveryDemoLevelCanBeWonAndStartsWithACarOrASpecialVehicle)
{
    useDemoLevels();
    Ombrel::Database* data = Ombrel::Database::open("ParkingLotData", "dat");
    ASSERT_TRUE(data->load());
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(level);
        ParkingLevel read;
        readParkingLevel(*data, level, read);
        checkParkingLevel(*data, level, read);
        EXPECT_EQ(read.lotKind, level <= 10 ? '1' : level <= 20 ? '2' : '3') << "the lot drawn in the sound bank";
        // Room for every car: the units free after the parked cars, 'h' cars in
        // 'h' spaces, the others outside them, the special vehicles in lanes.
        int normalUnits = 0, hUnits = 0, lanes = 0;
        std::vector<int> freeUnits;
        for (const ParkingSpaceData& space : read.spaces) {
            freeUnits.push_back(space.size);
        }
        for (const ParkedCarToken& car : read.parked) {
            freeUnits[static_cast<std::size_t>(car.space - 1)] -= car.type;
        }
        for (std::size_t i = 0; i < read.spaces.size(); ++i) {
            const ParkingSpaceData& space = read.spaces[i];
            if (space.orientation == spaceHorizontal || space.orientation == spaceVertical) {
                lanes += freeUnits[i] == 4 ? 1 : 0;
            } else if (space.colour == 'h') {
                hUnits += freeUnits[i];
            } else {
                normalUnits += freeUnits[i];
            }
        }
        int normalCars = 0, needed = 0, hNeeded = 0, specials = 0;
        for (const ParkingCarToken& car : read.cars) {
            if (car.colour == 'f' || car.colour == 'c') {
                ++specials;
            } else if (car.colour == 'h') {
                hNeeded += car.type;
            } else {
                ++normalCars;
                needed += car.type;
            }
        }
        EXPECT_GE(normalCars, 1);
        EXPECT_LE(needed, normalUnits);
        EXPECT_LE(hNeeded, hUnits);
        EXPECT_LE(specials, lanes);
        EXPECT_LE(hNeeded, level > 20 ? 2 : 2) << "one 'h' car a level: an 'h' space takes one";
        EXPECT_GT(read.time, 0);
        EXPECT_GE(read.crashes, 1);
    }
    data->clear();
}

TEST_F(ParkingLotTest, EveryDemoLevelIsBuiltFromTheGeneratedData)
{
    useDemoLevels();
    writeRecords(30, 1);
    // Each level entered in turn, 300 ms apart: its bank, lot, cars and clock.
    std::vector<int> built;
    int lastSwitch = 0;
    onFrame = [&] {
        const Frame& f = frames.back();
        if (f.state == ParkingLot_Scene::waitingForStart && (built.empty() || built.back() != f.level)) {
            built.push_back(f.level);
        }
        if (f.at - lastSwitch >= 300 && f.level < 30 && !built.empty() && built.back() == f.level) {
            lastSwitch = f.at;
            PlayerProfile::instance()->setCurrentLevel("ParkingLot", f.level + 1);
            parkingLot.makePending();
        }
    };
    ASSERT_EQ(play("", 12000), 0) << backend.debugText();
    std::vector<int> all;
    for (int level = 1; level <= 30; ++level) {
        all.push_back(level);
    }
    EXPECT_EQ(built, all);
}

// ---- Level data the game cannot play ----

// Each damaged file ends the program through a fatal error that names the file,
// the level, the key and the value; the program then shuts down cleanly.
struct BadDataCase {
    const char* name;
    const char* level;      // level 1 (and what it needs), before the demo lots
    const char* script;
    const char* message;
};
void PrintTo(const BadDataCase& c, std::ostream* os) { *os << c.name; }

class BadLevelData : public ParkingLotRun, public ::testing::WithParamInterface<BadDataCase> {};

TEST_P(BadLevelData, IsAFatalErrorNamingTheValue)
{
    const BadDataCase& c = GetParam();
    writeRecords(2, 1);
    writeLevelsOnDemoLots(c.level);
    backend.frameStep = 20;
    expectFatal(stage, c.script, 15000, c.message);
}

const BadDataCase badDataCases[] = {
    {"NoCars", "[Level 1]\nlot=Lot1b\n", "", "No cars listed!"},
    {"NoLot", "[Level 1]\ncars=1g\n", "", "No lot listed!"},
    {"CarTypeFour", "[Level 1]\ncars=1g 4g\nlot=Lot1b\n", "", "ParkingLotData.dat Level 1: cars=1g 4g lists a car"},
    {"CarTypeZero", "[Level 1]\ncars=0r\nlot=Lot1b\n", "", "ParkingLotData.dat Level 1: cars=0r lists a car"},
    {"LotKindFour", "[Level 1]\ncars=1g\nlot=Lot4\n\n[Lot4]\nroad=-200 155 1 WEST\n", "",
     "ParkingLotData.dat Level 1: lot=Lot4 names no lot of kind"},
    {"LotNameTooShort", "[Level 1]\ncars=1g\nlot=L1\n", "", "ParkingLotData.dat Level 1: lot=L1 names no lot"},
    {"SpecialWithoutPath", "[Level 1]\ncars=1g 3f\nlot=Lot1z\n\n[Lot1z]\nroad=-200 155 1 WEST\nfire=\n", "",
     "ParkingLotData.dat Level 1: cars=1g 3f sends a special vehicle"},
    {"LaneOfThree", "[Level 1]\ncars=1g\nlot=Lot1z\n\n[Lot1z]\nlane=0 -150 3 HORIZONTAL\n", "",
     "ParkingLotData.dat Level 1: lane=0 -150 3 HORIZONTAL is a lane"},
    {"SpaceFarOff", "[Level 1]\ncars=1g\nlot=Lot1z\n\n[Lot1z]\ns=99999999999 155 1 WEST\n", "",
     "ParkingLotData.dat Level 1: s=99999999999 155 1 WEST is a space off the lot"},
    {"HugeSpaceSize", "[Level 1]\ncars=1g\nlot=Lot1z\n\n[Lot1z]\ns=0 155 2147483647 WEST\n", "",
     "ParkingLotData.dat Level 1: s=0 155 2147483647 WEST is a space of no size"},
    {"PathOverflows", "[Level 1]\ncars=1g\nlot=Lot1z\n\n[Lot1z]\nqvr=E10:4294967396\n", "",
     "ParkingLotData.dat Level 1: qvr=E10:4294967396 is a point off the lot"},
    {"SpeedZero", "[Level 1]\nspeed=0\ncars=1g\nlot=Lot1b\n", "", "ParkingLotData.dat Level 1: speed=0 is no speed"},
    {"TimeOverflows", "[Level 1]\ncars=1g\nlot=Lot1b\ntime=4294967416\n", "",
     "ParkingLotData.dat Level 1: time=4294967416 is no time"},
    {"CrashOverflows", "[Level 1]\ncars=1g\nlot=Lot1b\ncrash=99999999999\n", "",
     "ParkingLotData.dat Level 1: crash=99999999999 is no number"},
    {"ParkedSpaceOverflows", "[Level 1]\ncars=1g\nlot=Lot1b\nparked=4294967297:1g\n", "",
     "ParkingLotData.dat Level 1: parked=4294967297:1g names a space by no number"},
    {"ParkedTypeFive", "[Level 1]\ncars=1g\nlot=Lot1b\nparked=2:5g\n", "",
     "ParkingLotData.dat Level 1: parked=2:5g lists a car"},
    // A parked car without sprites: the level's other cars are built already.
    {"ParkedCarWithoutSprites", "[Level 1]\ncars=1g 2r\nlot=Lot1b\nparked=2:1x\n", "",
     "Animation ga4d1x_a does not exist."},
    // Level 2 is damaged: found once level 1, its cars and spaces, have been played and ended.
    {"NextLevelAfterAWin", "[Level 1]\ncars=1g\nlot=Lot1a\n\n[Level 2]\ncars=1g 9y\nlot=Lot1b\n", "300 char 32\n",
     "ParkingLotData.dat Level 2: cars=1g 9y lists a car"},
};
INSTANTIATE_TEST_SUITE_P(ParkingLot, BadLevelData, ::testing::ValuesIn(badDataCases), ZibTest::caseName);

} // namespace
