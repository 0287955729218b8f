#pragma once
#include "engine/kestrum/string.h"

#include <vector>

namespace Ombrel {
class Database;
}

// One level of "ScreamCollectionData": the settings the scene plays it with.
struct ScreamLevel {
    int speed = 0;                  // path and fall pixels per canister step
    int timeBetweenCanisters = 0;   // ms
    int wastage = 0;                // the wastage limit
    int trash = 0;                  // 0: no trash tube
    int tubes = 0;                  // ordinary pipes open
    int tubeWindows = 0;            // 0, 1 or 2
    int fillIncrement = 1;          // meter frames per right canister
    int trashRatio = 7;             // good canisters in a row before trash may come
    std::vector<int> targets;       // non-zero Burps, Laughs, Sneezes, Screams, in this order
};

// Reads topic "Level%d" into level: FillIncrement and TrashRatio fall back to
// 1 and 7, the other keys keep their previous values when missing, and the
// targets are read afresh. False (targets emptied, the rest untouched) when
// the topic is missing.
bool readScreamLevel(Ombrel::Database& data, int number, ScreamLevel& level);

// Why the level cannot be played with these settings; empty when it can.
Kestrum::String screamLevelProblem(const ScreamLevel& level);
