#include "game/game_state.h"

Kestrum::String previousSceneName;
Kestrum::String awardKind;
Kestrum::String lastActivityName;
std::int32_t currentGrumkinIndex = 0;
std::int32_t finalLevelCompleted = 0;
unsigned char keyCardAwarded = 0;
