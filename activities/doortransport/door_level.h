#pragma once
#include "engine/files/database.h"
#include "engine/kestrum/string.h"

#include <vector>

// The door transport's level data: "DoorTransportData.dat", one topic "Level%d"
// per level.
inline constexpr const char* doorDataName = "DoorTransportData";

// One level as its topic gives it.
struct DoorLevel {
    bool hasInfoGiven = false;      // else the previous level's holds
    Kestrum::String infoGiven;
    bool hasLightIndicator = false; // the same
    Kestrum::String lightIndicator;
    int doorCount = 0;              // the names of "Doors" up to "0", known countries or not
    std::vector<int> doors;         // the country numbers (1 on) of the known names of "Doors"
    std::vector<int> extraFlags;    // the same of "ExtraFlags"
};

// Reads topic "Level<level>" of data (loaded); false when there is none. error
// names the file, the level, the key and the value of what cannot be played
// ("Doors" naming no country of the table), empty when the level can be.
bool readDoorLevel(Ombrel::Database& data, int level, DoorLevel& out, Kestrum::String& error);
