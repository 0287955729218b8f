/*
 * Hands the two global day care scenes to the engine, intro first.
 */
#include "activities/daycare/daycare_scenes.h"

#include "activities/daycare/daycare.h"
#include "activities/daycare/daycare_intro.h"
#include "engine/core/scene.h"

void registerDayCareScenes()
{
    Ombrel::registerScene(dayCareIntro);
    Ombrel::registerScene(dayCare);
}
