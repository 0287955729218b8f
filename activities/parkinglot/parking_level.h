#pragma once
#include "engine/files/database.h"
#include "engine/kestrum/string.h"

#include <vector>

// The route of a special vehicle: points in order with the heading to take at
// each, and a cursor on the point being driven to.
class CarPath {
public:
    struct Point {
        int x;
        int y;
        int heading;    // 1 N, 2 E, 3 S, 4 W, 5 NE, 6 SE, 7 NW, 8 SW, 0 none
    };

    // Replaces the points by the blank-separated fields of value ("N120:-40",
    // "SW-300:85"); the cursor is cleared.
    void parse(const char* value);
    void clear();
    void rewind() { cursor = points.empty() ? -1 : 0; }
    // With the current point within 2 × speed of (x, y) on both axes (strictly):
    // the cursor moves on and the reached point's heading is returned; else 0.
    int advance(int x, int y, int speed);
    const Point& current() const { return points[static_cast<std::size_t>(cursor)]; }
    bool hasCurrent() const { return cursor >= 0 && cursor < static_cast<int>(points.size()); }

    std::vector<Point> points;
    int cursor = -1;
};

enum ParkingOrientation { spaceEast = 0, spaceWest, spaceNorth, spaceSouth, spaceHorizontal, spaceVertical };

// One space of a lot as the level data give it.
struct ParkingSpaceData {
    int x;
    int y;
    int size;
    int orientation;
    char colour;    // 0 when none
};

struct ParkingCarToken {
    int type;
    char colour;
};

struct ParkedCarToken {
    int space;      // 1 .. number of spaces
    int type;
    char colour;
};

struct SpaceColourToken {
    int space;      // 1 .. number of spaces
    char colour;
};

// The kinds counted on the counts board, in counter order 1 to 14.
inline constexpr int parkingKindCount = 14;
// The counter (0 .. 13) of a car kind; -1 for a kind that is not counted.
int parkingKindIndex(int type, char colour);
// The orientation of a space word ("EAST" ... "VERTICAL", exact); WEST otherwise.
int parkingOrientation(const char* word);

// One level of the parking lot as read from its text database.
struct ParkingLevel {
    bool hasSpeed = false;
    int speed = 0;
    std::vector<ParkingCarToken> cars;
    Kestrum::String lotName;
    char lotKind = ' ';
    CarPath firePath;
    CarPath qvrPath;
    CarPath entryPath;
    std::vector<ParkingSpaceData> spaces;
    std::vector<ParkedCarToken> parked;       // tokens naming an existing space only
    std::vector<SpaceColourToken> colours;    // the same
    int time = 120;
    int crashes = 10;
    int counters[parkingKindCount] = {};
};

// Reads topic "Level <level>" of data (loaded). A level without "cars" or "lot"
// is a fatal error ("No cars listed!", "No lot listed!").
void readParkingLevel(Ombrel::Database& data, int level, ParkingLevel& out);

// Ends the program with a fatal error naming the file, the level, the key and
// the value when a level read by readParkingLevel cannot be played: a car type
// outside 1 to 3, a lot kind outside '1' to '3', a special vehicle without both
// paths, a lane not of 4 units, a number off the lot or out of range.
void checkParkingLevel(Ombrel::Database& data, int level, const ParkingLevel& read);
