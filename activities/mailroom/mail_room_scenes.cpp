/*
 * Hands the two mail room scenes to the engine, the intro first.
 */
#include "activities/mailroom/mail_room_scenes.h"

#include "activities/mailroom/mail_room.h"
#include "engine/core/scene.h"
#include "game/activity_intro.h"

void registerMailRoomScenes()
{
    Ombrel::registerScene(mailRoomIntro);
    Ombrel::registerScene(mailRoom);
}
