/*
 * Hands the engine the intro scene first and then the scene the game is played in.
 */
#include "activities/screamcollection/scream_collection_scenes.h"

#include "activities/screamcollection/scream_collection.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerScreamCollectionScenes()
{
    Ombrel::registerScene(screamCollectionIntro);
    Ombrel::registerScene(screamCollection);
}
