/*
 * Hands the door vault's two scenes to the engine's scene registry, the intro first.
 */
#include "activities/doorvault/door_vault_scenes.h"

#include "activities/doorvault/door_vault.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerDoorVaultScenes()
{
    Ombrel::registerScene(doorVaultIntro);
    Ombrel::registerScene(doorVault);
}
