/*
 * Hands the intro and the room to the scene registry, intro first.
 */
#include "activities/simulationroom/simulation_room_scenes.h"

#include "activities/simulationroom/simulation_room.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerSimulationRoomScenes()
{
    Ombrel::registerScene(simulationRoomIntro);
    Ombrel::registerScene(simulationRoom);
}
