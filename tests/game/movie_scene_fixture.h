#pragma once
// Movie scenes run through the real main loop: test movies written into the
// working folder's "Movies", stand-ins for the scenes they lead to, and a record
// of every frame (the scene, rendering suspended, the cursor, what was shown).
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "game/base_scene.h"
#include "game/game_state.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/test_movies.h"

#include <platform/movie_writer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GameTest {

// A scene that stands for one the movie scenes lead to. Its body acts once per
// visit, on the visit's first step; by default it ends the program.
class ProbeScene : public Base_Scene {
public:
    explicit ProbeScene(const char* name) : Base_Scene(name) {}

    void begin() override
    {
        ++visits;
        enteredAt.push_back(Ombrel::frameTime());
        cameFrom.emplace_back(previousSceneName.chars());
        suspendedOnEntry.push_back(Ombrel::renderingSuspended != 0);
        activate();
    }

    void end() override { deactivate(); }

    Ombrel::TaskBody run() override
    {
        co_await sleep(0);
        if (onVisit) {
            onVisit(visits);
        } else {
            Ombrel::requestQuit();
        }
        finish();
        co_return;
    }

    void reset()
    {
        visits = 0;
        enteredAt.clear();
        cameFrom.clear();
        suspendedOnEntry.clear();
        onVisit = {};
    }

    std::function<void(int visit)> onVisit;
    int visits = 0;
    std::vector<int> enteredAt;
    std::vector<std::string> cameFrom;
    std::vector<bool> suspendedOnEntry;
};

// The sign-in and the locker as the movie scenes see them (one of each in the
// program, like every scene).
extern ProbeScene signInProbe;
extern ProbeScene lockerProbe;

// What a frame ended with.
struct Shot {
    int at = 0;                 // from the run's start
    std::string scene;
    bool suspended = false;
    bool cursorShown = false;   // the engine's cursor graphic is visible
    int presents = 0;
    std::uint32_t shown = 0;    // the centre of the frame on the display
};

// A presented picture: when, in which scene, and its centre.
struct Presented {
    int at = 0;
    std::string scene;
    std::uint32_t shown = 0;
};

// The scenes are static and keep their tasks' wake times from one test to the
// next, so the clock goes on from test to test as it would in one program.
inline plat::Millis nextClockBase = 5000;

class MovieSceneRun : public SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        backend.clockBase = nextClockBase;
        signInProbe.reset();
        lockerProbe.reset();
    }

    void TearDown() override
    {
        nextClockBase = backend.now() + 1000;
        SceneRun::TearDown();
    }

    // frames of one colour each, 100 ms apiece, 64 × 48.
    static plat::movie::TestMovie solidMovie(const std::vector<std::uint32_t>& colours)
    {
        return ZibTest::solidMovie(colours);
    }

    // Writes Movies/NAME.mov in the working folder.
    void writeMovie(const std::string& name, const plat::movie::TestMovie& m)
    {
        ZibTest::writeMovie(root / "Movies" / (name + ".mov"), m);
    }

    // Runs from the scene named start, recording every frame in shots. The
    // script's times and the run limit count from this run's start, as do the
    // times in shots (several runs of one test share the backend's clock).
    int runFrom(const char* start, const std::string& scriptText, int runLimit = 10000)
    {
        RecordingStage stage(start, 640, 480);
        runStart = static_cast<int>(backend.elapsed);
        stage.afterFrame = [&] {
            Shot shot;
            shot.at = sinceRunStart(Ombrel::frameTime());
            shot.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            shot.suspended = Ombrel::renderingSuspended != 0;
            shot.cursorShown = Ombrel::cursorGraphic != nullptr && Ombrel::cursorGraphic->visible;
            shot.presents = backend.display.counts().presents - presentsBefore;
            shot.shown = backend.display.counts().presents > 0 ? backend.display.lastFrame().colour(320, 240) : 0;
            if (frameWanted && frameWanted(shot)) {
                keptFrame = backend.display.lastFrame();
                frameWanted = {};
            }
            shots.push_back(shot);
        };
        presentsBefore = backend.display.counts().presents;

        return ZibTest::runScripted(backend, stage, scriptText, runLimit, runStart);
    }

    // An engine time as milliseconds from the start of the last run.
    int sinceRunStart(int engineTime) const { return engineTime - static_cast<int>(backend.clockBase) - runStart; }

    // Every present, with the scene current at the end of its frame.
    std::vector<Presented> presented() const
    {
        std::vector<Presented> list;
        int before = 0;
        for (const Shot& shot : shots) {
            if (shot.presents != before) {
                list.push_back({shot.at, shot.scene, shot.shown});
            }
            before = shot.presents;
        }
        return list;
    }

    // The first frame at or after t in which scene was current (null: none).
    const Shot* firstIn(const std::string& scene, int t = 0) const
    {
        for (const Shot& shot : shots) {
            if (shot.at >= t && shot.scene == scene) {
                return &shot;
            }
        }
        return nullptr;
    }

    // The time of the first frame of scene (a failure, and -1 when it never came).
    int firstFrameOf(const std::string& scene) const
    {
        const Shot* shot = firstIn(scene);
        if (shot == nullptr) {
            ADD_FAILURE() << "no frame in " << scene;
            return -1;
        }
        return shot->at;
    }

    int runStart = 0;
    int presentsBefore = 0;
    std::vector<Shot> shots;
    // The frame on the display at the end of the first frame it accepts.
    std::function<bool(const Shot&)> frameWanted;
    plat::headless::Frame keptFrame;
};

} // namespace GameTest
