#pragma once

// Registers the door vault's scenes, "DoorVaultIntro" and "DoorVault"; the game's
// entry calls it in the order of the activity table.
void registerDoorVaultScenes();
