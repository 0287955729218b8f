/*
 * Hands the intro and the game scene to the engine, the intro first.
 */
#include "activities/doortransport/door_transport_scenes.h"

#include "activities/doortransport/door_transport.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerDoorTransportScenes()
{
    Ombrel::registerScene(doorTransportIntro);
    Ombrel::registerScene(doorTransport);
}
