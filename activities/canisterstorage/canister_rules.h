#pragma once
#include "activities/canisterstorage/canister_data.h"

#include <cstdint>

// What one rack cell holds: the kind whose picture it shows, its colour and
// symbol (both 0 when empty) and, for a colour-cycling canister, the frame its
// picture shows.
struct CanisterCell {
    int kind = emptyCanisterKind;
    std::int32_t kindColour = 0;
    std::int32_t symbol = 0;
    int frame = 0;

    bool empty() const { return symbol == 0; }
};

// The rack's cells with the match rules: lines of three or more that agree in
// colour or symbol are marked and scored, trash next to trash and specials on
// trash explode, and gaps close one row per gravity step. The scene keeps its
// canister objects in step through the hooks.
class CanisterRack {
public:
    virtual ~CanisterRack() = default;

    CanisterCell cells[canisterRows][canisterColumns];
    std::int32_t matchPoints[canisterRows][canisterColumns] = {};
    unsigned char noScore[canisterRows][canisterColumns] = {};
    unsigned char failed = 0;
    unsigned char exploded = 0;

    // Every cell empty, the marks and the failure cleared.
    void reset();
    void setCell(int row, int column, int kind);

    // Marks every line from every occupied cell; false when nothing was marked
    // or the level has failed (an explosion of this scan included).
    bool findMatches();
    // Empties every marked cell; returns the points of the marked cells that
    // score.
    std::int32_t removeMarked();
    void clearMarks();
    // Moves every canister over a gap one row down; true when any moved.
    bool gravityStep();
    bool middleRowOccupied() const;
    bool topRowOccupied() const;

protected:
    // A marked cell was emptied.
    virtual void onRemoved(int row, int column);
    // The canister of (row - 1, column) moved into (row, column).
    virtual void onMovedDown(int row, int column);
    // The canister at the cell exploded; special for gold or colour cycling on trash.
    virtual void onExploded(int row, int column, bool special);
    // A colour-cycling canister took three or more of its colour with it.
    virtual void onCyclingSweep();
    // The frame a cell's picture shows now; a colour-cycling canister matches by it.
    virtual int shownFrame(int row, int column) const;

private:
    bool checkLine(int row, int column, int rowStep, int columnStep);
    bool goldMatch(int row, int column);
    bool cyclingMatch(int row, int column);
    void explode(int row, int column, bool special);
};

// Fills the rack's bottom rows from the "SpecifiedRows" entries of the level
// (cells a short entry leaves out stay empty).
void applySpecifiedRows(CanisterRack& rack, Ombrel::Database& data, const CanisterLevel& level);

// The colour a colour-cycling canister shows on a frame of its picture, or 0
// for none.
std::int32_t cyclingColour(int frame);

// The points a cascade adds: removedPoints x chain, a gold canister's lone pass
// counting double; nothing for 0 or 1 point.
std::int32_t cascadeScore(std::int32_t removedPoints, std::int32_t chain, std::int32_t landedSymbol);

// The sound of a removal pass by the cascade's points so far.
const char* matchSoundName(std::int32_t removedPoints);
