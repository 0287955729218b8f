#include "activities/simulationroom/simulation_level.h"

#include "engine/kestrum/node.h"

#include <cstdio>

namespace {

// A start cell further out than this is no cell of any room; its centre would
// overflow the stage arithmetic.
constexpr int furthestCell = 100000;

// The cells of a row: the first character of each blank-separated field, up to
// an empty field or "0".
std::string rowCells(const Kestrum::String& text)
{
    std::string cells;
    for (int n = 0;; ++n) {
        const Kestrum::String& field = text.field(n, ' ');
        if (field.length() == 0 || std::string(field.chars()) == "0") {
            break;
        }
        cells.push_back(field.chars()[0]);
    }
    return cells;
}

} // namespace

bool readSimulationLevel(Ombrel::Database& data, int level, SimulationLevel& out, std::string& error)
{
    out = SimulationLevel();
    error.clear();
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level%d", level);
    Kestrum::Node* topic = data.topic(nullptr)->find(topicName);
    if (topic == nullptr) {
        return false;
    }
    out.smallerViewPort = topic->find("smallerViewPort") != nullptr;
    if (Kestrum::Node* start = topic->find("StartPos"); start != nullptr) {
        const Kestrum::String text(start->value());
        const int startColumn = text.field(0, ' ').toInt();
        const int startRow = text.field(1, ' ').toInt();
        if (startColumn < -furthestCell || startColumn > furthestCell || startRow < -furthestCell
            || startRow > furthestCell) {
            error = std::string(simulationDataName) + " " + topicName + ": StartPos " + text.chars()
                    + " is no cell of a room.";
            return true;
        }
        out.hasStart = true;
        out.startColumn = startColumn;
        out.startRow = startRow;
    }
    if (Kestrum::Node* map = topic->find("FloorMap"); map != nullptr) {
        for (Kestrum::Node* entry = map->firstChild; entry != nullptr; entry = entry->next) {
            out.floorMap.push_back(rowCells(entry->value()));
        }
    }
    return true;
}
