#pragma once
// The player records as scene tests start them.
#include "game/player_profile.h"

namespace GameTest {

// The character signed in with a fresh record and no play time.
inline void signInFresh(const char* name)
{
    PlayerProfile& profile = *PlayerProfile::instance();
    profile.createPlayer(name);
    profile.selectPlayer(name);
    profile.setTimePlaying(0);
}

} // namespace GameTest
