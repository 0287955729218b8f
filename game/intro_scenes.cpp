/*
 * Plays one movie per scene and then asks for the next scene. Each scene's task starts the movie
 * on its first pass and afterwards polls until it stops playing; a click asks for the same switch
 * earlier. Either way the end hook turns rendering back on and closes the movie, so that cleanup
 * belongs there and not in the task.
 */
#include "game/intro_scenes.h"

#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"

namespace {

constexpr int introPollMs = 50;
constexpr int orientationPollMs = 200;

} // namespace

IntroScene::IntroScene() : IntroScene("IntroScene", "mvQXLogo", "IntroSceneTwo") {}

// Only the pointer to the next scene's name is kept, so the string has to outlive the scene, as a
// literal does.
IntroScene::IntroScene(const char* sceneName, const char* movieName, const char* nextScene)
    : Base_Scene(sceneName), movie(movieName), nextScene_(nextScene)
{
}

IntroScene::~IntroScene() = default;

void IntroScene::begin()
{
    cursor.visible = false;
    // Both flags are cleared at each entry; a leftover movieStarted would make the task skip
    // opening the movie.
    movieDone = 0;
    movieStarted = 0;
    activate();
}

Ombrel::TaskBody IntroScene::run()
{
    co_await sleep(0);
    for (;;) {
        if (movieStarted == 0) {
            Ombrel::renderingSuspended = 1;
            movie.open();
            movie.play();
            movieStarted = 1;
        } else if (!movie.isPlaying()) {
            Ombrel::goToScene(nextScene_);
            movieDone = 1;
        }
        if (movieDone != 0) {
            break;
        }
        co_await sleep(introPollMs);
    }
    finish();
    co_return;
}

void IntroScene::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse && Ombrel::mouseDown) {
        Ombrel::goToScene(nextScene_);
    }
}

void IntroScene::end()
{
    // The switch asked for by a click takes effect after it: the movie is closed here.
    if (movieStarted != 0) {
        Ombrel::renderingSuspended = 0;
        movie.stop();
        movie.close();
    }
    deactivate();
}

IntroSceneTwo::IntroSceneTwo() : IntroScene("IntroSceneTwo", "mv10_001", "SignIn") {}

IntroSceneTwo::~IntroSceneTwo() = default;

Orientation::Orientation() : Base_Scene("Orientation") {}

Orientation::~Orientation() = default;

void Orientation::begin()
{
    movieStarted = 0;
    movieDone = 0;
    activate();
}

Ombrel::TaskBody Orientation::run()
{
    co_await sleep(0);
    while (movieDone == 0) {
        if (movieStarted == 0) {
            Ombrel::renderingSuspended = 1;
            movie.open();
            movie.play();
            movieStarted = 1;
        }
        // Checked in the same pass as the start, so a movie that is not playing right after play
        // leads straight on to the locker.
        if (!movie.isPlaying()) {
            movieDone = 1;
        } else {
            co_await sleep(orientationPollMs);
        }
    }
    Ombrel::goToScene("Locker");
    finish();
    co_return;
}

void Orientation::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse && Ombrel::mouseDown) {
        Ombrel::goToScene("Locker");
    }
}

void Orientation::end()
{
    Ombrel::renderingSuspended = 0;
    movie.stop();
    movie.close();
    // The next visit runs the body from the top.
    resetWait();
    deactivate();
}

IntroScene introScene;
IntroSceneTwo introSceneTwo;
Orientation orientation;
