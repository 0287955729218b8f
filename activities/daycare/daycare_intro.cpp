/*
 * Runs the scene in front of the day care, where a click on the door starts the intro movie and
 * its end leads on to the game. When pimGame is null, a door movie comes first. begin resets the
 * flags that run polls and onNotify passes to openDoor; end stops both movies and lets rendering
 * resume.
 */
#include "activities/daycare/daycare_intro.h"

#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"

DayCareIntro dayCareIntro;

namespace {

constexpr int pollMs = 200;

} // namespace

DayCareIntro::DayCareIntro() : ActivitySceneIntro("DayCareIntro", "bg4b_100", "bg4bD_000", "bg4bDT_000") {}

DayCareIntro::~DayCareIntro() = default;

void DayCareIntro::addGraphics() {}

void DayCareIntro::begin()
{
    movieStarted = 0;
    doorMoviePending = 0;
    doorMoviePlaying = 0;
    introDone = 0;
    if (pimGame == nullptr) {
        door.setName("bg4bD_100");
        doorSpot.setName("bg4bDT_100");
        door.load();
        doorSpot.load();
        doorMoviePending = 1;
    }
}

Ombrel::TaskBody DayCareIntro::run()
{
    co_await sleep(1);
    for (;;) {
        if (introDone) {
            Ombrel::goToScene("DayCare");
            break;
        }
        // Without movieStarted, a movie that has not begun would count as finished. The scene
        // change follows on the next pass, one poll later.
        if (!currentSeen() && movieStarted && !introMovie.isPlaying()) {
            introDone = 1;
        }
        // The first pass starts the door movie; a later one finds it ended, gives back mouse and
        // rendering, and clears doorMoviePending so that it plays once per visit.
        if (doorMoviePending) {
            if (doorMoviePlaying && !doorMovie.isPlaying()) {
                mouse.activate();
                Ombrel::renderingSuspended = 0;
                doorMoviePending = 0;
                doorMovie.stop();
                doorMovie.close();
            } else if (!doorMoviePlaying) {
                mouse.deactivate();
                doorMoviePlaying = 1;
                Ombrel::renderingSuspended = 1;
                doorMovie.open();
                doorMovie.play();
            }
        }
        co_await sleep(pollMs);
    }
    finish();
    co_return;
}

void DayCareIntro::onNotify(Ombrel::Service* sender)
{
    Base_Scene::notify(sender);
    if (sender != &mouse || Ombrel::mouseDown == 0) {
        return;
    }
    // A press during either movie skips straight to the day care.
    if (introMovie.isPlaying() || doorMovie.isPlaying()) {
        Ombrel::goToScene("DayCare");
    } else if (doorSpot.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        openDoor(introMovie, movieStarted, introDone);
    }
}

void DayCareIntro::end()
{
    // The door movie too: a visit that ends while it plays must not leave the
    // rendering suspended for the next scene.
    if (movieStarted || doorMoviePending) {
        Ombrel::renderingSuspended = 0;
        introMovie.stop();
        introMovie.close();
        doorMovie.stop();
        doorMovie.close();
    }
    // A visit left during a movie did not finish the body: the next one starts it afresh.
    resetWait();
}
