/*
 * Reads the lunchroom's levels, orders and machines from database topics and checks that they can
 * be played. The readers fill structures supplied by the caller and report a missing topic by
 * returning false, while the check functions end in a fatal message. Food ids are compared as
 * lists in which duplicates count, both for the stock of the machines against the orders and for a
 * tray against its order.
 */
#include "activities/lunchroom/lunch_data.h"

#include "engine/core/debug.h"
#include "engine/files/database.h"
#include "engine/kestrum/node.h"
#include "game/level_number.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// A child of the topic (letter case aside), without adding one when missing.
Kestrum::Node* findTopic(Ombrel::Database& data, const char* name)
{
    return data.topic(nullptr)->find(name);
}

// Seconds as milliseconds; 0 when the entry is missing.
int entryMs(Kestrum::Node* parent, const char* name)
{
    // A missing time becomes 0, which checkLunchLevel() later rejects.
    Kestrum::Node* entry = parent->find(name);
    return entry != nullptr ? LevelNumbers{"LunchRoomData", parent->name()}.milliseconds(name, entry->value().chars())
                            : 0;
}

// The ids named by the children of entry (an order's items, a machine's foods).
template <typename List>
void appendIds(Kestrum::Node* entry, const char* where, List& ids)
{
    // The ids are the children's names, not their values. They are appended with duplicates kept,
    // so an order can ask for the same food twice.
    const LevelNumbers numbers{"LunchRoomData", where};
    for (Kestrum::Node* item = entry->firstChild; item != nullptr; item = item->next) {
        ids.push_back(numbers.integer(entry->name(), item->name()));
    }
}

} // namespace

int lunchOrderNumber(const char* name)
{
    long long n = 0;
    // Text that yields no number goes to an end of the int range, the low end if it starts with a
    // minus. Larger values are clamped: 3000000000 ends as INT_MAX either way.
    if (!leadingNumber(name, n)) {
        n = name[0] == '-' ? INT_MIN : INT_MAX;
    }
    return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// Takes printf-style arguments, whose types must match the format: "ga4cA_%2.2d" with 7 gives
// ga4cA_07.
Kestrum::String lunchName(const char* format, ...)
{
    Kestrum::String text;
    std::va_list args;
    va_start(args, format);
    text.formatArgs(format, args);
    va_end(args);
    return text;
}

// False means only that the topic is missing. A topic without orders still returns true with its
// times filled in, and the empty list is left for checkLunchLevel() to catch.
bool readLunchLevel(Ombrel::Database& data, const char* topicName, const char* specialName, LunchLevel& level)
{
    Kestrum::Node* topic = findTopic(data, topicName);
    if (topic == nullptr) {
        return false;
    }
    level.timePerOrder = entryMs(topic, "timePerOrder");
    level.timeForLevel = entryMs(topic, "timeForLevel");
    Kestrum::Node* orders = topic->find("orders");
    if (orders == nullptr) {
        Ombrel::debugPrint("LunchRoomData: %s has no orders", topicName);
        return true;
    }
    Kestrum::Node* ordinary = findTopic(data, "Orders");
    Kestrum::Node* specials = findTopic(data, "Specials");
    for (Kestrum::Node* child = orders->firstChild; child != nullptr; child = child->next) {
        // A child named exactly "special" takes its order name from the caller and is looked up in
        // Specials; for others the child's value is looked up in Orders.
        const bool special = std::strcmp(child->name(), "special") == 0;
        const char* orderName = special ? specialName : child->value().chars();
        Kestrum::Node* table = special ? specials : ordinary;
        Kestrum::Node* entry = table != nullptr ? table->find(orderName) : nullptr;
        if (entry == nullptr) {
            // An order that names nothing could never be served: leave it out.
            Ombrel::debugPrint("LunchRoomData: %s order %s has no entry in %s", topicName, orderName,
                               special ? "Specials" : "Orders");
            continue;
        }
        // Set only after the entry was found, so a skipped special does not count.
        if (special) {
            level.hasSpecial = 1;
        }
        auto order = std::make_unique<LunchOrder>(orderName, special ? 1 : 0);
        appendIds(entry, special ? "Specials" : "Orders", order->items);
        level.orders.push_back(std::move(order));
    }
    return true;
}

// Times are in milliseconds but reported in seconds: -5000 is printed as -5. A missing time
// arrives as 0 and fails as well.
void checkLunchLevel(std::size_t orderCount, int timePerOrder, int timeForLevel, int number)
{
    if (orderCount == 0) {
        Ombrel::fatal("LunchRoomData Level%d: orders holds no order that Orders or Specials lists.", number);
    }
    const struct {
        const char* key;
        int ms;
    } times[] = {{"timePerOrder", timePerOrder}, {"timeForLevel", timeForLevel}};
    for (const auto& time : times) {
        if (time.ms <= 0) {
            Ombrel::fatal("LunchRoomData Level%d: %s=%d is not above 0.", number, time.key, time.ms / 1000);
        }
    }
}

// Fields without an entry keep the caller's values, and foods are appended. On false nothing in
// machine has changed.
bool readLunchMachine(Ombrel::Database& data, const char* topicName, int number, LunchMachineData& machine)
{
    Kestrum::Node* topic = findTopic(data, topicName);
    if (topic == nullptr) {
        return false;
    }
    Kestrum::String entryName;
    entryName.format("Machine%d", number);
    Kestrum::Node* entry = topic->find(entryName.chars());
    if (entry == nullptr) {
        return false;
    }
    if (Kestrum::Node* move = entry->find("moveAngle")) {
        // Text that is not a number gives 0, which leaves the drum standing.
        machine.moveAngle = static_cast<float>(std::atof(move->value().chars()));
    }
    if (Kestrum::Node* offset = entry->find("offsetAngle")) {
        machine.offsetAngle = static_cast<float>(std::atof(offset->value().chars()));
    }
    if (Kestrum::Node* foods = entry->find("foods")) {
        appendIds(foods, topicName, machine.foods);
    }
    return true;
}

// Each loaded food can serve one ordered item across all orders together. With 3 and 5 loaded, and
// orders of 3, 3 and of 5, the first 3 and the 5 are crossed off and the second 3 is returned as
// missing. Drinks are skipped, as they do not come from the drums.
std::vector<std::int32_t> missingFoods(const std::vector<std::int32_t>& loaded,
                                       const std::vector<std::unique_ptr<LunchOrder>>& orders)
{
    std::vector<std::int32_t> left(loaded);
    std::vector<std::int32_t> missing;
    for (const auto& order : orders) {
        for (std::int32_t id : order->items) {
            if (id >= firstDrinkId) {
                continue;
            }
            bool found = false;
            for (std::size_t i = 0; i < left.size(); ++i) {
                if (left[i] == id) {
                    left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                    found = true;
                    break;
                }
            }
            if (!found) {
                missing.push_back(id);
            }
        }
    }
    return missing;
}

// The sequence does not matter, but the number of each id does. For the order 3, 82, 3 the tray
// 82, 3, 3 matches, while 3, 82, 82 fails at the second 3. The size test is needed because surplus
// tray items would otherwise go unnoticed.
bool trayMatchesOrder(const std::vector<std::int32_t>& tray, const std::vector<std::int32_t>& order)
{
    if (tray.size() != order.size()) {
        return false;
    }
    // Drinks count here too: every ordered id must be matched by its own tray id.
    std::vector<std::int32_t> left(tray);
    for (std::int32_t id : order) {
        auto found = std::find(left.begin(), left.end(), id);
        if (found == left.end()) {
            return false;
        }
        left.erase(found);
    }
    return true;
}

// Writes one child per missing item and returns whether the save succeeded.
bool writeMissingFoods(const std::vector<std::int32_t>& missing)
{
    Ombrel::Database* errors = Ombrel::Database::open("LunchRoomErrors", "dat");
    // The registered tree outlives a check; each report starts from an empty one.
    errors->clear();
    Kestrum::Node* topic = errors->topic(nullptr)->addNamedChild(nullptr, "MissingFoods");
    for (std::int32_t id : missing) {
        Kestrum::String name;
        name.format("%d", static_cast<int>(id));
        topic->addNamedChild(nullptr, name.chars());
    }
    return errors->save();
}

void checkMachineFoods(const std::vector<std::int32_t>& loaded, const std::vector<std::unique_ptr<LunchOrder>>& orders)
{
    const std::vector<std::int32_t> missing = missingFoods(loaded, orders);
    if (missing.empty()) {
        return;
    }
    // The report is written before the fatal message that refers to it. A failed write is only
    // logged, so the missing foods are still reported as fatal.
    if (!writeMissingFoods(missing)) {
        Ombrel::debugPrint("LunchRoomErrors.dat could not be written");
    }
    Ombrel::fatal("ERROR: Not all needed foods loaded in machines - see LunchRoomErrors.dat");
}
