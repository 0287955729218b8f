/*
 * Runs the parking game's scene from loading a level to restarting, winning or leaving it. enter()
 * opens the sound bank, begin() resets the state and builds cars and spaces through loadLevel(),
 * run() plays the level, and end() takes it down again. run() is a coroutine whose loop polls
 * flags, reminder times, animations and the clock, then takes one step of state. failLevel() and
 * winLevel() leave a flag that this loop acts on later. The cars, spaces and many of the flags
 * live in lotWorld, whose pointers to cars must be cleared together with the car list.
 */
#include "activities/parkinglot/parking_lot.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/retained.h"

#include <platform/keys.h>

#include <cstdio>

// The clock's animation and the lot's crash pictures lie on the scene's layer:
// built after the scene, so that they are destroyed before it.
ParkingLot_Scene parkingLot;
Clock parkingLotClock;
ParkingLotWorld lotWorld;

namespace {

constexpr int reminderMs = 30000;
constexpr int countsShownMs = 2000;
constexpr int finalLevel = 30;

} // namespace

// Advances a visible animation by one step and returns true while it still plays. After the last
// step it goes back to frame 0 and is hidden, so later calls return false until something makes it
// visible again.
bool stepOnceAnimation(Ombrel::Animation& animation)
{
    if (!animation.visible) {
        return false;
    }
    animation.playMode = Ombrel::Animation::once;
    animation.direction = 1;
    if (animation.advance()) {
        return true;
    }
    animation.setFrame(0);
    animation.visible = false;
    return false;
}

void preloadParkingSounds() { lotWorld.loadSounds(); }

void unloadParkingSounds() { lotWorld.unloadSounds(); }

ParkingLot_Scene::ParkingLot_Scene() : ActivityScene("ParkingLot", "bg4d_100")
{
    for (auto& band : bandPictures) {
        band = std::make_unique<Ombrel::Image>("");
    }
    for (int i = 0; i < parkingKindCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, i + 1 <= 9 ? "ly4dCT_00%d" : "ly4dCT_0%d", i + 1);
        kindPictures[static_cast<std::size_t>(i)] = std::make_unique<Ombrel::Image>(name);
        countPictures[static_cast<std::size_t>(i)] = std::make_unique<Ombrel::Image>("ly4dCN_000");
    }
}

ParkingLot_Scene::~ParkingLot_Scene() = default;

void ParkingLot_Scene::init()
{
    // Also after the engine was reset in the same process.
    lotWorld.startRun();
    // Reset here and not in begin(), so that the turn of the horns and of the special crash voices
    // carries on through restart(), which calls begin() again.
    honkReminderIndex = 0;
    specialCrashToggle = 0;
    ActivityScene::init();
}

void ParkingLot_Scene::enter()
{
    const int level = currentLevel();
    char bank[16];
    std::snprintf(bank, sizeof bank, "ParkingLot%d", level <= 10 ? 1 : level <= 20 ? 2 : 3);
    soundBank.reset(Ombrel::Ras::open(bank, nullptr, &Ombrel::dataDevice));
    // enter() runs before begin(), so the bank is loaded and current by the time begin() loads the
    // sounds.
    soundBank->waitLoaded();
    soundBank->makeCurrent();
    ActivityScene::enter();
}

void ParkingLot_Scene::addGraphics()
{
    announceL = announceT = announceU = 1;
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&entryPicture);
    layer->add(&parkingLotClock.animation);
    layer->add(&lotWorld.crashAnimation);
    layer->add(&lotWorld.explosionAnimation);
    layer->add(&countsButton);
    layer->add(&countsBoard);
    colouredSpaces = 0;
}

// Puts the level into its starting state. restart() calls it on the same scene object, so whatever
// a played level may have changed must be reset here or in loadLevel().
void ParkingLot_Scene::begin()
{
    ParkingLotWorld& w = lotWorld;
    w.inputLocked = 0;
    w.stoppedReminderTime = w.driveReminderTime = 0;
    idleHintTime = honkReminderTime = 0;
    crashLimitReached = 0;
    w.specialCrash = w.wrongHSpace = 0;
    wonFlag = lostFlag = 0;
    preloadParkingSounds();
    // Every car pointer: the cars of the level before are gone.
    w.specialCar = w.fireLaneCar = w.qvrLaneCar = w.exitedCar = w.hitParkedCar = nullptr;
    w.specialPath = nullptr;
    currentCar = nextCar = nullptr;
    countsHideTime = 0;
    exploded = 0;
    resetWait();

    countsBoard.setDepth(-1000);
    countsBoard.visible = false;
    for (int& counter : counters) {
        counter = 0;
    }
    w.steerHintPlayed = w.wallCrashVoicePlayed = 0;
    state = waitingForStart;

    w.collisionMap.setName("ly4dcl_100");
    w.collisionMap.load();
    w.collisionMap.setHitMode(1, false);

    entryPicture.visible = false;
    w.entryPicture = &entryPicture;
    w.queueX = entryPicture.x + entryPicture.width;
    w.crashAnimation.setDepth(-500);
    w.crashAnimation.visible = false;
    w.explosionAnimation.setDepth(-550);
    w.explosionAnimation.visible = false;

    Ombrel::Layer* layer = screen.layer(0);
    // Loaded before the count pictures, which take over the x and y of these further down.
    for (const auto& kind : kindPictures) {
        layer->add(kind.get());
        kind->load();
        kind->visible = false;
    }
    const int level = currentLevel();
    const int set = level <= 10 ? 1 : level <= 20 ? 2 : 3;
    const int bands = set == 1 ? 7 : set == 2 ? 4 : 8;
    for (int n = 0; n < bands; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Ly4dt%d_00%d", set, n + 1);
        Ombrel::Image& band = *bandPictures[static_cast<std::size_t>(n)];
        band.setName(name);
        layer->add(&band);
        band.load();
        band.visible = false;
    }

    // Has to come before the count pictures are named, because it fills counters.
    loadLevel();

    for (int i = 0; i < parkingKindCount; ++i) {
        Ombrel::Image& count = *countPictures[static_cast<std::size_t>(i)];
        char name[24];
        std::snprintf(name, sizeof name, "ly4dCN_00%d", counters[i]);
        count.setName(name);
        layer->add(&count);
        count.load();
        count.x = kindPictures[static_cast<std::size_t>(i)]->x;
        count.y = kindPictures[static_cast<std::size_t>(i)]->y;
        count.visible = false;
    }
    for (const auto& count : countPictures) {
        count->setDepth(-1001);
    }

    nextCar = nextQueuedCar();
    if (nextCar != nullptr) {
        nextCar->placeInQueue();
    }
}

void ParkingLot_Scene::loadLevel()
{
    ParkingLotWorld& w = lotWorld;
    Ombrel::Database* data = Ombrel::Database::open("ParkingLotData", "dat");
    data->load();
    const int level = currentLevel();
    ParkingLevel read;
    readParkingLevel(*data, level, read);
    // Checked before anything is built from it, since the code below builds, parks and steers by
    // these values without range tests of its own.
    checkParkingLevel(*data, level, read);

    if (read.hasSpeed) {
        w.carSpeed = w.levelSpeed = read.speed;
    }
    for (const ParkingCarToken& token : read.cars) {
        w.carList.push_back(std::make_unique<Car>(&screen, token.type, token.colour));
    }
    for (int i = 0; i < parkingKindCount; ++i) {
        counters[i] = read.counters[i];
    }
    w.lotKind = read.lotKind;
    if (w.lotKind == '3') {
        lotOverlay.load();
        lotOverlay.setDepth(10);
        screen.layer(0)->add(&lotOverlay);
    }
    w.firePath = read.firePath;
    w.qvrPath = read.qvrPath;
    w.entryPath = read.entryPath;
    for (const ParkingSpaceData& space : read.spaces) {
        // The size is read before the new space is added, so the first space gets number 1 and
        // space n is element n - 1.
        w.spaceList.push_back(std::make_unique<ParkingSpace>(space, static_cast<int>(w.spaceList.size()) + 1));
    }
    for (const ParkedCarToken& token : read.parked) {
        ParkingSpace& space = *w.spaceList[static_cast<std::size_t>(token.space - 1)];
        w.carList.push_back(std::make_unique<Car>(&screen, token.type, token.colour));
        w.carList.back()->parkIn(space);
    }
    for (const SpaceColourToken& token : read.colours) {
        ParkingSpace& space = *w.spaceList[static_cast<std::size_t>(token.space - 1)];
        if (space.requireColour(token.colour, screen.layer(0))) {
            ++colouredSpaces;
        }
    }
    // The clock gets its time here but is activated by onNotify() when Space is pressed.
    parkingLotClock.start(read.time);
    w.crashesLeft = read.crashes;
    data->clear();
}

// Marks the level as lost. Nothing is torn down here, because the callers are inside run(); the
// loop calls restart() when it next comes to its test of lostFlag.
void ParkingLot_Scene::failLevel()
{
    stopMusic();
    lostFlag = 1;
    lotWorld.inputLocked = 1;
}

void ParkingLot_Scene::winLevel()
{
    wonFlag = 1;
    lotWorld.inputLocked = 1;
}

void ParkingLot_Scene::showCounts()
{
    for (int i = 0; i < parkingKindCount; ++i) {
        Ombrel::Image& count = *countPictures[static_cast<std::size_t>(i)];
        char name[24];
        std::snprintf(name, sizeof name, "ly4dCN_00%d", counters[i]);
        count.setName(name);
        const int cx = count.x;
        const int cy = count.y;
        const int depth = count.depth;
        count.load();
        count.x = cx;
        count.y = cy;
        count.setDepth(depth);
        count.visible = true;
    }
}

void ParkingLot_Scene::hideCounts()
{
    for (const auto& count : countPictures) {
        count->visible = false;
    }
}

void ParkingLot_Scene::onNotify(Ombrel::Service* sender)
{
    const int now = Ombrel::frameTime();
    if (sender == &keyboard) {
        if (Ombrel::keyChar && Ombrel::keyCode == plat::vk::Space && state == waitingForStart) {
            if (!parkingLotClock.isActive()) {
                state = choosing;
                parkingLotClock.activate();
            }
            lotWorld.driveReminderTime = now + reminderMs;
        }
        return;
    }
    if (sender == &mouse && Ombrel::mouseDown) {
        // A press anywhere sounds one of the three horns; on the counts button it also opens the
        // board. run() closes the board on a pass after countsHideTime: opened at 5000, it goes
        // once the time is past 7000.
        lotWorld.horns[gameRand() % 3].play();
        if (countsButton.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            countsBoard.visible = true;
            showCounts();
            countsHideTime = now + countsShownMs;
        }
    }
}

void ParkingLot_Scene::clearLot()
{
    ParkingLotWorld& w = lotWorld;
    if (engineListsFrozen()) {
        // A fatal error is ending the program: task and layer lists no longer
        // let go of their entries, so the cars and spaces are left to it.
        for (auto& car : w.carList) {
            static_cast<void>(car.release());
        }
        for (auto& space : w.spaceList) {
            static_cast<void>(space.release());
        }
    }
    w.carList.clear();
    w.spaceList.clear();
    // These point to cars of the list just emptied; left set, they would dangle, and run() tests
    // several of them for null.
    w.specialCar = w.fireLaneCar = w.qvrLaneCar = w.exitedCar = w.hitParkedCar = nullptr;
    w.specialPath = nullptr;
    currentCar = nextCar = nullptr;
}

// Undoes enter() and begin(), also in the middle of a restart. The sounds are unloaded before the
// bank is released, which comes last.
void ParkingLot_Scene::end()
{
    unloadParkingSounds();
    lotOverlay.detach();
    lotOverlay.unload();
    lotWorld.collisionMap.unload();
    clearLot();
    parkingLotClock.deactivate();
    soundBank.reset();
}

Ombrel::TaskBody ParkingLot_Scene::honk()
{
    co_await waitForVoice(200);
    // Taken after the wait, so the next reminder is due a full reminderMs from this honk and not
    // from when it was asked for.
    honkReminderTime = Ombrel::frameTime() + reminderMs;
    lotWorld.horns[honkReminderIndex].play();
    voiceName.format("vo4dMH_00%d", honkReminderIndex + 1);
    playVO(voiceName.chars());
    honkReminderIndex = (honkReminderIndex + 1) % 3;
}

Ombrel::TaskBody ParkingLot_Scene::restart()
{
    if (lotWorld.wrongHSpace) {
        lotWorld.wrongHSpace = 0;
        playVO("vo4dMC_016");
        co_await waitForVoice(200);
    }
    lostFlag = 0;
    resetWait();
    // The order matters: loadLevel(), called by begin(), appends to the car and space lists, so
    // end() has to empty them first, and enter() has to reopen the bank that end() released.
    leave();
    end();
    enter();
    begin();
}

Ombrel::TaskBody ParkingLot_Scene::levelEnd()
{
    wonFlag = 0;
    if (currentLevel() >= finalLevel) {
        playVO("vo4dMA_001");
        co_await waitForVoice(200);
        // Asked again after the wait, since the scene may have been left while the voice was
        // playing.
        if (!leaving) {
            Ombrel::goToScene("LevelScreen");
            playVO("vo4dRL_001");
        }
        resetWait();
        co_return;
    }
    completeLevel();
    voiceName.format("vo4dMC_00%d", gameRand() % 7 + 1);
    playVO(voiceName.chars());
    co_await waitForVoice(200);
    co_await announceCards();
    if (!leaving) {
        makePending();
    }
    resetWait();
}

Ombrel::TaskBody ParkingLot_Scene::run()
{
    ParkingLotWorld& w = lotWorld;
    co_await sleep(1);
    w.ambience.play();
    idleHintTime = Ombrel::frameTime() + reminderMs;
    // Every wait below suspends the whole loop, and continue skips the remaining steps of a pass,
    // so the order of the checks decides what takes precedence: the outcome flags come before the
    // animations, and those before the clock and the state step.
    for (;;) {
        if (w.wrongHSpace) {
            failLevel();
            co_await sleep(20);
        }
        // A reminder time of 0 means switched off; honk() sets a new time on each call.
        if (honkReminderTime != 0 && Ombrel::frameTime() > honkReminderTime) {
            co_await honk();
        }
        if (state == waitingForStart && Ombrel::frameTime() > idleHintTime) {
            co_await waitForVoice(200);
            playVO("vo4dMI_013");
            idleHintTime = Ombrel::frameTime() + reminderMs;
        }
        if (w.stoppedReminderTime != 0 && Ombrel::frameTime() > w.stoppedReminderTime) {
            // Both reminders are dropped, so that the second does not follow straight after the
            // first.
            w.stoppedReminderTime = w.driveReminderTime = 0;
            co_await waitForVoice(200);
            playVO("vo4dML_002");
        }
        if (w.driveReminderTime != 0 && Ombrel::frameTime() > w.driveReminderTime) {
            w.driveReminderTime = 0;
            co_await waitForVoice(200);
            playVO("vo4dML_001");
        }
        // A level left through an exit is neither restarted nor ended here.
        if (lostFlag && !leaving) {
            co_await restart();
            // restart() has rebuilt the lists and the state this loop works on, so the coroutine
            // ends instead of going on with them.
            co_return;
        }
        if (wonFlag && !leaving) {
            co_await levelEnd();
            co_return;
        }
        startMusicOnce();
        if (countsHideTime < Ombrel::frameTime()) {
            hideCounts();
            countsBoard.visible = false;
        }
        // While the explosion plays, the rest of the pass is skipped, so exploded is acted on only
        // after the last frame.
        if (stepOnceAnimation(w.explosionAnimation)) {
            co_await sleep(100);
            exploded = 1;
            w.inputLocked = 1;
            continue;
        }
        if (exploded) {
            if (w.specialCrash) {
                // The toggle starts at 0 and flips first, so vo4dMC_014 and vo4dMC_015 take turns,
                // beginning with vo4dMC_014.
                specialCrashToggle = specialCrashToggle ? 0 : 1;
                playVO(specialCrashToggle ? "vo4dMC_014" : "vo4dMC_015");
            } else {
                playVO("vo4dMC_013");
            }
            co_await waitForVoice(100);
            failLevel();
            co_await sleep(100);
        }
        if (!crashLimitReached) {
            // The crash picture plays to its end before crashesLeft is tested, so the last
            // permitted crash is still shown before the explosion.
            if (stepOnceAnimation(w.crashAnimation)) {
                co_await sleep(100);
                continue;
            }
            if (w.crashesLeft <= 0) {
                crashLimitReached = 1;
                w.explodeAt(currentCar);
                co_await sleep(100);
                w.inputLocked = 1;
                continue;
            }
        }
        if (parkingLotClock.isDone()) {
            Ombrel::debugPrint("done");
            const int n = gameRand() % 5 + 8;
            voiceName.format(n <= 9 ? "vo4dMC_00%d" : "vo4dMC_0%d", n);
            playVO(voiceName.chars());
            co_await waitForVoice(100);
            failLevel();
            co_await sleep(0);
        }

        // The state step.
        if (state == choosing && w.specialCar != nullptr) {
            Car& special = *w.specialCar;
            w.carSpeed = 9;
            state = specialUnderWay;
            CarPath* path = nullptr;
            // A special vehicle takes the path of its own kind unless that lane is already taken,
            // and then the other: 'f' uses the fire path, or the qvr path once fireLaneCar is set.
            // With both lanes taken the fire path is used.
            if (w.fireLaneCar != nullptr && w.qvrLaneCar != nullptr) {
                path = &w.firePath;
            } else if (special.carColour() == 'f') {
                path = w.fireLaneCar != nullptr ? &w.qvrPath : &w.firePath;
            } else {
                path = w.qvrLaneCar != nullptr ? &w.firePath : &w.qvrPath;
            }
            w.specialPath = path;
            path->rewind();
            // The level data give every special vehicle both paths.
            if (path->hasCurrent()) {
                special.placeAt(path->current().x, path->current().y);
            }
            const int level = currentLevel();
            special.startDriving(level <= 10 ? east : level <= 20 ? south : west, false);
        } else if (state == choosing && nextCar == nullptr) {
            winLevel();
            state = won;
            co_await sleep(0);
        } else if (state == choosing) {
            entryPicture.visible = true;
            honkReminderTime = Ombrel::frameTime() + reminderMs;
            // An 'h' car without a free space for it fails the level before it is driven in;
            // restart() then plays the voice that goes with wrongHSpace.
            if (nextCar->carColour() == 'h' && !hSpaceFree()) {
                w.wrongHSpace = 1;
                failLevel();
                co_await sleep(0);
                continue;
            }
            Car* car = nextCar;
            car->startDriving(west, true);
            const int entryX = entryPicture.x;
            if (w.lotKind == '1' || w.lotKind == '3') {
                while (car->sprite().right() > entryX) {
                    co_await sleep(100);
                }
            } else if (w.lotKind == '2') {
                // Kind 2 waits 200 further: with the entry picture at 500 the car's right edge
                // must reach 300, against 500 for the other kinds.
                while (car->sprite().right() > entryX - 200) {
                    co_await sleep(100);
                }
            }
            entryPicture.visible = false;
            currentCar = car;
            if (car->carType() == 3 && car->carColour() == 'l' && announceL) {
                playVO("vo4dML_003");
                announceL = 0;
            } else if (car->carType() == 2 && car->carColour() == 't' && announceT) {
                playVO("vo4dML_004");
                announceT = 0;
            } else if (car->carType() == 2 && car->carColour() == 'u' && announceU) {
                playVO("vo4dML_005");
                announceU = 0;
            }
            nextCar = nextQueuedCar();
            if (nextCar != nullptr) {
                nextCar->placeInQueue();
            }
            state = drivingCar;
        } else if (state == drivingCar) {
            if (w.exitedCar != nullptr) {
                // With an empty queue the car that left becomes the next one, so the level cannot
                // be won without it; otherwise the queue goes on as it is.
                if (nextCar == nullptr) {
                    co_await sleep(500);
                    nextCar = w.exitedCar;
                    nextCar->placeInQueue();
                    co_await sleep(500);
                }
                w.exitedCar = nullptr;
                state = choosing;
            } else if (currentCar != nullptr && currentCar->currentState() == Car::parked) {
                state = choosing;
            }
        } else if (state == specialUnderWay) {
            if (w.specialCar != nullptr && w.specialCar->currentState() == Car::parked) {
                // Must be cleared before choosing, or the same vehicle would be sent off again on
                // the next pass.
                w.specialCar = nullptr;
                state = choosing;
            }
        }
        co_await sleep(100);
    }
}
