#pragma once

// Registers the dispatch's scenes, "DispatchIntro" and "Dispatch"; the game's
// entry calls it in the order of the activity table.
void registerDispatchScenes();
