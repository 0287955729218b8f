/*
 * Defines the six values that scenes leave for one another and registers a function with the
 * engine's reset that puts them back to empty or zero.
 */
#include "game/game_state.h"

#include "engine/core/reset.h"

Kestrum::String previousSceneName;
Kestrum::String awardKind;
Kestrum::String lastActivityName;
std::int32_t currentGrumkinIndex = 0;
std::int32_t finalLevelCompleted = 0;
unsigned char keyCardAwarded = 0;

namespace {

void resetGameState()
{
    previousSceneName.clear();
    awardKind.clear();
    lastActivityName.clear();
    currentGrumkinIndex = 0;
    finalLevelCompleted = 0;
    keyCardAwarded = 0;
}

Ombrel::StateReset gameStateReset(resetGameState);

} // namespace
