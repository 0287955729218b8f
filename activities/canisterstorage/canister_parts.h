#pragma once
#include "activities/canisterstorage/canister_data.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"

#include <cstdint>

namespace Ombrel {
class Layer;
}

// One canister: its rack picture, its queue and slide animations, its colour
// and symbol. The task advances the three animations every 2 s and blinks the
// picture away when it is removed. Owned by the scene, which stops it
// (hideAndStop) before it is destroyed.
class Canister : public Ombrel::Task {
public:
    // A canister of kind 0..17, or the empty cell for -1; the task runs at once.
    explicit Canister(int kind);
    ~Canister() override;

    Ombrel::TaskBody run() override;

    // The cell is empty at once; the picture blinks twice and then empties itself.
    void startRemoval();
    void moveXBy(int d);
    void moveYBy(int d);
    void setX(int v);
    void setY(int v);
    // Reloads the picture at the opacity, keeping its place and frame.
    void setOpacity(int a);
    // The animations off their layer and unloaded, the task stopped.
    void hideAndStop();
    // The picture renamed and loaded, put at (x, y), shown when occupied.
    void showKind(int kind, int x, int y);

private:
    // The scene lays the rack and the queue out and moves the pictures with the rules.
    friend class CanisterStorage;

    Ombrel::Animation picture{""};
    Ombrel::Animation queueAnimation{""};
    Ombrel::Animation slideAnimation{""};
    int kind = emptyCanisterKind;
    std::int32_t symbol = 0;
    std::int32_t kindColour = 0;
    unsigned char removalRequested = 0;
    int blinkCount = 2;
    int ticks = 0;
};

// The falling canister's picture: a member of the scene, renamed at every drop
// and stepped one frame every 2 s while it runs.
class CurrentCanister : public Ombrel::Task {
public:
    CurrentCanister();
    Ombrel::TaskBody run() override;

private:
    // The scene and its falling act rename, show and read the picture.
    friend class CanisterStorage;
    friend class MovingCanister;

    Ombrel::Animation animation{"ga4kcr_10"};
};

// The antagonist: an animation whose frames carry their own positions, played
// once per trigger and hidden between runs.
class Skarle : public Ombrel::Task {
public:
    Skarle();
    Ombrel::TaskBody run() override;

    void show(Ombrel::Layer* layer);
    void hide();
    void trigger() { running = 1; }
    // The x of the frame shown now.
    int frameX() const;
    // Skarle has come to the graphic: its x lies at or right of his left half.
    bool hasReached(const Ombrel::Graphic& graphic) const;
    // His depth on the layer, which the shelf and the queue are laid out by.
    int depth() const { return animation.depth; }

private:
    Ombrel::Animation animation{"ca4kr_1"};
    unsigned char running = 0;
};

// Loads a graphic that sits on a layer and gives it its new depth's place there.
void loadInPlace(Ombrel::Graphic& graphic);
