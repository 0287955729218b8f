#pragma once

// Registers the day care's scenes, "DayCareIntro" and "DayCare"; the game's
// entry calls it in the order of the activity table.
void registerDayCareScenes();
