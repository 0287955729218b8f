#pragma once
// Runs the game's scenes through the real main loop on the headless backend: a
// fresh working folder for the generated archives and sounds, a stage that
// records what a test wants to see after every frame, and a scripted run.
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/kestrum/node.h"
#include "tests/game/game_assets.h"

#include <platform/headless/backend.h>
#include <platform/headless/script.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest {

// A stage whose every frame ends with a call of afterFrame.
class RecordingStage : public Ombrel::Stage {
public:
    RecordingStage(const char* start, int w, int h) : Ombrel::Stage("Game Test Stage", start, "", w, h) {}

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
        std::string pattern = (std::filesystem::temp_directory_path() / "zib-game-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "audio");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
        Ombrel::forgetPathCache();
        write("data/cursor.wad", cursorArchive());
    }

    void TearDown() override
    {
        std::filesystem::current_path(previousFolder);
        std::filesystem::remove_all(root);
    }

    void write(const std::string& path, const Assets::Bytes& bytes) { Assets::writeFile((root / path).string(), bytes); }

    // Runs the stage's start scene under the script until it quits or runLimit
    // milliseconds have passed; returns WinMain's status.
    int run(RecordingStage& stage, const std::string& scriptText, int runLimit)
    {
        plat::headless::Script script;
        std::string error;
        EXPECT_TRUE(plat::headless::parseScript(scriptText, script, error)) << error;
        backend.load(script);
        backend.runLimit = runLimit;
        backend.display.modeList = {{stage.width, stage.height, 32}};
        const int status = WinMain(nullptr, nullptr, "", 1);
        // The run ended with the engine's shutdown; the state that checks read stays.
        Kestrum::noFree = false;
        Ombrel::shuttingDown = 0;
        Ombrel::quitRequested = 0;
        if (!fatalExpected_) {
            EXPECT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
        }
        return status;
    }

    // Runs as run does, for a run that a fatal error ends: the program must have
    // shut down in order (status 1, the stage's abort line) with one box, whose
    // text is the result.
    std::string runToFatal(RecordingStage& stage, const std::string& scriptText, int runLimit)
    {
        fatalExpected_ = true;
        const int status = run(stage, scriptText, runLimit);
        fatalExpected_ = false;
        EXPECT_EQ(status, 1);
        EXPECT_NE(backend.debugText().find("Stage_aborted."), std::string::npos) << backend.debugText();
        EXPECT_EQ(backend.boxes.size(), 1u);
        return backend.boxes.empty() ? std::string() : backend.boxes.front().text;
    }

    // A window position for a stage position.
    static std::string at(const RecordingStage& stage, int x, int y)
    {
        return std::to_string(x + stage.width / 2) + " " + std::to_string(y + stage.height / 2);
    }

    plat::headless::Backend backend;
    std::filesystem::path root;
    std::filesystem::path previousFolder;

private:
    bool fatalExpected_ = false;
};

} // namespace GameTest
