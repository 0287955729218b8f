/*
 * Runs a picture button in two halves that meet in a few flags. The owner's mouse handling calls
 * isClicked, which records a press or a hover. The button's own task polls those flags every 60 ms
 * and turns them into the hover picture, the spoken hint and, through a second task, a flash of
 * the down picture. Call show first: isClicked answers false until the button is both shown and
 * enabled.
 */
#include "game/button.h"

#include "engine/core/stage.h"
#include "engine/input/input_events.h"

namespace {

// How long the pointer rests on a button before its hint is spoken, and how
// long a click shows the down picture.
constexpr int hintDelayMs = 500;
constexpr int downMs = 500;
constexpr int pollMs = 60;

// The normal and fourth pictures are optional: show and setHitMode pass over them when their name
// is empty.
bool named(const Ombrel::Image& image) { return image.name()[0] != '\0'; }

// Adds a picture to the layer and loads it.
void put(Ombrel::Layer* layer, Ombrel::Image& image, bool visible)
{
    layer->add(&image);
    image.load();
    image.visible = visible;
}

} // namespace

ButtonDown::ButtonDown(Ombrel::Image* image) : Ombrel::Task("ButtonDown"), downImage(image) {}

ButtonDown::~ButtonDown() = default;

Ombrel::TaskBody ButtonDown::run()
{
    co_await sleep(1);
    downImage->visible = true;
    co_await sleep(downMs);
    downImage->visible = false;
    finish();
    co_return;
}

Button::Button(Ombrel::Screen* owner, const char* hoverName, const char* downName, int layer)
    : Button(owner, "", hoverName, downName, layer)
{
}

Button::Button(Ombrel::Screen* owner, const char* normalName, const char* hoverName, const char* downName, int layer)
    : Ombrel::Task(downName), name(downName), hoverImage(hoverName), downImage(downName), extraImage(""),
      normalImage(normalName), downTask(&downImage), screen(owner), layerIndex(layer)
{
}

Button::~Button() = default;

Ombrel::TaskBody Button::run()
{
    co_await sleep(1);
    for (;;) {
        if (pressed) {
            hoverTimer.zero();
            // A selected button gets no flash, because the flash ends by hiding the down picture
            // that has to stay up.
            if (!selected) {
                // A flash still running starts over.
                downTask.resetWait();
                downTask.activate();
            }
            pressed = 0;
        }
        if (hovering) {
            // The timer is zeroed on every pass without a hover. With passes 60 ms apart, 480 is
            // not above 500 but 540 is, so the hint starts at about 540 ms.
            if (hasHoverSound && hoverTimer.elapsedMs() > hintDelayMs) {
                hoverSound.play();
                // Held until the pointer leaves: one hint per visit.
                hoverTimer.setRate(0.0f);
            }
            hoverImage.visible = true;
        } else {
            hoverTimer.setRate(1.0f);
            hoverTimer.zero();
            hoverImage.visible = false;
        }
        // While the hint plays the timer stays at zero, so a pointer that leaves and comes back
        // waits the full delay after the sound ends and the hint never overlaps itself.
        if (hasHoverSound && hoverSound.isPlaying()) {
            hoverTimer.zero();
        }
        co_await sleep(pollMs);
    }
}

void Button::setHoverSound(const char* soundName)
{
    hoverSound.setName(soundName);
    hoverSound.load();
    hasHoverSound = 1;
}

void Button::setDepth(int d)
{
    hoverImage.setDepth(d);
    downImage.setDepth(d - 1);
    extraImage.setDepth(d);
    normalImage.setDepth(d + 1);
}

void Button::setHitMode(int mode)
{
    // The down picture is hidden while the button is up, and still takes the clicks.
    downImage.setHitMode(mode, false);
    hoverImage.setHitMode(mode, false);
    if (named(normalImage)) {
        normalImage.setHitMode(mode, false);
    }
    if (named(extraImage)) {
        extraImage.setHitMode(mode, false);
    }
}

void Button::show()
{
    if (screen == nullptr) {
        return;
    }
    Ombrel::Layer* layer = screen->layer(layerIndex);
    if (named(normalImage)) {
        put(layer, normalImage, true);
    }
    put(layer, downImage, false);
    put(layer, hoverImage, false);
    if (named(extraImage)) {
        put(layer, extraImage, false);
    }
    // A press or hover recorded before the last hide must not act on the freshly shown pictures.
    pressed = 0;
    hovering = 0;
    activate();
    enabled = 1;
    shown = 1;
    hoverTimer.setRate(1.0f);
}

void Button::hide()
{
    if (screen == nullptr) {
        return;
    }
    for (Ombrel::Image* image : {&normalImage, &downImage, &hoverImage, &extraImage}) {
        image->detach();
        image->unload();
    }
    deactivate();
    enabled = 0;
    shown = 0;
    hoverSound.unload();
}

void Button::enable()
{
    resetWait();
    activate();
    enabled = 1;
    normalImage.visible = true;
}

void Button::disable()
{
    deactivate();
    for (Ombrel::Image* image : {&normalImage, &downImage, &hoverImage, &extraImage}) {
        image->visible = false;
    }
    enabled = 0;
    pressed = 0;
}

void Button::select()
{
    selected = 1;
    downImage.visible = true;
}

void Button::deselect()
{
    selected = 0;
    downImage.visible = false;
}

bool Button::isClicked()
{
    if (!enabled || !shown) {
        return false;
    }
    if (downImage.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        if (Ombrel::mouseDown) {
            // The task consumes this flag at its next pass, so several presses within one 60 ms
            // poll give a single flash, though the caller is told of each one.
            pressed = 1;
            return true;
        }
        hovering = 1;
        return false;
    }
    hovering = 0;
    return false;
}
