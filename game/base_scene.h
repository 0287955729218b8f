#pragma once
#include "engine/core/scene.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/text.h"
#include "engine/input/input.h"
#include "engine/resources/ras.h"

// The base of every scene of the game: a full-stage screen, a mouse and a
// keyboard service whose client is the scene, the mouse-cursor picture, a debug
// text line, and two archives open exactly while the scene is current: the
// shared "cursor" and the one named after the scene (searched first).
class Base_Scene : public Ombrel::Scene {
public:
    explicit Base_Scene(const char* name);
    ~Base_Scene() override;

    // Takes the notifying service and does nothing; scenes react in onNotify.
    void notify(Ombrel::Service* sender) override;
    // First entry: seeds the random sequence and puts the debug text on layer 0.
    void init() override;
    // Every entry: the services, the two archives, the cursor, the screen and the
    // scene's own task.
    void enter() override;
    // Every exit: records the scene's name in previousSceneName and undoes enter.
    void leave() override;

    Ombrel::Ras* sceneArchive = nullptr;
    Ombrel::Ras* cursorArchive = nullptr;
    Ombrel::Screen screen{0, 0, 0, 0, 0, true, true};
    Ombrel::Mouse mouse;
    Ombrel::Keyboard keyboard;
    Ombrel::Image cursor{"cursor"};
    Ombrel::Text debugText{Ombrel::GraphicOptions{.y = -230, .depth = -100, .colour = 0xFFFFC8C8u}};
};

// Makes an overlay's dimmer cover the stage at its depth, hidden and never hit
// (the game's screens are made with no size and cover the stage).
void coverStage(Ombrel::Rectangle& dimmer, const Ombrel::Screen& screen, int depth);
