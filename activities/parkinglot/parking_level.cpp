#include "activities/parkinglot/parking_level.h"

#include "engine/core/debug.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kindTypes[parkingKindCount] = {2, 2, 3, 1, 1, 1, 1, 2, 3, 3, 2, 2, 2, 2};

// A decimal number at p with an optional minus sign, as toInt reads one; end
// gets the first character after it.
int decimalAt(const char* p, const char** end)
{
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    unsigned value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<unsigned>(*p - '0');
        ++p;
    }
    if (end != nullptr) {
        *end = p;
    }
    return negative ? -static_cast<int>(value) : static_cast<int>(value);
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
    if (!hasCurrent()) {
        return 0;
    }
    const Point& point = current();
    if (std::abs(point.x - x) < 2 * speed && std::abs(point.y - y) < 2 * speed) {
        ++cursor;
        return point.heading;
    }
    return 0;
}

void readParkingLevel(Ombrel::Database& data, int level, ParkingLevel& out)
{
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
    if (cars == nullptr) {
        Ombrel::fatal("No cars listed!");
    }
    for (const Kestrum::String& token : fieldsOf(cars->value())) {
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
                space.colour = value.field(4, ' ').chars()[0];
                out.spaces.push_back(space);
            }
        }
    }
    const int spaceCount = static_cast<int>(out.spaces.size());
    if (Kestrum::Node* parked = topic->find("parked"); parked != nullptr) {
        for (const Kestrum::String& token : fieldsOf(parked->value())) {
            const char* p = token.chars();
            const int n = token.toInt();
            const char* colon = p;
            while (*colon != 0 && *colon != ':') {
                ++colon;
            }
            // A token without ':' names no car.
            if (*colon != ':' || n < 1 || n > spaceCount) {
                continue;
            }
            const int type = decimalAt(colon + 1, nullptr);
            const char colour = colon[1] == 0 ? 0 : colon[2];
            out.parked.push_back({n, type, colour});
        }
    }
    if (Kestrum::Node* colours = topic->find("colors"); colours != nullptr) {
        for (const Kestrum::String& token : fieldsOf(colours->value())) {
            const char* p = token.chars();
            const int n = token.toInt();
            const char* colon = p;
            while (*colon != 0 && *colon != ':') {
                ++colon;
            }
            if (*colon != ':' || n < 1 || n > spaceCount) {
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
        if (out.crashes < 1) {
            out.crashes = 10;
        }
    }
}
