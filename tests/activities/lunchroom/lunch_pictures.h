#pragma once
// The lunch room's machines as its tests draw them: the three food machines with
// their windows and spin buttons, the foods asked for, and the drink machine
// with its eight buttons, pours and cups.
#include "activities/lunchroom/lunch_data.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/game_assets.h"

#include <initializer_list>

namespace LunchTest {

constexpr int stageW = 640, stageH = 480;

// Where the pictures place the machines, the tray, its places and the send
// button (stage coordinates).
constexpr int machineX[3] = {-200, -100, 0};
constexpr int bodyY = -20, bodyH = 120, foodH = 20;
constexpr int windowY = bodyY + bodyH / 2 - foodH / 2;      // the drum's bottom
constexpr int spinY = 90;
constexpr int pourX = 150, pourY = -20;
constexpr int drinkButtonX = 120, drinkButtonY = 40;
constexpr int trayY = 170;
constexpr int placeX[4] = {-40, -10, 20, 45};
constexpr int sendX = 100, sendY = 170;

// The pictures every activity shows, placed for the 640 × 480 stage: the exit
// buttons, the level frames and the gold card.
inline Assets::WadWriter activityPictures()
{
    Assets::WadWriter shared;
    GameTest::addActivityFrame(shared, {.numberStep = 0});
    return shared;
}

inline void addMachines(Assets::WadWriter& room, std::initializer_list<int> foods)
{
    using GameTest::picture;
    for (int n = 1; n <= 3; ++n) {
        const int x = machineX[n - 1];
        room.add(picture(lunchName("ly4cC%d_000", n).chars(), 60, bodyH, 0xFF808080u, x, bodyY));
        room.add(picture(lunchName("ly4cM%d_000", n).chars(), 60, bodyH, 0xFF606060u, x, bodyY));
        for (int f = 1; f <= 3; ++f) {
            room.add(picture(lunchName("ly4cD%d_0%2.2d", n, f).chars(), 30, 20, 0xFF404040u, x, windowY));
        }
        room.add(picture(lunchName("bu4cM%d_002", n).chars(), 30, 20, 0xFFA0A000u, x, spinY));
    }
    for (const int id : foods) {
        room.add(picture(lunchName("ga4cA_%2.2d", id).chars(), 20, foodH, 0xFF00FF00u + static_cast<unsigned>(id)));
        room.add(picture(lunchName("ga4cB_%2.2d", id).chars(), 20, 20, 0xFF00C000u));
    }
    room.add(picture("ly4cpt_001", 20, 4, 0xFF101010u));
    room.add(picture("ga4cE_800", 40, 60, 0xFF0000FFu, pourX, pourY));
    for (int k = 1; k <= 8; ++k) {
        room.add(picture(lunchName("bu4cD_8%d2", k).chars(), 16, 16, 0xFF0000C0u, drinkButtonX + (k - 1) % 4 * 20,
                         drinkButtonY + (k - 1) / 4 * 20));
        for (int f = 1; f <= 3; ++f) {
            room.add(picture(lunchName("ga4cE_8%d%2.2d", k, f).chars(), 40, 60, 0xFF0000A0u, pourX, pourY));
        }
        room.add(picture(lunchName("ga4cH_8%d", k).chars(), 20, 20, 0xFF000080u));
    }
}

} // namespace LunchTest
