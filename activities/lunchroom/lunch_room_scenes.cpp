/*
 * Hands the two global lunch room scene objects to the engine, the intro first.
 */
#include "activities/lunchroom/lunch_room_scenes.h"

#include "activities/lunchroom/lunch_room.h"
#include "activities/lunchroom/lunch_room_intro.h"
#include "engine/core/scene.h"

void registerLunchRoomScenes()
{
    Ombrel::registerScene(lunchRoomIntro);
    Ombrel::registerScene(lunchRoomScene);
}
