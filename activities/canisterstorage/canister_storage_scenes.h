#pragma once

// Registers the canister storage's scenes, "CanisterStorageIntro" and "CanisterStorage"; the game's
// entry calls it in the order of the activity table.
void registerCanisterStorageScenes();
