#pragma once

// Registers the door transport's scenes, "DoorTransportIntro" and "DoorTransport"; the game's
// entry calls it in the order of the activity table.
void registerDoorTransportScenes();
