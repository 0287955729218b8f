/*
 * Drives the scene shown before an activity, from a click on the door to the switch into the
 * activity. A click reaches onNotify, which calls openDoor; that sets either movieStarted or
 * introDone, and the run task polls both flags and makes the scene change. Which way openDoor goes
 * depends on the seen flags, indexed by the global currentGrumkinIndex and written only when a
 * scene is left. enter and leave also bracket the bonus game: what the one retains, the other must
 * release. The concrete scenes at the end supply nothing but names.
 */
#include "game/activity_intro.h"

#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "game/game_state.h"
#include "game/pim_game.h"
#include "game/player_profile.h"

namespace {

// A movie's end is noticed up to about 200 ms late, and the scene switch follows one poll after
// that, so the wait can reach about 400 ms.
constexpr int introPollMs = 200;
constexpr int allCards = 10;

// The character index as a flag index; -1 outside the table.
int seenSlot()
{
    // The result is used directly as an index into seen, which has grumkinCount entries: 0 to 5
    // pass through, while 6 or a negative index gives -1, which callers must test for.
    return currentGrumkinIndex >= 0 && currentGrumkinIndex < grumkinCount ? currentGrumkinIndex : -1;
}

} // namespace

ActivitySceneIntro::ActivitySceneIntro(const char* sceneName, const char* backgroundName, const char* doorName,
                                       const char* doorSpotName)
    : Base_Scene(sceneName), background(backgroundName), door(doorName), doorSpot(doorSpotName),
      introName(sceneName)
{
}

ActivitySceneIntro::~ActivitySceneIntro() = default;

void ActivitySceneIntro::notify(Ombrel::Service* sender) { Base_Scene::notify(sender); }

void ActivitySceneIntro::init()
{
    Base_Scene::init();
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&background);
    layer->add(&door);
    layer->add(&doorSpot);
}

void ActivitySceneIntro::enter()
{
    Base_Scene::enter();
    // The profile reads the records at its first use, which is here and not at
    // the program's start.
    profile = PlayerProfile::instance();

    // The test is for exactly ten cards; any other count gets the second cursor.
    cursor.setName(profile->cardList().size() == allCards ? "CSR00_001" : "CSR00_002");
    cursor.load();
    cursor.visible = true;
    // Read after load(), as the offsets come from the loaded picture's size. Integer division
    // rounds towards zero, so a width of 33 gives -16.
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);

    // Cleared on every entry, so that a non-null pointer in leave() means this visit started a
    // game.
    pimGame = nullptr;
    // Reaching the threshold exactly is enough. The total is set back to 0 once the game has
    // started, so the next one needs the full time again.
    if (profile->timePlaying() >= profile->pimGameThreshold) {
        pimGame = new PimGame(&cursor);
        // Held until the leave hook, which ends a game that is still running.
        pimGame->retain();
        pimGame->start();
        profile->setTimePlaying(0);
    }

    background.setDepth(1000);
    background.setHitMode(0, false);
    door.setDepth(-10000);
    // Hidden, yet still the area that onNotify hit-tests for a click on the door.
    doorSpot.visible = false;
}

void ActivitySceneIntro::leave()
{
    if (pimGame != nullptr) {
        // An intro that leaves while the game runs must not leave the input with it.
        if (!pimGame->done && Ombrel::shuttingDown == 0) {
            pimGame->pim->finish();
            pimGame->cleanup();
            pimGame->finish();
        }
        // Pairs with the retain() in enter() and comes last, because the lines above still use the
        // game.
        pimGame->release();
    }
    pimGame = nullptr;
    // The character is looked up at the exit, not at the entry. With no valid index no flag is
    // written.
    const int slot = seenSlot();
    if (slot >= 0) {
        // Set whether or not the movie was played: leaving without touching the door also counts
        // as having seen the intro.
        seen[slot] = 1;
    }
    Base_Scene::leave();
}

bool ActivitySceneIntro::currentSeen() const
{
    const int slot = seenSlot();
    return slot >= 0 && seen[slot] != 0;
}

// Reports through the two references, which are the caller's flags, and sets exactly one of them
// per call. The rendering suspended here stays so until MovieSceneIntro::end() sees movieStarted
// and resumes it.
void ActivitySceneIntro::openDoor(QTMovie& introMovie, unsigned char& movieStarted, unsigned char& introDone) const
{
    if (!currentSeen()) {
        movieStarted = 1;
        Ombrel::renderingSuspended = 1;
        introMovie.open();
        introMovie.play();
    } else {
        introDone = 1;
    }
}

MovieSceneIntro::MovieSceneIntro(const char* sceneName, const char* backgroundName, const char* doorName,
                                 const char* doorSpotName, const char* movieName, const char* activityScene)
    : ActivitySceneIntro(sceneName, backgroundName, doorName, doorSpotName), introMovie(movieName),
      activity(activityScene)
{
}

MovieSceneIntro::~MovieSceneIntro() = default;

void MovieSceneIntro::addGraphics() {}

void MovieSceneIntro::begin()
{
    // Both flags still hold the last visit's values here. A stale introDone would make run()
    // switch to the activity at its first look.
    movieStarted = 0;
    introDone = 0;
}

Ombrel::TaskBody MovieSceneIntro::run()
{
    co_await sleep(1);
    for (;;) {
        if (introDone != 0) {
            Ombrel::goToScene(activity);
            break;
        }
        // movieStarted has to be part of the test: before the door is clicked the movie is not
        // playing either, and the intro would end by itself.
        if (!currentSeen() && movieStarted != 0 && !introMovie.isPlaying()) {
            introDone = 1;
        }
        co_await sleep(introPollMs);
    }
    finish();
    co_return;
}

void MovieSceneIntro::onNotify(Ombrel::Service* sender)
{
    Base_Scene::notify(sender);
    if (sender != &mouse || Ombrel::mouseDown == 0) {
        return;
    }
    // A click anywhere skips a playing movie. The hot spot counts only while no movie plays.
    if (introMovie.isPlaying()) {
        Ombrel::goToScene(activity);
    } else if (doorSpot.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        openDoor(introMovie, movieStarted, introDone);
    }
}

void MovieSceneIntro::end()
{
    // Only a visit that started the movie has rendering to resume and a movie to close. This also
    // covers a movie cut short by a click.
    if (movieStarted != 0) {
        Ombrel::renderingSuspended = 0;
        introMovie.stop();
        introMovie.close();
    }
    // A visit left during the movie did not finish the body: the next one starts it afresh.
    resetWait();
}

// The arguments are the scene's own name, the background, door and hot-spot pictures, the movie,
// and the scene that follows. The last is handed to goToScene as it stands, so it must match the
// activity's scene name.
ScreamCollectionIntro::ScreamCollectionIntro()
    : MovieSceneIntro("ScreamCollectionIntro", "bg4h_100", "bg4hD_000", "bg4hDT_000", "mv4hI_001", "ScreamCollection")
{
}
ScreamCollectionIntro::~ScreamCollectionIntro() = default;

CanisterStorageIntro::CanisterStorageIntro()
    : MovieSceneIntro("CanisterStorageIntro", "bg4k_100", "bg4kD_000", "bg4kDT_000", "mv4kI_001", "CanisterStorage")
{
}
CanisterStorageIntro::~CanisterStorageIntro() = default;

DoorTransportIntro::DoorTransportIntro()
    : MovieSceneIntro("DoorTransportIntro", "bg4j_100", "bg4jD_000", "bg4jDT_000", "mv4jI_001", "DoorTransport")
{
}
DoorTransportIntro::~DoorTransportIntro() = default;

// The door and hot-spot names end in 100 here and in ParkingLotIntro; the other five intros use
// 000.
MailRoomIntro::MailRoomIntro()
    : MovieSceneIntro("MailRoomIntro", "bg4a_100", "bg4aD_100", "bg4aDT_100", "mv4aI_001", "MailRoom")
{
}
MailRoomIntro::~MailRoomIntro() = default;

DoorVaultIntro::DoorVaultIntro()
    : MovieSceneIntro("DoorVaultIntro", "bg4e_100", "bg4eD_000", "bg4eDT_000", "mv4eI_001", "DoorVault")
{
}
DoorVaultIntro::~DoorVaultIntro() = default;

ParkingLotIntro::ParkingLotIntro()
    : MovieSceneIntro("ParkingLotIntro", "bg4d_100", "bg4dD_100", "bg4dDT_100", "mv4dI_001", "ParkingLot")
{
}
ParkingLotIntro::~ParkingLotIntro() = default;

SimulationRoomIntro::SimulationRoomIntro()
    : MovieSceneIntro("SimulationRoomIntro", "bg4f_100", "bg4fD_000", "bg4fDT_000", "mv4fI_001", "SimulationRoom")
{
}
SimulationRoomIntro::~SimulationRoomIntro() = default;

ScreamCollectionIntro screamCollectionIntro;
CanisterStorageIntro canisterStorageIntro;
DoorTransportIntro doorTransportIntro;
MailRoomIntro mailRoomIntro;
DoorVaultIntro doorVaultIntro;
ParkingLotIntro parkingLotIntro;
SimulationRoomIntro simulationRoomIntro;
