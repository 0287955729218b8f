/*
 * Turns the text of one level into a ParkingLevel and refuses levels whose values cannot be
 * played. readParkingLevel takes the topic of the level, then the lot it names, and only then the
 * parked cars and space colours, because their tokens are kept by the number of spaces found.
 * checkParkingLevel runs afterwards on the same loaded database and looks at the raw text again,
 * since a number too long for an int no longer shows in the values read. CarPath holds a parsed
 * route, which is rewound before it is driven and then advanced point by point.
 */
#include "activities/parkinglot/parking_level.h"

#include "engine/core/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Paired by index with the colours in parkingKindIndex, so the two tables must keep the same
// order: type 1 with 'g' is entry 3, type 2 with 'g' is entry 10.
const char kindTypes[parkingKindCount] = {2, 2, 3, 1, 1, 1, 1, 2, 3, 3, 2, 2, 2, 2};

// A decimal number at p with an optional minus sign, as toInt reads one, held
// at +-10^12 so that a long run of digits cannot wrap; end gets the first
// character after it.
long long wideDecimalAt(const char* p, const char** end)
{
    constexpr long long held = 1000000000000LL;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Capped after each digit, value is at most 10^12 before the next multiplication, so the
        // product stays near 10^13, far inside a long long.
        value = std::min(value * 10 + (*p - '0'), held);
        ++p;
    }
    if (end != nullptr) {
        *end = p;
    }
    return negative ? -value : value;
}

int decimalAt(const char* p, const char** end)
{
    return static_cast<int>(std::clamp(wideDecimalAt(p, end), -2147483647LL, 2147483647LL));
}

// The number toInt reads from text, without wrapping.
long long wideNumber(const Kestrum::String& text)
{
    const char* p = text.chars();
    // Leading zeros are skipped with the other characters; a text of zeros alone ends at its
    // terminator, where no digit is read and the result is 0.
    while (*p == ' ' || *p == '\t' || *p == '#' || *p == '$' || *p == '%' || *p == '(' || *p == '*' || *p == '0'
           || *p == '@') {
        ++p;
    }
    return wideDecimalAt(p, nullptr);
}

// A place on the stage further out than this is no place of a lot; sums of
// such places and car sizes could overflow.
constexpr long long furthest = 100000;

[[noreturn]] void badValue(int level, const char* key, const char* value, const char* why)
{
    Ombrel::fatal("ParkingLotData.dat Level %d: %s=%s %s", level, key, value, why);
}

void checkRange(int level, const char* key, const Kestrum::String& value, long long number, long long low,
                long long high, const char* why)
{
    if (number < low || number > high) {
        badValue(level, key, value.chars(), why);
    }
}

// Every point of a path lies on the stage's reach.
void checkPath(int level, const char* key, const Kestrum::String& value)
{
    for (int n = 0;; ++n) {
        const Kestrum::String& field = value.field(n, ' ');
        if (field.length() == 0) {
            return;
        }
        const char* p = field.chars();
        // Whatever precedes the first digit or minus sign is passed over, so the heading letters
        // do not matter here: "SW-300:85" gives x -300 and y 85.
        while (*p != 0 && (*p < '0' || *p > '9') && *p != '-') {
            ++p;
        }
        const long long x = wideDecimalAt(p, &p);
        while (*p != 0 && *p != ':') {
            ++p;
        }
        const long long y = *p == ':' ? wideDecimalAt(p + 1, nullptr) : 0;
        checkRange(level, key, value, x, -furthest, furthest, "is a point off the lot");
        checkRange(level, key, value, y, -furthest, furthest, "is a point off the lot");
    }
}

// The blank-separated fields of text, up to the first empty one.
std::vector<Kestrum::String> fieldsOf(const Kestrum::String& text)
{
    std::vector<Kestrum::String> fields;
    for (int n = 0;; ++n) {
        const Kestrum::String& field = text.field(n, ' ');
        if (field.length() == 0) {
            break;
        }
        fields.emplace_back(field.chars());
    }
    return fields;
}

// The ':' of a token "n:..." that names space n (1 to spaceCount), n set; null
// for any other token (one without ':' names no space).
const char* spaceToken(const Kestrum::String& token, int spaceCount, int& n)
{
    n = token.toInt();
    const char* colon = token.chars();
    while (*colon != 0 && *colon != ':') {
        ++colon;
    }
    // With 5 spaces, "2:1r" returns the ':' with n = 2, while "6:1r", "0:1r" and "2" return null.
    // n is set even then, so callers must go by the pointer.
    return *colon == ':' && n >= 1 && n <= spaceCount ? colon : nullptr;
}

} // namespace

int parkingKindIndex(int type, char colour)
{
    static const char colours[parkingKindCount] = {'h', 't', 'c', 'g', 'o', 'r', 'y', 'u', 'l', 'f', 'g', 'o', 'r', 'y'};
    for (int i = 0; i < parkingKindCount; ++i) {
        if (kindTypes[i] == type && colours[i] == colour) {
            return i;
        }
    }
    return -1;
}

int parkingOrientation(const char* word)
{
    static const char* const words[] = {"EAST", "WEST", "NORTH", "SOUTH", "HORIZONTAL", "VERTICAL"};
    for (int i = 0; i < 6; ++i) {
        // The words stand in the order of ParkingOrientation, so the index is the enum value:
        // "NORTH" at 2 is spaceNorth.
        if (Kestrum::String(word).compare(words[i]) == 0) {
            return i;
        }
    }
    return spaceWest;
}

void CarPath::clear()
{
    points.clear();
    cursor = -1;
}

void CarPath::parse(const char* value)
{
    clear();
    for (const Kestrum::String& field : fieldsOf(Kestrum::String(value))) {
        const char* p = field.chars();
        Point point{0, 0, 0};
        switch (*p) {
        case 'N': point.heading = 1; break;
        case 'E': point.heading = 2; break;
        case 'S': point.heading = 3; break;
        case 'W': point.heading = 4; break;
        default: break;
        }
        // Remembered before a second letter replaces the heading: "NE" goes from 1 to 5 and "SE"
        // from 3 to 6.
        const bool north = point.heading == 1;
        if (*p != 0) {
            ++p;
        }
        if (*p == 'E') {
            point.heading = north ? 5 : 6;
            ++p;
        }
        if (*p == 'W') {
            point.heading = north ? 7 : 8;
            ++p;
        }
        point.x = decimalAt(p, &p);
        while (*p != 0 && *p != ':') {
            ++p;
        }
        point.y = *p == ':' ? decimalAt(p + 1, nullptr) : 0;
        points.push_back(point);
    }
}

int CarPath::advance(int x, int y, int speed)
{
    // current() indexes without a check, so a cleared path or one driven to its end must stop
    // here.
    if (!hasCurrent()) {
        return 0;
    }
    const Point& point = current();
    // At speed 9 a point 17 away on both axes is reached and one 18 away is not. Past the last
    // point the cursor equals the number of points, and hasCurrent() turns false.
    if (std::abs(point.x - x) < 2 * speed && std::abs(point.y - y) < 2 * speed) {
        ++cursor;
        return point.heading;
    }
    return 0;
}

void readParkingLevel(Ombrel::Database& data, int level, ParkingLevel& out)
{
    // Brings back the defaults, such as time 120 and 10 crashes, and drops the lists of a level
    // read earlier into the same object, which the code below only appends to.
    out = ParkingLevel();
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level %d", level);
    Kestrum::Node* topic = data.topic(nullptr)->find(topicName);
    Kestrum::Node* speed = topic != nullptr ? topic->find("speed") : nullptr;
    if (speed != nullptr) {
        out.hasSpeed = true;
        out.speed = speed->value().toInt();
    }
    Kestrum::Node* cars = topic != nullptr ? topic->find("cars") : nullptr;
    // A missing level topic leaves cars null too, so it ends here as well, and topic can be used
    // without a test from here on.
    if (cars == nullptr) {
        Ombrel::fatal("No cars listed!");
    }
    for (const Kestrum::String& token : fieldsOf(cars->value())) {
        // "2h" is a type 2 car of colour 'h'. A first character that is no digit gives a type
        // outside 1 to 3, which checkParkingLevel refuses.
        const ParkingCarToken car{token.chars()[0] - '0', token.length() > 1 ? token.chars()[1] : ' '};
        out.cars.push_back(car);
        if (const int kind = parkingKindIndex(car.type, car.colour); kind >= 0) {
            ++out.counters[kind];
        }
    }
    Kestrum::Node* lot = topic->find("lot");
    if (lot == nullptr) {
        Ombrel::fatal("No lot listed!");
    }
    out.lotName = lot->value();
    out.lotKind = out.lotName.length() > 3 ? out.lotName.chars()[3] : ' ';
    if (Kestrum::Node* lotTopic = data.topic(nullptr)->find(out.lotName.chars()); lotTopic != nullptr) {
        // Entries other than the three paths are spaces, and their order numbers them: the first
        // such entry is space 1, wherever the paths stand between them.
        for (Kestrum::Node* entry = lotTopic->firstChild; entry != nullptr; entry = entry->next) {
            const char* name = entry->name();
            if (Kestrum::compareNoCase(name, "fire") == 0) {
                out.firePath.parse(entry->value().chars());
            } else if (Kestrum::compareNoCase(name, "qvr") == 0) {
                out.qvrPath.parse(entry->value().chars());
            } else if (Kestrum::compareNoCase(name, "entry") == 0) {
                out.entryPath.parse(entry->value().chars());
            } else {
                const Kestrum::String value(entry->value());
                ParkingSpaceData space{};
                space.x = value.field(0, ' ').toInt();
                space.y = value.field(1, ' ').toInt();
                space.size = value.field(2, ' ').toInt();
                space.orientation = parkingOrientation(value.field(3, ' ').chars());
                // The first character of an empty field is its terminator, so a space without a
                // fifth field has colour 0.
                space.colour = value.field(4, ' ').chars()[0];
                out.spaces.push_back(space);
            }
        }
    }
    const int spaceCount = static_cast<int>(out.spaces.size());
    if (Kestrum::Node* parked = topic->find("parked"); parked != nullptr) {
        for (const Kestrum::String& token : fieldsOf(parked->value())) {
            int n = 0;
            const char* colon = spaceToken(token, spaceCount, n);
            if (colon == nullptr) {
                continue;
            }
            const int type = decimalAt(colon + 1, nullptr);
            // "4:2r" parks a type 2 car of colour 'r' in space 4. The colour is the second
            // character after ':'; the test keeps the read inside the text when nothing follows
            // the ':'.
            const char colour = colon[1] == 0 ? 0 : colon[2];
            out.parked.push_back({n, type, colour});
        }
    }
    if (Kestrum::Node* colours = topic->find("colors"); colours != nullptr) {
        for (const Kestrum::String& token : fieldsOf(colours->value())) {
            int n = 0;
            const char* colon = spaceToken(token, spaceCount, n);
            if (colon == nullptr) {
                continue;
            }
            out.colours.push_back({n, colon[1]});
        }
    }
    if (Kestrum::Node* time = topic->find("time"); time != nullptr) {
        out.time = time->value().toInt();
    }
    if (Kestrum::Node* crash = topic->find("crash"); crash != nullptr) {
        out.crashes = crash->value().toInt();
        // A limit of 0 or less, or a text that holds no number, falls back to 10 crashes.
        if (out.crashes < 1) {
            out.crashes = 10;
        }
    }
}

void checkParkingLevel(Ombrel::Database& data, int level, const ParkingLevel& read)
{
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level %d", level);
    Kestrum::Node* topic = data.topic(nullptr)->find(topicName);
    if (topic == nullptr) {
        return;
    }
    const auto valueOf = [topic](const char* key) {
        Kestrum::Node* node = topic->find(key);
        return node != nullptr ? Kestrum::String(node->value()) : Kestrum::String();
    };
    const Kestrum::String cars = valueOf("cars");
    bool special = false;
    for (const ParkingCarToken& car : read.cars) {
        if (car.type < 1 || car.type > 3) {
            badValue(level, "cars", cars.chars(), "lists a car whose type is not 1, 2 or 3");
        }
        special = special || car.colour == 'f' || car.colour == 'c';
    }
    if (read.lotKind < '1' || read.lotKind > '3') {
        badValue(level, "lot", read.lotName.chars(), "names no lot of kind 1, 2 or 3 (its fourth character)");
    }
    // Both paths are needed for even one special car: ParkingLot_Scene::run may send it along
    // either, depending on which lanes are taken.
    if (special && (read.firePath.points.empty() || read.qvrPath.points.empty())) {
        badValue(level, "cars", cars.chars(), "sends a special vehicle along an empty fire or qvr path of its lot");
    }
    if (Kestrum::Node* lotTopic = data.topic(nullptr)->find(read.lotName.chars()); lotTopic != nullptr) {
        for (Kestrum::Node* entry = lotTopic->firstChild; entry != nullptr; entry = entry->next) {
            const char* name = entry->name();
            const Kestrum::String value(entry->value());
            if (Kestrum::compareNoCase(name, "fire") == 0 || Kestrum::compareNoCase(name, "qvr") == 0
                || Kestrum::compareNoCase(name, "entry") == 0) {
                checkPath(level, name, value);
                continue;
            }
            for (int field = 0; field < 2; ++field) {
                // Read wide from the text because the x and y of the space are already ints:
                // 4294967396 could have become 100 there.
                checkRange(level, name, value, wideNumber(value.field(field, ' ')), -furthest, furthest,
                           "is a space off the lot");
            }
            const long long size = wideNumber(value.field(2, ' '));
            checkRange(level, name, value, size, 0, 1000, "is a space of no size 0 to 1000");
            const int orientation = parkingOrientation(value.field(3, ' ').chars());
            if ((orientation == spaceHorizontal || orientation == spaceVertical) && size != 4) {
                badValue(level, name, value.chars(), "is a lane that does not hold 4 units");
            }
        }
    }
    const long long intLow = -2147483647LL - 1;
    const long long intHigh = 2147483647LL;
    // An absent speed is not checked, because its empty text would read as 0 and fail the range.
    if (read.hasSpeed) {
        const Kestrum::String speed = valueOf("speed");
        checkRange(level, "speed", speed, wideNumber(speed), 1, 1000, "is no speed of 1 to 1000 pixels a step");
    }
    if (topic->find("time") != nullptr) {
        const Kestrum::String time = valueOf("time");
        checkRange(level, "time", time, wideNumber(time), 0, 100000, "is no time of 0 to 100000");
    }
    if (topic->find("crash") != nullptr) {
        const Kestrum::String crash = valueOf("crash");
        // Only the range of an int is asked for: values below 1 are in order, since
        // readParkingLevel turns them into 10.
        checkRange(level, "crash", crash, wideNumber(crash), intLow, intHigh, "is no number");
    }
    for (const char* key : {"parked", "colors"}) {
        const Kestrum::String tokens = valueOf(key);
        for (const Kestrum::String& token : fieldsOf(tokens)) {
            // Numbers that name no space are in order, since the reader passes over such tokens;
            // only one too long for an int is refused, as 4294967297 could wrap round to space 1.
            checkRange(level, key, tokens, wideNumber(token), intLow, intHigh, "names a space by no number");
        }
    }
    const Kestrum::String parked = valueOf("parked");
    for (const ParkedCarToken& car : read.parked) {
        if (car.type < 1 || car.type > 3) {
            badValue(level, "parked", parked.chars(), "lists a car whose type is not 1, 2 or 3");
        }
    }
}
