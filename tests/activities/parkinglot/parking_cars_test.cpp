// The parking lot's turning, space fit, parking slots and parked-car rules.
#include "activities/parkinglot/parking_cars.h"

#include <gtest/gtest.h>

namespace {

TEST(ParkingCars, TurnDirectionTakesTheShorterWayAndAUTurnGoesClockwise)
{
    // 1 stands for clockwise and -1 for anticlockwise, whichever takes fewer eighths: southEast to
    // north is three back against five forward, so -1. Opposite headings are four eighths apart
    // either way, and those rows, diagonals included, pin the tie to 1.
    const struct {
        int from, to, direction;
    } cases[] = {
        {north, east, 1},       {east, north, -1},      {west, north, 1},       {north, west, -1},
        {north, south, 1},      {south, north, 1},      {east, west, 1},        {west, east, 1},
        {northEast, north, -1}, {southEast, north, -1}, {southWest, north, 1},  {northWest, north, 1},
        {south, southWest, 1},  {southWest, south, -1}, {northWest, southEast, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(turnDirection(c.from, c.to), c.direction) << c.from << " to " << c.to;
    }
}

TEST(ParkingCars, HeadingsStepRoundTheCompass)
{
    // The compass order is spelled out because the test must not lean on the numeric values of the
    // headings.
    const int clockwise[8] = {north, northEast, east, southEast, south, southWest, west, northWest};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(nextHeading(clockwise[i], 1), clockwise[(i + 1) % 8]);
        // Adding 7 steps back one place without a negative index: i = 0 gives 7, so north turns
        // back to northWest.
        EXPECT_EQ(nextHeading(clockwise[i], -1), clockwise[(i + 7) % 8]);
    }
}

TEST(ParkingCars, ASpaceIsEnteredAlongItsOrientation)
{
    const struct {
        int heading;
        // The loop below indexes this array with the orientation itself, so the columns must keep
        // the order of the constants, with spaceEast as 0.
        bool fits[6];   // EAST, WEST, NORTH, SOUTH, HORIZONTAL, VERTICAL
    } cases[] = {
        {north, {false, false, true, false, false, true}},
        {east, {true, false, false, false, true, false}},
        {south, {false, false, false, true, false, true}},
        {west, {false, true, false, false, true, false}},
        {northEast, {true, true, true, true, true, true}},
        {southWest, {true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        for (int orientation = spaceEast; orientation <= spaceVertical; ++orientation) {
            EXPECT_EQ(headingSuits(c.heading, orientation), c.fits[orientation])
                << "heading " << c.heading << ", orientation " << orientation;
        }
    }
}

TEST(ParkingCars, AParkedCarFacingBackAtTheDriverDoesNotBlockIt)
{
    // A car on a straight heading passes the opposite heading and the two diagonals beside it:
    // north is let through by south, southWest and southEast. The diagonal row shows no such
    // allowance, as northEast is blocked by south, one eighth from its own opposite.
    const struct {
        int heading;
        int parkedHeading;
        bool blocks;
    } cases[] = {
        {north, south, false}, {north, southWest, false}, {north, southEast, false}, {north, north, true},
        {north, east, true},   {east, west, false},       {east, northWest, false},  {east, southWest, false},
        {east, east, true},    {east, north, true},       {south, north, false},     {south, northEast, false},
        {south, northWest, false}, {south, south, true},  {west, east, false},       {west, northEast, false},
        {west, southEast, false}, {west, west, true},     {west, south, true},       {northEast, south, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parkedCarBlocks(c.heading, c.parkedHeading), c.blocks) << c.heading << " into " << c.parkedHeading;
    }
}

TEST(ParkingCars, EachCarStopsAtTheDeepestFreeUnits)
{
    // The rows fit (freeUnits - type) * 46 + (type - 1) * 30, subtracted when backward. Type 2
    // with 3 units free gives 46 + 30 = 76, so from 100 it stops at 176 forward and at 24
    // backward.
    const struct {
        const char* name;
        int freeUnits, type;
        bool backward;      // heading W (slotX) or N (slotY)
        int offset;         // from the space's reference point
    } cases[] = {
        {"type 2 into an empty 3-unit space", 3, 2, false, 46 + 30},
        {"type 1 into the unit left", 1, 1, false, 0},
        {"type 1 into an empty 3-unit space", 3, 1, false, 92},
        {"type 3 fills 3 units", 3, 3, false, 60},
        {"type 2 westward", 3, 2, true, -(46 + 30)},
        {"type 1 northward, 2 units free", 2, 1, true, -46},
        {"type 3 northward", 3, 3, true, -60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slotPosition(100, c.freeUnits, c.type, c.backward), 100 + c.offset) << c.name;
    }
}

} // namespace
