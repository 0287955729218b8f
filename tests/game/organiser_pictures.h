#pragma once
// The organiser's archive for the game's tests: its page, an icon pair for each
// activity side by side along the top, and the close, save and restore buttons.
#include "game/activity_tables.h"
#include "tests/support/game_assets.h"

#include <string>

namespace GameTest {

inline constexpr int organiserCloseX = 150, organiserCloseY = 120;

inline Assets::Bytes organiserArchive()
{
    Assets::WadWriter wad;
    wad.add(picture("ly2a_001", 400, 300, 0xFF203040u));
    for (int i = 0; i < activityCount; ++i) {
        const std::string letter(1, activityLetter(i));
        wad.add(picture("bu2an_4" + letter + "0", 30, 20, 0xFF808080u, -150 + 32 * i, -100));
        wad.add(picture("bu2an_4" + letter + "1", 30, 20, 0xFFFFFF00u, -150 + 32 * i, -100));
    }
    for (const char* name : {"bu2ac_001", "bu2ac_002"}) {
        wad.add(picture(name, 40, 20, 0xFFFF0000u, organiserCloseX, organiserCloseY));
    }
    for (const char* name : {"bu2as_001", "bu2as_002"}) {
        wad.add(picture(name, 40, 20, 0xFF00FF00u, 0, 120));
    }
    for (const char* name : {"bu2ar_001", "bu2ar_002"}) {
        wad.add(picture(name, 40, 20, 0xFF0000FFu, -150, 120));
    }
    return wad.bytes();
}

} // namespace GameTest
