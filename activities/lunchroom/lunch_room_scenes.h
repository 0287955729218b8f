#pragma once

// Registers the lunch room's scenes, "LunchRoomIntro" and "LunchRoom"; the game's
// entry calls it in the order of the activity table.
void registerLunchRoomScenes();
