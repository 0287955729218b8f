/*
 * Hands two scene objects to the engine's scene registry, the intro before the lot.
 */
#include "activities/parkinglot/parking_lot_scenes.h"

#include "activities/parkinglot/parking_lot.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerParkingLotScenes()
{
    Ombrel::registerScene(parkingLotIntro);
    Ombrel::registerScene(parkingLot);
}
