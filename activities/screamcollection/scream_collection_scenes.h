#pragma once

// Registers the scream collection's scenes, "ScreamCollectionIntro" and "ScreamCollection"; the game's
// entry calls it in the order of the activity table.
void registerScreamCollectionScenes();
