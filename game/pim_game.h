#pragma once
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/kestrum/string.h"
#include "engine/resources/ras.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>

class PlayerProfile;

// Pim himself: a state machine of animations, movement and voice lines, stepped
// every 100 ms. He tells his client (the game) what happened through code.
class PimGamePim : public Ombrel::Task {
public:
    // What Pim tells the game.
    enum Code : int { landed = 1, finished = 2, steppedOn = 3 };
    // The animation states.
    enum State : int {
        waiting = 0, walkToTile = 1, walkIn = 2, stepOnto = 3, walkBack = 4, noFootprint = 5, cheering = 6,
        idleVoice = 7, crossed = 8, entering = 9, walkOut = 10,
    };

    // On layer 0 of screen, entering, before the first tile; speaks his first line.
    explicit PimGamePim(Ombrel::Screen* onScreen);
    ~PimGamePim() override;

    // The start position: Pim walks in from x 0 to x, standing at y.
    void setStart(int x, int y);
    // Walks to the tile at x (not while walking in).
    void walkTo(int x);
    // No footprint ahead: back to the start.
    void stop();
    Ombrel::TaskBody run() override;
    // The animation of the current state, from its first frame.
    void setAnimation();
    void playVoice(const char* voiceName);
    // Unloads the voice and takes the animation off the screen.
    void removeGraphics();

    Ombrel::Screen* screen;
    Ombrel::Animation animation{"pimgmB_0"};
    Ombrel::Sound voice;
    int code = 0;
    int state = entering;
    int tileIndex = -1;             // -1: before the first tile
    int endX = 0;
    int targetX = 0;
    int yOffset = 0;
    RateTimer idleTimer;
    int idleDelay;                  // ms of waiting before the next idle line
    int tilesToCross = 3;           // the tile index that ends the crossing
    bool done = false;

private:
    void step();
    void send(int what);
};

// The bonus game an activity intro starts: Pim crosses a row of tiles on the
// footprints the child clicks onto them. It takes all input while it runs; when
// Pim has crossed, the player gets the next key card, everything is removed and
// the input is given back. A heap task that frees itself once finished.
class PimGame : public Ombrel::Task {
public:
    static constexpr int tileCount = 9;

    // cursorImage: the intro scene's cursor, which shows the game's own pointer
    // while the game runs.
    explicit PimGame(Ombrel::Image* cursorImage);
    ~PimGame() override;

    // Opens the archive, builds the tiles and Pim, takes the input and starts.
    void start();
    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    // Removes everything and gives the cursor and the input back.
    void cleanup();
    // A press: a footprint on the first free click tile under the pointer ahead of Pim.
    void placeFootprint();
    // Pim walks on to a footprint on the next tile, or goes back without one.
    void advancePim();

    Ombrel::Screen screen{0, 0, 0, 0, 0, true, true};
    Ombrel::Mouse mouse;
    Ombrel::Keyboard keyboard;
    Ombrel::Ras* archive = nullptr;
    Ombrel::Sound music{"mu00_B00"};
    bool musicStarted = false;
    PlayerProfile* profile;
    Ombrel::Image* cursor;
    Kestrum::String cursorName;
    std::vector<std::unique_ptr<Ombrel::Image>> stepTiles;     // "pimgmT_009" .. "pimgmT_001"
    std::vector<std::unique_ptr<Ombrel::Image>> clickTiles;    // "pimgmT_900" .. "pimgmT_100"
    std::vector<bool> placedTiles;
    std::vector<std::unique_ptr<Ombrel::Image>> footprints;    // "pimgmF_100" on each step tile
    PimGamePim* pim = nullptr;      // held by one reference of the game
    bool done = false;
};
