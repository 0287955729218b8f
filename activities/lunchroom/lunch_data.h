#pragma once
#include "engine/kestrum/string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ombrel {
class Database;
}

// One lunch order: its number (or, for the special order, the level number) as
// text and the ids of what it asks for, in data order. Ids 1 to 79 are foods,
// 80 and above drinks.
class LunchOrder {
public:
    LunchOrder(const char* orderName, unsigned char isSpecial) : name(orderName), special(isSpecial) {}

    Kestrum::String name;
    unsigned char special = 0;
    std::vector<std::int32_t> items;
};

inline constexpr std::int32_t firstDrinkId = 80;

// The number an order is named by ("3"), held within the range of int.
int lunchOrderNumber(const char* name);

// A picture, sound or topic name made printf-style.
Kestrum::String lunchName(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a level topic ("Level%d" or "Intro") of "LunchRoomData" holds for the scene.
struct LunchLevel {
    int timePerOrder = 0;           // ms per step of the impatience meter
    int timeForLevel = 0;           // ms of the whole level clock
    unsigned char hasSpecial = 0;
    std::vector<std::unique_ptr<LunchOrder>> orders;
};

// What a "Machine%d" entry holds for one food machine.
struct LunchMachineData {
    float moveAngle = 0.0f;
    float offsetAngle = 0.0f;
    std::vector<std::int32_t> foods;    // drum order
};

// Reads the topic into level, the special order taken from the "Specials" entry
// named specialName; false (level untouched) when the topic is missing. Orders
// whose entry is missing are left out with a debug line.
bool readLunchLevel(Ombrel::Database& data, const char* topicName, const char* specialName, LunchLevel& level);

// Refuses level number's data when they cannot be played (fatal error naming the
// file, the level, the key and its value): no order to serve, or a time (ms) of
// 0 or less, which would end the level at the first step.
void checkLunchLevel(std::size_t orderCount, int timePerOrder, int timeForLevel, int number);

// Reads "Machine%d" of the topic; false when the topic or the entry is missing
// (machine left as it was). moveAngle and offsetAngle change only when present.
bool readLunchMachine(Ombrel::Database& data, const char* topicName, int number, LunchMachineData& machine);

// The food ids the orders need more often than the drums hold them, in order of
// need; drinks are not counted.
std::vector<std::int32_t> missingFoods(const std::vector<std::int32_t>& loaded,
                                       const std::vector<std::unique_ptr<LunchOrder>>& orders);

// Whether the tray holds exactly what the order asks for, in any order.
bool trayMatchesOrder(const std::vector<std::int32_t>& tray, const std::vector<std::int32_t>& order);

// Writes "LunchRoomErrors.dat": the topic "MissingFoods" with one entry per id.
bool writeMissingFoods(const std::vector<std::int32_t>& missing);

// The consistency check of a level start: when foods are missing, writes the
// file and stops the program with the fatal error.
void checkMachineFoods(const std::vector<std::int32_t>& loaded, const std::vector<std::unique_ptr<LunchOrder>>& orders);
