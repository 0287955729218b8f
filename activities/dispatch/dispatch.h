#pragma once
#include "activities/dispatch/dispatch_board.h"
#include "game/activity_scene.h"
#include "game/countdown_clock.h"
#include "game/rate_timer.h"

// The dispatch: folders wait at the slots of a board, each with two to four
// coloured tabs that light up in turn to show its code. After the start button
// (which starts the countdown) the child clicks colour buttons; when the last
// clicks spell a waiting folder's code, a flight leaves the button of the code's
// last colour for that folder, which is then delivered. Every folder delivered
// wins the level; when the time is up the same level starts again.
// Level data: "DispatchData.dat", one topic "Level %d" per level.
class Dispatch : public ActivityScene {
public:
    Dispatch();
    ~Dispatch() override;

    void addGraphics() override;
    void begin() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void end() override;

    bool hasLevel() override;

    // For tests: the board as the level shows it.
    const DispatchBoard& boardView() const { return board; }
    bool startedLevel() const { return started != 0; }
    int foldersLeftView() const { return foldersLeft; }

private:
    // Reads and lays out the current level, starts the clock (not running) and
    // takes the speed; false, with the developer scene asked for, when the
    // level's topic is missing or empty.
    bool loadLevel();
    void takeButtonClick();
    Ombrel::TaskBody levelWon();

    Ombrel::Image startButton{"Cs4g_001"};
    Ombrel::Image pointer{"Cs4g_002"};
    DispatchBoard board;
    int foldersLeft = 0;
    int misses = 0;
    unsigned char started = 0;
    unsigned char hurry = 0;
    unsigned char won = 0;
    RateTimer idleTimer;
    Kestrum::String voiceName;
};

extern Dispatch dispatchScene;
// The dispatch's countdown; its picture is "ga4gck_".
extern Clock dispatchClock;
