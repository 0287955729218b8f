#pragma once
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/text.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"

#include <string>
#include <vector>

// The simulation room's floor map: rows top to bottom, one character a cell.
using FloorMap = std::vector<std::string>;

// An object on a lettered cell of the floor map: an animation that loops on its
// own, and the reaction when the spotlight arrives on its cell (a sound, a
// spoken line that ends the level, or a push of the spotlight).
class RoomToy : public Ombrel::Task {
public:
    enum Kind : int { none = 0, talking = 1, pusher = 2, soundOnly = 3 };
    enum Direction : int { up = 0, down = 1, right = 2, left = 3 };

    RoomToy(Ombrel::Screen* screen, char letter, int column, int row, const Ombrel::Image& grid, int depth);
    ~RoomToy() override;

    // Steps the animation one frame every 400 ms.
    Ombrel::TaskBody run() override;

    // The spotlight arrived on (column, row): true for a talking obstacle or a
    // pusher on that cell (its sound plays); a sound-only toy plays and stays false.
    bool hitsCell(int column, int row);
    void unload();

private:
    // The room and its view move, disarm and voice the toy; tests read it.
    friend class SimulationRoom;
    friend class ViewPort;
    friend struct SimulationRoomProbe;

    void setKind();
    void chooseVoice();

    int kind = none;
    int direction = up;
    Ombrel::Animation animation;
    Ombrel::Sound sound;
    Kestrum::String voiceName;
    Ombrel::Screen* screen;
    int column;
    int row;
    unsigned char letter;
};

// The darkness around the spotlight window: four masks around the frame picture
// and a cover over it, gliding from cell to cell in ten 50 ms steps; in a wide
// room a move that would take the window off the screen scrolls the room instead.
// Kind 0 is the dim one (its client hears of every arrival), kind 1 the dark one,
// which also moves the room when it scrolls and carries a pushed toy.
class ViewPort : public Ombrel::Task {
public:
    ViewPort(Ombrel::Screen* screen, int* column, int* row, const FloorMap& floorMap, unsigned char wide,
             unsigned char kind);
    ~ViewPort() override;

    Ombrel::TaskBody run() override;

    void setup(Ombrel::Image* grid, Ombrel::Image* roomFrame, Ombrel::Image* background, Ombrel::Animation* closing,
               const std::vector<RoomToy*>& toys);
    void useSmallFrame() { smallFrame = 1; }
    // Loads the frame at the current cell, scrolls a start cell right of the
    // screen's middle into view, lays the masks out and starts the task.
    void initLayout();
    void loadFrame();
    void layoutMasks();
    void setDepths(int depth);
    void show();
    void hide();
    void cover();
    void startMove(int stepX, int stepY);
    void carry(RoomToy* toy);
    void unload();

    int screenWidth() const;
    int screenHeight() const;

private:
    // The room takes the arrival's step; tests read the window.
    friend class SimulationRoom;
    friend struct SimulationRoomProbe;

    void addToLayer();
    void moveRoom(int by);
    void settle();
    void scrollStep();

    int dx = 0;
    int dy = 0;
    unsigned char moving = 0;
    Ombrel::Text text{-230, -100, -1000};
    Ombrel::Screen* screen;
    Ombrel::Rectangle leftMask, rightMask, maskBelow, maskAbove;
    Ombrel::Rectangle windowCover;
    FloorMap floorMap;
    RoomToy* carried = nullptr;
    std::vector<RoomToy*> toys;
    Ombrel::Image frame{""};
    Ombrel::Image* grid = nullptr;
    Ombrel::Image* roomFrame = nullptr;
    Ombrel::Image* background = nullptr;
    Ombrel::Animation* closing = nullptr;
    int* column;
    int* row;
    int targetX = 0;
    int targetY = 0;
    int stepX = 0;
    int stepY = 0;
    unsigned char kind;
    unsigned char wide;
    unsigned char scrolling = 0;
    unsigned char smallFrame = 0;
};
