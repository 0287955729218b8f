#pragma once
#include "engine/kestrum/string.h"

#include <cstdint>

// What scenes hand to one another across scene switches (main thread only).

// The name of the scene left last (set by every scene as it leaves).
extern Kestrum::String previousSceneName;
// The award the award scene shows: "none", "day", "month" or "year".
extern Kestrum::String awardKind;
// The activity left last, for the level screen.
extern Kestrum::String lastActivityName;
// The signed-in character, 0..5; kept after a sign-out until the next choice.
extern std::int32_t currentGrumkinIndex;
// Set when an activity's final level was just won; cleared by the level screen.
extern std::int32_t finalLevelCompleted;
// Set when the level just completed earned a key card; cleared as a level begins.
extern unsigned char keyCardAwarded;
