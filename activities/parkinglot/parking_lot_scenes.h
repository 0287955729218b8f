#pragma once

// Registers the parking lot's scenes, "ParkingLotIntro" and "ParkingLot"; the game's
// entry calls it in the order of the activity table.
void registerParkingLotScenes();
