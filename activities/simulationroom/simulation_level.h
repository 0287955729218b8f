#pragma once
#include "activities/simulationroom/room_view.h"
#include "engine/files/database.h"

#include <string>

// The simulation room's level data: "SimulationRoomData.dat", one topic
// "Level%d" per level.
inline constexpr const char* simulationDataName = "SimulationRoomData";

// One level as its topic gives it.
struct SimulationLevel {
    bool smallerViewPort = false;
    bool hasStart = false;      // "StartPos" given: the spotlight's first cell
    int startColumn = 0;
    int startRow = 0;
    FloorMap floorMap;          // "FloorMap": a row per entry, its cells up to "0"
};

// Reads topic "Level<level>" of data (loaded); false when there is none. error
// names the file, the level, the key and the value of what cannot be played (a
// start cell no room has), empty when the level can be.
bool readSimulationLevel(Ombrel::Database& data, int level, SimulationLevel& out, std::string& error);
