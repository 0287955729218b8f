#pragma once

// Registers the simulation room's scenes, "SimulationRoomIntro" and "SimulationRoom"; the game's
// entry calls it in the order of the activity table.
void registerSimulationRoomScenes();
