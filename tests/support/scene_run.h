#pragma once
// Runs the game's scenes through the real main loop on the headless backend: a
// fresh working folder for the generated archives and sounds (removed after the
// test), a stage that records what a test wants to see after every frame, a
// scripted run or one a fatal error must end, and the voices it started.
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/kestrum/node.h"
#include "tests/support/game_assets.h"
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>
#include <platform/headless/script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZibTest {

// Loads the script (its events shifted by `from` ms) into the backend and runs
// the stage's start scene through WinMain until it quits or the clock reaches
// from + runLimit ms; returns WinMain's status. A run that ends stays shut down
// (its services and layers no longer unlinked) until the caller clears the flags.
inline int startScripted(plat::headless::Backend& backend, const Ombrel::Stage& stage, const std::string& scriptText,
                         int runLimit, int from = 0)
{
    plat::headless::Script script;
    std::string error;
    EXPECT_TRUE(plat::headless::parseScript(scriptText, script, error)) << error;
    for (plat::headless::TimedEvent& e : script.events) {
        e.at += static_cast<plat::Millis>(from);
    }
    backend.load(script);
    backend.runLimit = static_cast<plat::Millis>(from + runLimit);
    backend.display.modeList = {{stage.width, stage.height, 32}};
    return WinMain(nullptr, nullptr, "", 1);
}

// The same, then the shutdown's flags cleared so that checks read the state the
// run left, and no message box.
inline int runScripted(plat::headless::Backend& backend, const Ombrel::Stage& stage, const std::string& scriptText,
                       int runLimit, int from = 0)
{
    const int status = startScripted(backend, stage, scriptText, runLimit, from);
    Kestrum::noFree = false;
    Ombrel::shuttingDown = 0;
    Ombrel::quitRequested = 0;
    EXPECT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
    return status;
}

// Runs as startScripted does, for a run that a fatal error ends: the program
// must have shut down in order (status 1, the stage's abort line) with one box,
// whose text is the result. The run stays shut down as the program the error
// ends does (noFree set: the scene's services stay in their lists, which are
// not torn down at exit); only the flags that would stop a later run are cleared.
inline std::string runToFatal(plat::headless::Backend& backend, const Ombrel::Stage& stage,
                              const std::string& scriptText, int runLimit)
{
    const int status = startScripted(backend, stage, scriptText, runLimit);
    Ombrel::shuttingDown = 0;
    Ombrel::quitRequested = 0;
    EXPECT_EQ(status, 1);
    EXPECT_NE(backend.debugText().find("Stage_aborted."), std::string::npos) << backend.debugText();
    EXPECT_EQ(backend.boxes.size(), 1u) << backend.debugText();
    return backend.boxes.empty() ? std::string() : backend.boxes.front().text;
}

// Queues a move to a window position, a press and a release there; they arrive
// in the next frame.
inline void queueClick(plat::headless::Backend& backend, int windowX, int windowY)
{
    plat::Event e;
    e.x = windowX;
    e.y = windowY;
    using plat::EventKind;
    for (const EventKind kind : {EventKind::MouseMove, EventKind::LeftDown, EventKind::LeftUp}) {
        e.kind = kind;
        backend.queue(e);
    }
}

} // namespace ZibTest

namespace GameTest {

// A stage whose every frame ends with a call of afterFrame; disc names the game
// disc and its data folder, as the game's stage does ("" for none).
class RecordingStage : public Ombrel::Stage {
public:
    RecordingStage(const char* start, int w, int h, const char* disc = "")
        : Ombrel::Stage("Game Test Stage", start, disc, w, h)
    {
    }

    void tick() override
    {
        Ombrel::Stage::tick();
        if (afterFrame) {
            afterFrame();
        }
    }

    std::function<void()> afterFrame;
};

class SceneRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tempFolder.path();
        ASSERT_FALSE(root.empty());
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "audio");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
        Ombrel::forgetPathCache();
        write("data/cursor.wad", cursorArchive());
    }

    void TearDown() override { std::filesystem::current_path(previousFolder); }

    void write(const std::string& path, const Assets::Bytes& bytes) { Assets::writeFile((root / path).string(), bytes); }
    void writeText(const std::string& path, const std::string& text) { ZibTest::writeFile(root / path, text); }

    // Runs the stage's start scene under the script until it quits or runLimit
    // milliseconds have passed; returns WinMain's status.
    int run(RecordingStage& stage, const std::string& scriptText, int runLimit)
    {
        return ZibTest::runScripted(backend, stage, scriptText, runLimit);
    }

    // Runs the stage's start scene under the script to the fatal error that must
    // end it (ZibTest::runToFatal); returns the text of its box.
    std::string runToFatal(RecordingStage& stage, const std::string& scriptText, int runLimit)
    {
        return ZibTest::runToFatal(backend, stage, scriptText, runLimit);
    }

    // The same, and the box must say message (a part of its text).
    void expectFatal(RecordingStage& stage, const std::string& scriptText, int runLimit, const std::string& message)
    {
        const std::string text = runToFatal(stage, scriptText, runLimit);
        EXPECT_NE(text.find(message), std::string::npos) << text;
    }

    // The level file "NAME.dat" over nested at line 3, or missing: either ends
    // the stage's start scene with the database's fatal error; returns its text.
    std::string runOnOverNestedLevels(RecordingStage& stage, const char* scene, const std::string& name)
    {
        writeText(name + ".dat", "[Level1]\r\nname=1\r\n\t\t\tdeep\r\n");
        stage.startScene = scene;
        return runToFatal(stage, "", 3000);
    }
    std::string runWithoutLevelFile(RecordingStage& stage, const char* scene, const std::string& name)
    {
        std::filesystem::remove(root / (name + ".dat"));
        stage.startScene = scene;
        return runToFatal(stage, "", 3000);
    }

    // The voices started on the voice channel, in order (its "playVO NAME" debug lines).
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

    // How often the voice was started.
    int count(const std::string& voice) const
    {
        const std::vector<std::string> voices = voicesPlayed();
        return static_cast<int>(std::count(voices.begin(), voices.end(), voice));
    }
    bool played(const std::string& voice) const { return count(voice) > 0; }
    // How many of the voices prefix + first .. prefix + last (two digits at least) were started.
    int countFrom(const std::string& prefix, int first, int last) const
    {
        int n = 0;
        for (int k = first; k <= last; ++k) {
            n += count(prefix + (k < 10 ? "0" : "") + std::to_string(k));
        }
        return n;
    }

    // Writes audio/NAME.wv6 for each name, a tone of ms.
    void writeSounds(const std::vector<std::string>& names, int ms)
    {
        for (const std::string& name : names) {
            write("audio/" + name + ".wv6", GameTest::tone(ms));
        }
    }

    // A window position for a stage position.
    static std::string at(const RecordingStage& stage, int x, int y)
    {
        return std::to_string(x + stage.width / 2) + " " + std::to_string(y + stage.height / 2);
    }
    // The script line of a click at ms at a stage position.
    static std::string click(const RecordingStage& stage, int ms, int x, int y)
    {
        return std::to_string(ms) + " click left " + at(stage, x, y) + "\n";
    }

    plat::headless::Backend backend;
    ZibTest::TempFolder tempFolder{"game"};     // removed after TearDown
    std::filesystem::path root;
    std::filesystem::path previousFolder;
};

} // namespace GameTest

// The two tests of an activity's level file FILE.dat (a string literal), for a
// fixture on SceneRun whose stage starts SCENE: over nested at line 3, and
// missing. Either stops the program with the database's fatal error, and the
// orderly shutdown after it (the scene's end and leave) touches nothing the
// scene freed. What follows the file is the fixture's own preparation (its
// records), run first.
#define ZIB_LEVEL_FILE_FAULT_TESTS(Fixture, scene, file, ...)                                                 \
    TEST_F(Fixture, ALevelFileWithASyntaxErrorEndsTheProgramInOrder)                                      \
    {                                                                                                     \
        __VA_ARGS__;                                                                                      \
        EXPECT_EQ(runOnOverNestedLevels(stage, scene, file), "Database " file " error line 3: over nested"); \
    }                                                                                                     \
    TEST_F(Fixture, AMissingLevelFileEndsTheProgramNamingIt)                                              \
    {                                                                                                     \
        __VA_ARGS__;                                                                                      \
        EXPECT_EQ(runWithoutLevelFile(stage, scene, file), "Database " file ": no file " file ".dat");     \
    }
