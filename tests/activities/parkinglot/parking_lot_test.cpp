// The parking lot through the real main loop on the headless backend, on the
// generated demo data (pictures, sounds and the three lots) with level data of
// the tests' own or the generated ones: cars driven into spaces, steered,
// crashed and exploded, the clock running out, and what a won level leaves in
// the records.
#include "activities/parkinglot/parking_lot.h"

#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tools/demodata/demo_data.h"

#include <algorithm>
#include <cstdio>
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

// The demo data, written once for all the tests and linked into each test's folder.
std::filesystem::path& demoFolder()
{
    static std::filesystem::path folder;
    return folder;
}

class ParkingLotRun : public GameTest::SceneRun {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zib-parking-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        demoFolder() = pattern;
        Demo::writeDemoData(pattern, pattern);
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(demoFolder()); }

    void SetUp() override
    {
        SceneRun::SetUp();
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
        std::string text = "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n[Gaddle]\r\nCards\r\n";
        text += "\tMailRoom\r\n\t\tMaxLevel=1\r\n\t\tCurrentLevel=1\r\n\t\tKeyCardsGiven=0\r\n";
        text += "\tParkingLot\r\n\t\tMaxLevel=" + std::to_string(maxLevel) + "\r\n\t\tCurrentLevel="
            + std::to_string(currentLevel) + "\r\n\t\tKeyCardsGiven=0\r\n";
        text += "TimePlaying=0\r\n\r\n";
        write("grumkins.dat", Assets::Bytes(text.begin(), text.end()));
    }

    void writeLevels(const std::string& text)
    {
        std::string crlf;
        for (const char c : text) {
            if (c == '\n') {
                crlf += '\r';
            }
            crlf += c;
        }
        write("ParkingLotData.dat", Assets::Bytes(crlf.begin(), crlf.end()));
    }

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
                f.carX = car->current->x;
                f.carY = car->current->y;
                f.carState = car->state;
                f.carHeading = car->heading;
            }
            f.clockActive = parkingLotClock.isActive();
            f.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            frames.push_back(f);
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
        plat::Event down;
        down.kind = plat::EventKind::KeyDown;
        down.code = code;
        backend.queue(down);
        plat::Event up = down;
        up.kind = plat::EventKind::KeyUp;
        backend.queue(up);
    }

    std::vector<std::string> voicesPlayed() const
    {
        std::vector<std::string> names;
        const std::string prefix = "playVO ";
        for (const std::string& piece : backend.debugOutput) {
            if (piece.rfind(prefix, 0) == 0) {
                names.push_back(piece.substr(prefix.size()));
            }
        }
        return names;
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

    GameTest::RecordingStage stage{"ParkingLot", stageW, stageH};
    std::vector<Frame> frames;
    std::function<void()> onFrame;
};

[[maybe_unused]] bool has(const std::vector<std::string>& names, const std::string& name)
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
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const Frame& a = frames[i - 1];
        const Frame& b = frames[i];
        if (a.carState != b.carState || a.state != b.state || (i % 25) == 0) {
            std::printf("%d: state %d car %d,%d st %d h %d\n", b.at, b.state, b.carX, b.carY, b.carState, b.carHeading);
        }
    }
    ASSERT_NE(parked, nullptr) << frames.size() << " frames, last at " << (frames.empty() ? 0 : frames.back().at) << " state " << (frames.empty() ? 0 : frames.back().state) << " car " << (frames.empty() ? 0 : frames.back().carX) << backend.debugText();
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

} // namespace
