#pragma once
#include "activities/parkinglot/parking_cars.h"
#include "engine/resources/ras.h"
#include "game/activity_scene.h"
#include "game/countdown_clock.h"

#include <array>
#include <memory>

// The parking lot: cars come one at a time to the entry and the child steers
// each with the arrow keys into a free space that fits its size and colour
// before the countdown clock runs out; special vehicles drive by themselves into
// lanes that must be kept free. Space starts the clock. Too many crashes, a
// special vehicle hitting a car in its lane, a car in an 'h' space or the end of
// the time loses the level, which starts again; parking every car wins it. The
// cars and spaces are in parking_cars.*, the level data in parking_level.*.
// Level data: "ParkingLotData.dat", one topic "Level %d" per level and the lots.
class ParkingLot_Scene : public ActivityScene {
public:
    enum SceneState { won = 1, choosing = 2, drivingCar = 4, waitingForStart = 5, specialUnderWay = 6 };

    ParkingLot_Scene();
    ~ParkingLot_Scene() override;

    // The run's first entry: what carries over from level to level starts afresh.
    void init() override;
    // Opens the level's sound bank and waits for it, then the activity's entry.
    void enter() override;
    void addGraphics() override;
    void begin() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void end() override;

    int sceneState() const { return state; }
    const Car* drivenCar() const { return currentCar; }

private:
    void failLevel();
    void winLevel();
    void showCounts();
    void hideCounts();
    void loadLevel();
    Ombrel::TaskBody stateStep();
    Ombrel::TaskBody restart();
    Ombrel::TaskBody levelEnd();
    Ombrel::TaskBody honk();
    // The lot's sprites and pictures let go; a car list freed unless a fatal
    // error is ending the program.
    void clearLot();

    Ombrel::Image entryPicture{"ly4dTO_000"};
    Ombrel::Image countsBoard{"ly4dcb_200"};
    Ombrel::Image countsButton{"ly4dcb_100"};
    Ombrel::Image lotOverlay{"ly4dTO_200"};
    unsigned char wonFlag = 0;
    unsigned char lostFlag = 0;
    Car* currentCar = nullptr;
    Car* nextCar = nullptr;
    // The level's sound bank, opened at entry; its open given back at the end.
    struct CloseArchive {
        void operator()(Ombrel::Ras* archive) const { archive->release(); }
    };
    std::unique_ptr<Ombrel::Ras, CloseArchive> soundBank;
    unsigned char exploded = 0;
    int state = waitingForStart;
    unsigned char announceL = 1;
    unsigned char announceT = 1;
    unsigned char announceU = 1;
    int colouredSpaces = 0;
    int counters[parkingKindCount] = {};
    std::array<std::unique_ptr<Ombrel::Image>, 8> bandPictures;
    std::array<std::unique_ptr<Ombrel::Image>, parkingKindCount> kindPictures;
    std::array<std::unique_ptr<Ombrel::Image>, parkingKindCount> countPictures;
    int idleHintTime = 0;
    int honkReminderTime = 0;
    int countsHideTime = 0;
    unsigned char crashLimitReached = 0;
    // Never reset: they carry over from level to level.
    int honkReminderIndex = 0;
    unsigned char specialCrashToggle = 0;
    Kestrum::String voiceName;
};

// Advances a shown animation one frame: true when it moved; at its end it goes
// back to frame 0, hidden, and false. False for a hidden one.
bool stepOnceAnimation(Ombrel::Animation& animation);
void preloadParkingSounds();
void unloadParkingSounds();

// The parking lot's countdown, started by each level and run from the start key.
extern Clock parkingLotClock;
extern ParkingLot_Scene parkingLot;
