#pragma once
#include "engine/core/task.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

// Shows a button's down picture for half a second after a click.
class ButtonDown : public Ombrel::Task {
public:
    explicit ButtonDown(Ombrel::Image* image);
    ~ButtonDown() override;

    Ombrel::TaskBody run() override;

    Ombrel::Image* downImage;
};

// A clickable picture button: up to four pictures stacked on one layer of the
// owner's screen, a down picture flashed for 500 ms after a click, an optional
// hint spoken once per visit of the pointer, and a selected state in which it
// stays down. The owner calls isClicked for every mouse event it receives; the
// button's task turns what it saw into the pictures and the hint.
class Button : public Ombrel::Task {
public:
    // Without a normal picture: nothing shows until the pointer hovers.
    Button(Ombrel::Screen* owner, const char* hoverName, const char* downName, int layer);
    Button(Ombrel::Screen* owner, const char* normalName, const char* hoverName, const char* downName, int layer);
    ~Button() override;

    Ombrel::TaskBody run() override;

    // Names and loads the hint.
    void setHoverSound(const char* soundName);
    // Hover and fourth pictures at d, the down picture in front (d - 1), the normal one behind (d + 1).
    void setDepth(int d);
    // On the down and hover pictures, and on the normal and fourth ones when named.
    void setHitMode(int mode);
    // Puts the pictures on the layer and loads them, the normal one visible; starts the task.
    void show();
    // Takes the pictures off the layer and unloads them and the hint; stops the task.
    void hide();
    // Restarts the task from its beginning; the normal picture shows.
    void enable();
    // Stops the task and hides every picture; clicks no longer count.
    void disable();
    void select();
    void deselect();
    // Whether the last mouse event was a press on the down picture's area; a
    // position over it without a press counts as hovering.
    bool isClicked();

    Kestrum::String name;   // the down picture's name, also the task's object name
    Ombrel::Sound hoverSound;
    Ombrel::Image hoverImage;
    Ombrel::Image downImage;
    Ombrel::Image extraImage;
    Ombrel::Image normalImage;
    ButtonDown downTask;
    Ombrel::Screen* screen;
    unsigned char pressed = 0;
    unsigned char hovering = 0;
    unsigned char shown = 0;
    unsigned char enabled = 0;
    unsigned char selected = 0;
    int layerIndex;
    RateTimer hoverTimer;
    unsigned char hasHoverSound = 0;
};
