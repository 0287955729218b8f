/*
 * Hands the activity's two global scene objects to the engine, the intro before the game.
 */
#include "activities/canisterstorage/canister_storage_scenes.h"

#include "activities/canisterstorage/canister_storage.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerCanisterStorageScenes()
{
    Ombrel::registerScene(canisterStorageIntro);
    Ombrel::registerScene(canisterStorage);
}
