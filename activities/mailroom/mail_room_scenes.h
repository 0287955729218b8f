#pragma once

// Registers the mail room's scenes, "MailRoomIntro" and "MailRoom"; the game's
// entry calls it in the order of the activity table.
void registerMailRoomScenes();
