#pragma once
// Plays the game headless on the generated demo data, as a child would: the
// demo data written into a fresh installation and disc, Gaddle signed in, the
// run started at the locker and a player (the test's step, called after every
// frame) that reads the scene's pictures and answers with clicks and keys.
#include "engine/core/stage.h"
#include "tests/support/scene_run.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace DemoTest {

class DemoPlay : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gaddle signed in, holding the activity's card at that level.
    void holdCard(const char* activity, int level);
    // The scene the run starts at instead of the locker.
    void startAt(const char* scene) { stage.startScene = scene; }
    // Runs from the locker until the player quits or limitMs have passed; the status of WinMain.
    int play(int limitMs);
    void quit();

    // Input at stage positions (origin at the centre, y down).
    void move(int x, int y);
    void press(int x, int y);
    void click(int x, int y);
    void key(int code);
    int pointerX() const { return pointerX_; }

    // Milliseconds since the run began; the scene shown.
    int now() const { return static_cast<int>(backend.elapsed); }
    std::string scene() const;
    // Once lost is true: no more playing, and the run ends two seconds later.
    bool finished(bool lost);
    // Whether at least ms have passed since the last call that answered true (one action at a time).
    bool ready(int ms);

    // Before the activity: the locker's door opened and the card clicked, then
    // the intro's door clicked once it takes clicks. True once the activity shows.
    bool enter(int activityIndex, const char* activity);

    // The voices started on the channel and by the intros, in order.
    std::vector<std::string> voices() const;
    int countVoices(const char* pattern, int first, int last) const;
    // The debug lines that name a picture, animation, sound, movie or archive
    // the run asked for and did not find.
    std::vector<std::string> missing() const;
    std::vector<std::string> scenesSeen;

    std::function<void()> step;
    plat::headless::Backend backend;
    std::filesystem::path root;

private:
    // The game's stage, reading the data folder of the game disc.
    GameTest::RecordingStage stage{"Locker", 640, 480, "Dureduvu Ro\\setup\\game"};
    std::filesystem::path previousFolder;
    int pointerX_ = 0, pointerY_ = 0;
    int lastAction = -100000;
    int finishedAt = -1;
    int lockerOpenedAt = -1;
    int introShownAt = -1;
    bool cardClicked = false, introClicked = false;
};

std::string joined(const std::vector<std::string>& lines);

// The arrow key of the first step of a shortest way over the floor map from
// (column, row) to a cell goal accepts, through cells pass accepts (walls
// never); 0 when there is none.
int firstStep(const std::vector<std::string>& map, int column, int row, bool (*goal)(char), bool (*pass)(char));

} // namespace DemoTest
