#pragma once
#include "activities/canisterstorage/canister_rules.h"

#include <cstdint>
#include <deque>

// The random choice of the next canister kind. The special budgets count down
// as specials are drawn; the two history lists (the last two ordinary kinds'
// symbols and colours, oldest first) last the whole run.
class CanisterPicker {
public:
    std::int32_t GoldCanisters = 0;
    std::int32_t RandomTrash = 0;
    std::int32_t ColorCycling = 0;
    std::int32_t dropCount = 0;
    std::deque<std::int32_t> recentSymbols;
    std::deque<std::int32_t> recentColours;

    // A kind 0..17 from gameRand: gold and colour cycling only after the first
    // 15 drops and within their budgets, trash within its budget, and no third
    // ordinary kind in a row of one colour or one symbol.
    int pickKind();
    bool kindAllowed(int kind) const;
};

// The falling canister's place in the rack. Its kind occupies its cell while it
// falls, so the rules see it as soon as it lands.
class FallingCanister {
public:
    FallingCanister(CanisterRack& rack, int kind);

    // One row down when the cell below is free (true); otherwise it stays where
    // it is and has landed (false).
    bool stepDown();
    // One column aside; nothing at a wall or next to an occupied cell.
    void moveLeft();
    void moveRight();

    int row = 0;
    int column = canisterColumns / 2;

private:
    void moveTo(int newRow, int newColumn);

    CanisterRack& rack_;
    CanisterCell cell_;
};
