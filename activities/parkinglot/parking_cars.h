#pragma once
#include "activities/parkinglot/parking_level.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/text.h"
#include "engine/input/input.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"

#include <memory>
#include <vector>

// Headings of the lot: 0 none, then the four straight ones and the diagonals.
enum CarHeading { headingNone = 0, north = 1, east, south, west, northEast, southEast, northWest, southWest };

inline bool isDiagonal(int heading) { return heading >= northEast && heading <= southWest; }
// -1 (counter-clockwise) when from lies 45, 90 or 135 degrees clockwise of to;
// +1 otherwise, so a U-turn goes clockwise.
int turnDirection(int from, int to);
// The next heading clockwise (+1) or counter-clockwise (-1).
int nextHeading(int heading, int step);
// Whether a parked car with heading parked blocks a car driving with heading.
bool parkedCarBlocks(int heading, int parked);
// Whether a car driving with heading may enter a space of that orientation.
bool headingSuits(int heading, int orientation);
// Where a car of type takes the deepest of free units of a row entered at at:
// positive for a row entered eastward or southward, negative otherwise.
int slotPosition(int at, int freeUnits, int type, bool backward);

// One space of the lot: a row of parking units entered in one direction, or a
// lane for a special vehicle; its number label, colour and marker.
class ParkingSpace {
public:
    ParkingSpace(const ParkingSpaceData& data, int number);

    // The space takes the colour; a row of units (not a lane) then asks for it
    // and shows its marker on layer. True when it does.
    bool requireColour(char letter, Ombrel::Layer* layer);
    // Its reference point lies under the sprite (12 px above or below it).
    bool liesUnder(Ombrel::Animation& sprite) const;
    // An 'h' space with exactly units free.
    bool hRoomOf(int units) const { return colour == 'h' && freeUnits == units; }

private:
    // The cars park in it, take its units and check its colour and orientation.
    friend class Car;

    Ombrel::Text label;
    int x;
    int y;
    int size;
    char colour;
    int freeUnits;
    unsigned char colourRequired = 0;
    unsigned char markerAdded = 0;
    Ombrel::Rectangle marker;
    int orientation;
};

class Car;

// What the cars and the scene share while a level plays: speeds, lists, paths,
// the collision map, the crash pictures, the lot's sounds and the flags the cars
// raise for the scene's script. Only the cars, the scene and the list helpers
// below work on it.
class ParkingLotWorld {
public:
    ParkingLotWorld();

    static constexpr int startSpeed = 9;

    // The speed a run starts with: a level without one keeps the last level's.
    void startRun() { carSpeed = levelSpeed = startSpeed; }
    // Every sound of the lot loaded (the ambience looping), or unloaded.
    void loadSounds();
    void unloadSounds();
    // The explosion where the car is; that car's sprite hidden.
    void explodeAt(Car* car);

private:
    friend class Car;
    friend class ParkingLot_Scene;
    friend Car* nextQueuedCar();
    friend Car* carInSpace(const ParkingSpace* space);
    friend ParkingSpace* spaceUnder(Ombrel::Animation& sprite);
    friend bool hSpaceFree();

    int carSpeed = startSpeed;
    int levelSpeed = startSpeed;
    int crashesLeft = 10;
    int lotKind = '1';
    std::vector<std::unique_ptr<Car>> carList;
    std::vector<std::unique_ptr<ParkingSpace>> spaceList;
    CarPath firePath;
    CarPath qvrPath;
    CarPath entryPath;
    CarPath* specialPath = nullptr;
    Car* specialCar = nullptr;
    Car* fireLaneCar = nullptr;
    Car* qvrLaneCar = nullptr;
    Car* exitedCar = nullptr;
    Car* hitParkedCar = nullptr;
    Ombrel::Image collisionMap{"ly4dcl_100"};
    Ombrel::Image* entryPicture = nullptr;
    int queueX = 0;
    Ombrel::Animation crashAnimation{"fx4dcr_0"};
    Ombrel::Animation explosionAnimation{"fx4dex_0"};
    Ombrel::Sound skid{"fx4dsk_001"};
    Ombrel::Sound wallCrash{"fx4dcr_001"};
    Ombrel::Sound carCrash{"fx4dcr_002"};
    Ombrel::Sound explosion{"fx4dex_001"};
    Ombrel::Sound siren{"fx4dsn_001"};
    Ombrel::Sound ambience{"ax4dca_001"};
    Ombrel::Sound horns[3];
    Ombrel::Sound engines[3];
    Ombrel::Sound parks[3];
    Kestrum::String hintVoiceName;
    unsigned char inputLocked = 0;
    unsigned char specialCrash = 0;
    unsigned char wrongHSpace = 0;
    unsigned char steerHintPlayed = 0;
    unsigned char wallCrashVoicePlayed = 0;
    int stoppedReminderTime = 0;
    int driveReminderTime = 0;
};

extern ParkingLotWorld lotWorld;

// A car of the lot: a task that drives at carSpeed with the heading the arrow
// keys of its own keyboard service ask for, turns through four quarter-turn
// sprites, crashes into the collision map and parked cars, backs up, parks in a
// space that fits it or leaves the lot. Special vehicles ('f', 'c') follow a
// path into their lane by themselves.
class Car : public Ombrel::Task {
public:
    enum State {
        queued = 0, driving = 1, gliding = 2, placed = 3, reversingStart = 4, parked = 5, stoppedAfterReverse = 6,
        waiting = 7, reversing = 8
    };

    Car(Ombrel::Screen* screen, int units, char colourLetter);
    ~Car() override;

    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;

    void startDriving(int heading, bool withKeys);
    void placeAt(int px, int py);
    void placeInQueue();
    void raiseSprites();
    void setWaiting();
    void assignSpace(ParkingSpace* space);
    bool isSpecial() const { return colour == 'f' || colour == 'c'; }
    // A parked car shown in its space: the sprite and frame facing heading.
    void showParked(int heading);
    // Parked in space from the level's start: shown there, facing into it,
    // its units taken, the task idle.
    void parkIn(ParkingSpace& space);
    void hideSprite() { current->visible = false; }
    int slotX(const ParkingSpace& space) const;
    int slotY(const ParkingSpace& space) const;

    int carType() const { return type; }
    char carColour() const { return colour; }
    int currentState() const { return state; }
    int currentHeading() const { return heading; }
    // The sprite shown now: the car's place and size on the lot.
    const Ombrel::Animation& sprite() const { return *current; }
    // The space the car parks or parked in.
    bool isBoundFor(const ParkingSpace* space) const { return targetSpace == space; }

private:
    void setHeading(int newHeading, int oldHeading);
    void showSprite(Ombrel::Animation& sprite, int direction, int oldHeading);
    // The sprite takes the current one's place (which is hidden), set to play
    // backward from frame 0; its visibility is left as it was.
    void showBackward(Ombrel::Animation& sprite);
    int spriteTurnState() const;
    void turnStep(int step);
    void shiftByTurn();
    int drive();
    int crash(bool turned);
    void enterSpace();
    bool collides();
    int sideInset() const;
    bool overlaps(const Car& other) const;
    void glideIntoSpace();
    void startReverse();
    void reverseStep();
    void backUp(int sign);
    void stopReversing();
    void checkExit();
    int spriteIndex() const;

    int type;
    char colour;
    int state = queued;
    int requestedHeading = headingNone;
    int heading = headingNone;
    int targetX = 0;
    int targetY = 0;
    ParkingSpace* targetSpace = nullptr;
    Ombrel::Keyboard keyboard;
    Ombrel::Animation sprites[4];
    Ombrel::Animation* current;
    int reverseDistance = 0;
    Ombrel::Sound* engine;
    Ombrel::Sound* park;
};

// The first car of carList still queued; a special car passed on the way
// becomes specialCar.
Car* nextQueuedCar();
// The first car whose target space is space; null when none.
Car* carInSpace(const ParkingSpace* space);
// The first space whose reference point lies under the sprite (12 px above or below it).
ParkingSpace* spaceUnder(Ombrel::Animation& sprite);
// Some 'h' space has room for one 'h' car: 3 free units, 2 on lot kind '3'.
bool hSpaceFree();
