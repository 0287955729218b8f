#include "activities/doortransport/door_level.h"

#include "activities/doortransport/door_parts.h"
#include "engine/core/debug.h"
#include "engine/kestrum/node.h"

#include <cstdio>

namespace {

// The names of the value up to an empty field or "0": how many, and the country
// numbers of those the table knows.
int readCountries(Kestrum::Node* entry, std::vector<int>& numbers)
{
    const Kestrum::String names(entry->value());
    int count = 0;
    for (int n = 0;; ++n) {
        const Kestrum::String field(names.field(n, ' '));
        if (field.length() == 0 || field.compare("0") == 0) {
            break;
        }
        ++count;
        if (const int k = countryIndex(field.chars()); k >= 0) {
            numbers.push_back(k + 1);
        }
    }
    return count;
}

// The entry of the topic; null, with a debug line, when there is none.
Kestrum::Node* entryOf(Kestrum::Node* topic, const char* topicName, const char* key)
{
    Kestrum::Node* entry = topic->find(key);
    if (entry == nullptr) {
        Ombrel::debugPrint("%s %s has no %s", doorDataName, topicName, key);
    }
    return entry;
}

} // namespace

bool readDoorLevel(Ombrel::Database& data, int level, DoorLevel& out, Kestrum::String& error)
{
    out = DoorLevel();
    error = "";
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level%d", level);
    Kestrum::Node* topic = data.topic(nullptr)->find(topicName);
    if (topic == nullptr) {
        return false;
    }
    if (Kestrum::Node* info = topic->find("InfoGiven"); info != nullptr) {
        out.hasInfoGiven = true;
        out.infoGiven = info->value();
    }
    if (Kestrum::Node* light = topic->find("LightIndicator"); light != nullptr) {
        out.hasLightIndicator = true;
        out.lightIndicator = light->value();
    }
    if (Kestrum::Node* doors = entryOf(topic, topicName, "Doors"); doors != nullptr) {
        out.doorCount = readCountries(doors, out.doors);
    }
    if (Kestrum::Node* extra = entryOf(topic, topicName, "ExtraFlags"); extra != nullptr) {
        readCountries(extra, out.extraFlags);
    }
    if (out.doors.empty()) {
        // Every door of none would hold a flag: the done button would win at once.
        Kestrum::Node* names = topic->find("Doors");
        error.format("%s %s: Doors=%.60s names no country of the table.", doorDataName, topicName,
                     names != nullptr ? names->value().chars() : "");
    }
    return true;
}
