/*
 * Drifts one text across the screen in a timed loop, while mouse notifications move it, refresh a
 * debug read-out or ask the program to quit. The loop and the mouse handler both write
 * helloText.x; the direction and the last position live in globals that the reset function puts
 * back.
 */
#include "game/main_scene.h"

#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"

#include <cstdio>

namespace {

constexpr int helloPeriodMs = 50;
constexpr int helloReach = 100;

} // namespace

int helloStep = 1;

int lastMoveX = 0;
int lastMoveY = 0;

namespace {

void resetMainSceneState()
{
    helloStep = 1;
    lastMoveX = 0;
    lastMoveY = 0;
}

Ombrel::StateReset mainSceneStateReset(resetMainSceneState);

} // namespace

Main_Scene::Main_Scene() : Base_Scene("Main")
{
    helloText.text = "hello world";
    exitText.font = &exitFont;
    exitText.text = "EXIT";
    exitText.frameColour = 0xFFFF0000u;
}

Main_Scene::~Main_Scene() = default;

void Main_Scene::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&backdrop);
    layer->add(&helloText);
    layer->add(&exitText);
    // Sized to the word, so that its hit area fits it.
    exitText.measure();
}

void Main_Scene::begin() { activate(); }

void Main_Scene::end() { deactivate(); }

Ombrel::TaskBody Main_Scene::run()
{
    co_await sleep(1);
    for (;;) {
        helloText.x += helloStep;
        // Tested after the move, so the text turns at 101 and at -101. A click at x 400 lands
        // beyond the reach: the next step makes 401, turns the drift left and brings it back by 1
        // every 50 ms.
        if (helloText.x > helloReach) {
            helloStep = -1;
        }
        if (helloText.x < -helloReach) {
            helloStep = 1;
        }
        co_await sleep(helloPeriodMs);
    }
}

void Main_Scene::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse) {
        return;
    }
    if (Ombrel::mouseMoved) {
        if (Ombrel::mouseX == lastMoveX && Ombrel::mouseY == lastMoveY) {
            // Four 32-bit numbers of at most 11 characters and 13 of fixed text need 58 bytes with
            // the terminator, so nothing is cut off.
            char readOut[96];
            std::snprintf(readOut, sizeof readOut, "x=%d y=%d fps=%d t=%d", Ombrel::mouseX, Ombrel::mouseY,
                          static_cast<int>(Ombrel::framesPerSecond()), Ombrel::frameTime());
            debugText.setText(readOut, true);
        }
        lastMoveX = Ombrel::mouseX;
        lastMoveY = Ombrel::mouseY;
    }
    if (Ombrel::mouseDown) {
        if (exitText.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            Ombrel::requestQuit();
        }
        helloText.x = Ombrel::mouseX;
        helloText.y = Ombrel::mouseY;
    }
}

Main_Scene mainScene;
