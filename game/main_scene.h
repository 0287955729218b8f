#pragma once
#include "engine/graphics/font.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/text.h"
#include "game/base_scene.h"

// The developer's test scene "Main": a coloured backdrop, "hello world"
// drifting left and right, an "EXIT" that ends the program, and a read-out of
// the pointer, the frame rate and the frame time in the debug text. Reached by
// naming it on the command line.
class Main_Scene : public Base_Scene {
public:
    Main_Scene();
    ~Main_Scene() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    void begin() override;
    void end() override;

    Ombrel::Text helloText{Ombrel::GraphicOptions{.colour = 0xFFFFD7D7u}};
    Ombrel::Font exitFont{"Arial", 26};
    Ombrel::Text exitText{Ombrel::GraphicOptions{.x = 278, .y = 200, .colour = 0xFFFFFF00u}};
    Ombrel::Rectangle backdrop{Ombrel::GraphicOptions{.width = 640, .height = 480, .colour = 0xFFFF5EAEu}};
};

extern Main_Scene mainScene;

// The horizontal step of "hello world" per 50 ms: 1 or -1.
extern int helloStep;
// The position of the previous mouse move.
extern int lastMoveX;
extern int lastMoveY;
