#pragma once
#include "activities/simulationroom/room_view.h"
#include "game/activity_scene.h"

#include <memory>
#include <vector>

// The simulation room: the child steers a spotlight through a dark room laid out
// on a grid, one cell per arrow key, to the exit. Walls bump, toys sound, speak
// (the level is lost) or push the spotlight three cells; the exit wins.
// Level data: "SimulationRoomData.dat", one topic "Level%d" per level.
class SimulationRoom : public ActivityScene {
public:
    SimulationRoom();
    ~SimulationRoom() override;

    void addGraphics() override;
    bool hasLevel() override;
    void begin() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void end() override;

    // Reads the current level's topic; true when it exists. Names the pictures
    // of a normal or a wide room either way.
    bool loadLevel();
    void moveBy(int dx, int dy);
    void pushStep();
    void handleKey();

    // Where the spotlight stands in which room, read only: for the demo player.
    struct View {
        int column;
        int row;
        bool takesMove;     // lit, neither gliding nor pushed: an arrow key moves now
        const FloorMap& floorMap;
    };
    View view() const
    {
        return {column, row, started != 0 && dimView != nullptr && dimView->moving == 0 && pushing == 0, floorMap};
    }

private:
    // Reads the room's state for the tests that look at it; defined there.
    friend struct SimulationRoomProbe;

    Ombrel::Image grid{"ly4tg_000"};
    Ombrel::Animation closing{"ga4fk1_0"};
    Ombrel::Rectangle blackout{Ombrel::GraphicOptions{.depth = 2000, .colour = 0xFF000000u}};
    std::unique_ptr<ViewPort> dimView;
    std::unique_ptr<ViewPort> darkView;
    Ombrel::Image roomFrame{"ly4f_200"};
    FloorMap floorMap;
    std::vector<std::unique_ptr<RoomToy>> toys;
    int column = 0;
    int row = 0;
    unsigned char wide = 0;
    unsigned char talked = 0;
    int pushStepsLeft = 0;
    unsigned char pushing = 0;
    int pushingToy = -1;
    unsigned char started = 0;
    RateTimer idleTimer;
    unsigned char exitReached = 0;
    unsigned char smallFrame = 0;
    int bumpCount = 0;
    Ombrel::Sound jingle{"fx4fFF_001"};
    unsigned char jinglePlayed = 0;
    Ombrel::Sound bump{"fx4fPB_001"};
    Ombrel::Sound winSound{"fx4fWN_001"};
    Kestrum::String voiceName;

    void readFloorMap(const FloorMap& rows);
    Ombrel::TaskBody playClosing();
};

// The widest room that still fits the screen without scrolling.
inline constexpr int narrowRoomCells = 15;

extern SimulationRoom simulationRoom;
