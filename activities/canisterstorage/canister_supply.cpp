/*
 * Chooses the next canister kind and moves the falling canister through the rack's cells.
 * pickKind() draws at random and draws again until a kind passes its budget, drop-count or history
 * test. FallingCanister works directly on the shared rack, where an empty neighbouring cell is
 * what permits a move.
 */
#include "activities/canisterstorage/canister_supply.h"

#include "engine/kestrum/random.h"

namespace {

// Specials come only after the first 15 drops of a level.
constexpr std::int32_t firstSpecialDrop = 15;

} // namespace

bool CanisterPicker::kindAllowed(int kind) const
{
    const CanisterKind& k = canisterKind(kind);
    const bool sameSymbols = recentSymbols.size() >= 2 && recentSymbols[0] == k.symbol && recentSymbols[1] == k.symbol;
    const bool sameColours =
        recentColours.size() >= 2 && recentColours[0] == k.kindColour && recentColours[1] == k.kindColour;
    return !sameSymbols && !sameColours;
}

int CanisterPicker::pickKind()
{
    for (;;) {
        const int kind = gameRand() % canisterKindCount;
        if (kind == goldCanisterKind) {
            if (GoldCanisters > 0 && dropCount >= firstSpecialDrop) {
                --GoldCanisters;
                return kind;
            }
            continue;
        }
        if (kind == cyclingCanisterKind) {
            if (ColorCycling > 0 && dropCount >= firstSpecialDrop) {
                --ColorCycling;
                return kind;
            }
            continue;
        }
        if (kind > goldCanisterKind) {
            if (RandomTrash > 0) {
                --RandomTrash;
                return kind;
            }
            continue;
        }
        // Gold, cycling and trash kinds have returned before this and leave the histories alone,
        // so after red, red, gold another red is still refused.
        if (recentSymbols.size() >= 2) {
            if (!kindAllowed(kind)) {
                continue;
            }
            // Both lists lose their oldest entry together, which keeps them the same length and at
            // most two long.
            recentSymbols.pop_front();
            recentColours.pop_front();
        }
        recentSymbols.push_back(canisterKind(kind).symbol);
        recentColours.push_back(canisterKind(kind).kindColour);
        return kind;
    }
}

FallingCanister::FallingCanister(CanisterRack& rack, int kind) : rack_(rack)
{
    const CanisterKind& k = canisterKind(kind);
    cell_.kind = kind;
    cell_.kindColour = k.kindColour;
    cell_.symbol = k.symbol;
}

void FallingCanister::moveTo(int newRow, int newColumn)
{
    // Empties the old cell first, so the canister stands in one cell at a time.
    rack_.cells[row][column] = CanisterCell();
    row = newRow;
    column = newColumn;
    rack_.cells[row][column] = cell_;
}

bool FallingCanister::stepDown()
{
    if (row < canisterRows - 1 && rack_.cells[row + 1][column].empty()) {
        moveTo(row + 1, column);
        return true;
    }
    // Needed for a canister that could not move at all, since the constructor writes nothing to
    // the rack.
    rack_.cells[row][column] = cell_;
    return false;
}

void FallingCanister::moveLeft()
{
    if (column > 0 && rack_.cells[row][column - 1].empty()) {
        moveTo(row, column - 1);
    }
}

void FallingCanister::moveRight()
{
    if (column < canisterColumns - 1 && rack_.cells[row][column + 1].empty()) {
        moveTo(row, column + 1);
    }
}
