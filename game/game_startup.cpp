/*
 * Makes the game's own stage the engine's current one, then registers the shell's eight scenes,
 * which other scenes switch to by name, as in goToScene("Locker").
 */
#include "game/game_startup.h"

#include "engine/core/scene.h"
#include "game/award_scene.h"
#include "game/intro_scenes.h"
#include "game/level_screen.h"
#include "game/locker.h"
#include "game/main_scene.h"
#include "game/my_stage.h"
#include "game/sign_in.h"

void registerShellScenes()
{
    Ombrel::theStage = &theGameStage;
    Ombrel::registerScene(introScene);
    Ombrel::registerScene(introSceneTwo);
    Ombrel::registerScene(signIn);
    Ombrel::registerScene(orientation);
    Ombrel::registerScene(locker);
    Ombrel::registerScene(awardScene);
    Ombrel::registerScene(mainScene);
    Ombrel::registerScene(levelScreen);
}
