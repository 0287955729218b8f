/*
 * Hands the engine the two global scene objects, the intro before the dispatch.
 */
#include "activities/dispatch/dispatch_scenes.h"

#include "activities/dispatch/dispatch.h"
#include "activities/dispatch/dispatch_intro.h"
#include "engine/core/scene.h"

void registerDispatchScenes()
{
    Ombrel::registerScene(dispatchIntro);
    Ombrel::registerScene(dispatchScene);
}
