/*
 * Reads one level's settings out of the database and judges whether they can be played. The two
 * steps are separate: readScreamLevel takes the numbers as they stand, without a range check, and
 * screamLevelProblem looks at the filled ScreamLevel, so it belongs after a successful read and
 * before play.
 */
#include "activities/screamcollection/scream_data.h"

#include "engine/files/database.h"
#include "engine/kestrum/node.h"
#include "game/level_number.h"

#include <cstdlib>

namespace {

// Keeps value when the entry is missing.
void readInt(Kestrum::Node* topic, const char* key, int& value)
{
    if (Kestrum::Node* entry = topic->find(key)) {
        value = LevelNumbers{"ScreamCollectionData", topic->name()}.integer(key, entry->value().chars());
    }
}

} // namespace

bool readScreamLevel(Ombrel::Database& data, int number, ScreamLevel& level)
{
    // Targets are appended further down, so those of an earlier read have to go first.
    level.targets.clear();
    Kestrum::String topicName;
    topicName.format("Level%d", number);
    Kestrum::Node* topic = data.topic(nullptr)->find(topicName.chars());
    if (topic == nullptr) {
        return false;
    }
    level.fillIncrement = 1;
    level.trashRatio = 7;
    readInt(topic, "FillIncrement", level.fillIncrement);
    readInt(topic, "TrashRatio", level.trashRatio);
    readInt(topic, "speed", level.speed);
    readInt(topic, "TimeBetweenCanisters", level.timeBetweenCanisters);
    readInt(topic, "Tubes", level.tubes);
    readInt(topic, "TubeWindows", level.tubeWindows);
    for (const char* key : {"Burps", "Laughs", "Sneezes", "Screams"}) {
        // Starts at 0 on each pass, so a missing key and an explicit 0 both add nothing. With just
        // Laughs 5 and Screams 3 the list is {5, 3}: an index does not tell the kind.
        int target = 0;
        readInt(topic, key, target);
        if (target != 0) {
            level.targets.push_back(target);
        }
    }
    readInt(topic, "Trash", level.trash);
    readInt(topic, "Wastage", level.wastage);
    return true;
}

Kestrum::String screamLevelProblem(const ScreamLevel& level)
{
    Kestrum::String problem;
    // Zero would also make 10 % FillIncrement a division by zero; 3 gives a start frame of 1,
    // three canisters short of 10.
    if (level.fillIncrement < 1) {
        problem.format("FillIncrement %d is below 1", level.fillIncrement);
    } else if (level.fillIncrement > 10) {
        // The meters count 0..10: a start frame of 10 % FillIncrement would be full.
        problem.format("FillIncrement=%d is above 10", level.fillIncrement);
    } else if (level.wastage < 1) {
        problem.format("Wastage %d is below 1", level.wastage);
    } else if (level.tubes < 0 || level.tubes > 8) {
        problem.format("Tubes %d is outside 0..8", level.tubes);
    } else {
        for (int target : level.targets) {
            if (target < 0) {
                problem.format("a target of %d is below 0", target);
                break;
            }
        }
    }
    // Leaves before the next checks can overwrite the problem: a lone target of -2 is reported as
    // negative, not as too few targets.
    if (problem.length() > 0) {
        return problem;
    }
    // Both counts read the first two targets: fewer would win at the first check.
    if (level.targets.size() < 2) {
        problem.format("Burps, Laughs, Sneezes and Screams give %d targets, not 2 or more",
                       static_cast<int>(level.targets.size()));
    } else if (level.speed < 1) {
        problem.format("speed=%d is below 1", level.speed);
    } else if (level.timeBetweenCanisters < 1) {
        problem.format("TimeBetweenCanisters=%d is below 1", level.timeBetweenCanisters);
    }
    return problem;
}
