/*
 * Checks how level text becomes a ParkingLevel and how a CarPath is followed. Most tests hand text
 * to levels(), which parses it into a database, then call readParkingLevel and compare the fields
 * it filled. They cover the fatal errors, the defaults for absent keys, and the tokens that are
 * dropped or kept with a blank value. The last test drives a CarPath directly, where rewind has to
 * come between parse and the first advance.
 */
#include "activities/parkinglot/parking_level.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A level database parsed from text, an empty line put before each topic after
// the first; each test uses a name of its own.
Ombrel::Database& levels(const char* name, std::string text)
{
    // The insertion pushes the matched break two characters on, so at + 4 is its '['. Searching
    // from there finds the next topic; from at + 2 the same break would match for ever.
    for (std::size_t at = text.find("\r\n["); at != std::string::npos; at = text.find("\r\n[", at + 4)) {
        text.insert(at, "\r\n");
    }
    Ombrel::Database* data = Ombrel::Database::open(name, "dat");
    data->parse(text.c_str());
    return *data;
}

// Returns the message of the fatal error, or an empty string when the level was read without one,
// so a missing error shows up as a failed comparison.
std::string fatalOf(Ombrel::Database& data, int level)
{
    ParkingLevel out;
    try {
        readParkingLevel(data, level, out);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ParkingLevel, MissingCarsOrLotIsFatal)
{
    Ombrel::Database& data = levels("ParkingFatal", "[Level 1]\r\nlot=Lot1\r\n[Level 2]\r\ncars=1g\r\n"
                                                    "[Level 3]\r\n");
    EXPECT_EQ(fatalOf(data, 1), "No cars listed!");
    EXPECT_EQ(fatalOf(data, 2), "No lot listed!");
    // Level 3 is an empty topic and level 4 has no topic at all. Both lack a lot too, yet report
    // the cars, which shows that the cars are checked first.
    EXPECT_EQ(fatalOf(data, 3), "No cars listed!");
    EXPECT_EQ(fatalOf(data, 4), "No cars listed!");
}

TEST(ParkingLevel, CarsAreReadInQueueOrderAndCountedByKind)
{
    Ombrel::Database& data = levels("ParkingCars", "[Level 7]\r\ncars=1g 2h 1g 3f 2y 4x 5\r\nlot=Lot2\r\n");
    ParkingLevel level;
    readParkingLevel(data, 7, level);
    ASSERT_EQ(level.cars.size(), 7u);
    EXPECT_EQ(level.cars[0].type, 1);
    EXPECT_EQ(level.cars[0].colour, 'g');
    EXPECT_EQ(level.cars[3].type, 3);
    EXPECT_EQ(level.cars[3].colour, 'f');
    EXPECT_EQ(level.cars[6].type, 5);
    // A token without a colour letter reads as a space here, whereas parked cars and spaces
    // without one get 0.
    EXPECT_EQ(level.cars[6].colour, ' ');
    // Seven cars are queued but five are counted: 4x and 5 belong to no counted kind, so they stay
    // in the queue and raise no counter.
    int expected[parkingKindCount] = {};
    expected[0] = 1;    // 2h
    expected[3] = 2;    // 1g
    expected[9] = 1;    // 3f
    expected[13] = 1;   // 2y
    for (int i = 0; i < parkingKindCount; ++i) {
        EXPECT_EQ(level.counters[i], expected[i]) << "counter " << i + 1;
    }
    EXPECT_EQ(level.lotKind, '2');
    // The level text has no speed, time or crash key, so these are the defaults.
    EXPECT_FALSE(level.hasSpeed);
    EXPECT_EQ(level.time, 120);
    EXPECT_EQ(level.crashes, 10);
}

TEST(ParkingLevel, KindIndexFollowsTheCounterOrder)
{
    // Position in this table is the counter's index: 1g stands fourth, so it is counted in
    // counters[3]. Reordering it would credit cars to the wrong counter.
    const char* kinds[parkingKindCount] = {"2h", "2t", "3c", "1g", "1o", "1r", "1y",
                                           "2u", "3l", "3f", "2g", "2o", "2r", "2y"};
    for (int i = 0; i < parkingKindCount; ++i) {
        EXPECT_EQ(parkingKindIndex(kinds[i][0] - '0', kinds[i][1]), i) << kinds[i];
    }
    // Type and letter must match as a pair: 'g' counts for types 1 and 2 but not 3, and 'h' for
    // type 2 but not 1.
    EXPECT_EQ(parkingKindIndex(3, 'g'), -1);
    EXPECT_EQ(parkingKindIndex(1, 'h'), -1);
}

TEST(ParkingLevel, LotSpacesAndPathsInAnyOrder)
{
    Ombrel::Database& data =
        levels("ParkingLot", "[Level 1]\r\ncars=1g\r\nlot=Lot3a\r\nspeed=12\r\ntime=0\r\ncrash=-3\r\n"
                             "[Lot3a]\r\nfire=N120:-40 SW-300:85\r\nA=10 20 3 EAST g\r\nQVR=E5:6 NE1:2 NW3:4 SE7:8\r\n"
                             "B=-5 -6 2 sideways\r\nentry=W1:1\r\nC=1 2 4 HORIZONTAL\r\nD=0 0 1 east\r\n");
    ParkingLevel level;
    readParkingLevel(data, 1, level);
    EXPECT_EQ(level.lotKind, '3');
    EXPECT_TRUE(level.hasSpeed);
    EXPECT_EQ(level.speed, 12);
    // A time of 0 is kept as given, while the crash value of -3 gives way to the default of 10.
    EXPECT_EQ(level.time, 0);
    EXPECT_EQ(level.crashes, 10);
    ASSERT_EQ(level.firePath.points.size(), 2u);
    EXPECT_EQ(level.firePath.points[0].heading, 1);
    EXPECT_EQ(level.firePath.points[0].x, 120);
    EXPECT_EQ(level.firePath.points[0].y, -40);
    EXPECT_EQ(level.firePath.points[1].heading, 8);
    EXPECT_EQ(level.firePath.points[1].x, -300);
    EXPECT_EQ(level.firePath.points[1].y, 85);
    ASSERT_EQ(level.qvrPath.points.size(), 4u);
    // Path headings are numbered with the straight ones first, not round the compass: NE is 5, SE
    // 6, NW 7 and SW 8.
    EXPECT_EQ(level.qvrPath.points[0].heading, 2);
    EXPECT_EQ(level.qvrPath.points[1].heading, 5);
    EXPECT_EQ(level.qvrPath.points[2].heading, 7);
    EXPECT_EQ(level.qvrPath.points[3].heading, 6);
    EXPECT_EQ(level.qvrPath.points[3].x, 7);
    EXPECT_EQ(level.qvrPath.points[3].y, 8);
    ASSERT_EQ(level.entryPath.points.size(), 1u);
    // The lot topic has seven keys; fire, QVR and entry become paths, and the other four become
    // spaces in the order of their lines.
    ASSERT_EQ(level.spaces.size(), 4u);
    EXPECT_EQ(level.spaces[0].x, 10);
    EXPECT_EQ(level.spaces[0].y, 20);
    EXPECT_EQ(level.spaces[0].size, 3);
    EXPECT_EQ(level.spaces[0].orientation, spaceEast);
    EXPECT_EQ(level.spaces[0].colour, 'g');
    // A word that is no known orientation falls back to west, so "sideways" and the lower-case
    // "east" of the last space both end up there.
    EXPECT_EQ(level.spaces[1].orientation, spaceWest);
    EXPECT_EQ(level.spaces[1].colour, 0);
    EXPECT_EQ(level.spaces[2].orientation, spaceHorizontal);
    EXPECT_EQ(level.spaces[3].orientation, spaceWest) << "words compare exactly";
}

TEST(ParkingLevel, ParkedAndColourTokensNamingNoSpaceAreSkipped)
{
    Ombrel::Database& data = levels(
        "ParkingParked", "[Level 2]\r\ncars=1g\r\nlot=Lot1\r\nparked=1:2g 0:1r 3:1y 2:3 2 2:\r\ncolors=2:r 5:g 1:y x\r\n"
                         "[Lot1]\r\nA=0 0 3 EAST\r\nB=0 0 4 VERTICAL\r\n");
    ParkingLevel level;
    readParkingLevel(data, 2, level);
    // Space numbers count from 1 and the lot has two, so 0:1r and 3:1y are dropped. Of "2" and
    // "2:" just one gets through, with type 0 and colour 0.
    ASSERT_EQ(level.parked.size(), 3u);
    EXPECT_EQ(level.parked[0].space, 1);
    EXPECT_EQ(level.parked[0].type, 2);
    EXPECT_EQ(level.parked[0].colour, 'g');
    EXPECT_EQ(level.parked[1].space, 2);
    EXPECT_EQ(level.parked[1].type, 3);
    EXPECT_EQ(level.parked[1].colour, 0);
    EXPECT_EQ(level.parked[2].type, 0);
    EXPECT_EQ(level.parked[2].colour, 0);
    ASSERT_EQ(level.colours.size(), 2u);
    // The colours keep the order of their tokens and are not sorted by space.
    EXPECT_EQ(level.colours[0].space, 2);
    EXPECT_EQ(level.colours[0].colour, 'r');
    EXPECT_EQ(level.colours[1].space, 1);
    EXPECT_EQ(level.colours[1].colour, 'y');
}

TEST(ParkingLevel, AMissingLotTopicGivesAnEmptyLot)
{
    // Without a [L] topic there is no space 1, so the parked car is dropped as well; the
    // one-letter lot name leaves the kind blank.
    Ombrel::Database& data = levels("ParkingEmptyLot", "[Level 1]\r\ncars=1g\r\nlot=L\r\nparked=1:1g\r\n");
    ParkingLevel level;
    readParkingLevel(data, 1, level);
    EXPECT_EQ(level.lotKind, ' ');
    EXPECT_TRUE(level.spaces.empty());
    EXPECT_TRUE(level.parked.empty());
    EXPECT_TRUE(level.firePath.points.empty());
}

TEST(CarPath, AdvanceMovesOnWithinTwiceTheSpeed)
{
    CarPath path;
    path.parse("E100:0 S100:50");
    EXPECT_FALSE(path.hasCurrent());
    path.rewind();
    EXPECT_EQ(path.advance(82, 0, 9), 0) << "18 away is not within 18";
    // Each axis is compared on its own: 17 off in both x and y is under 18, though the straight
    // distance is about 24. The result is the number, from 1, of the point now aimed at.
    EXPECT_EQ(path.advance(83, 17, 9), 2);
    EXPECT_EQ(path.current().heading, 3);
    // Reaching the last of two points returns 3, one past the end; after that advance returns 0
    // even on the spot.
    EXPECT_EQ(path.advance(100, 50, 9), 3);
    EXPECT_FALSE(path.hasCurrent());
    EXPECT_EQ(path.advance(100, 50, 9), 0);
    // Parsing again replaces the old points. An unknown direction letter gives heading 0, and
    // absent coordinates read as 0.
    path.parse("Q1:2 N");
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_EQ(path.points[0].heading, 0);
    EXPECT_EQ(path.points[0].x, 1);
    EXPECT_EQ(path.points[1].heading, 1);
    EXPECT_EQ(path.points[1].x, 0);
    EXPECT_EQ(path.points[1].y, 0);
    EXPECT_FALSE(path.hasCurrent());
}

} // namespace
