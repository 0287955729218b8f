/*
 * Checks how CanisterPicker chooses kinds and how a FallingCanister moves through a CanisterRack.
 * The picker tests draw long seeded runs or set the two-entry histories by hand, then look for
 * forbidden triples and overspent budgets. The falling tests place fixed cells in a rack and move
 * one canister among them, reading both its own position and the rack's cells, because the two
 * must stay in step.
 */
#include "activities/canisterstorage/canister_supply.h"

#include "engine/kestrum/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows count downward: row 0 is where a canister appears and this is the floor.
constexpr int bottom = canisterRows - 1;

bool special(int kind) { return kind >= goldCanisterKind; }

TEST(CanisterPickerTest, OrdinaryKindsNeverThreeInARowOfOneColourOrSymbol)
{
    gameSrand(7);
    CanisterPicker picker;
    std::vector<int> kinds;
    for (int i = 0; i < 2000; ++i) {
        kinds.push_back(picker.pickKind());
    }
    // The triple check starts at index 2, the first pick with two before it; the ban on specials
    // covers every pick.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        ASSERT_FALSE(special(kinds[i])) << "no budgets, no specials";
        if (i >= 2) {
            const CanisterKind& a = canisterKind(kinds[i - 2]);
            const CanisterKind& b = canisterKind(kinds[i - 1]);
            const CanisterKind& c = canisterKind(kinds[i]);
            EXPECT_FALSE(a.symbol == b.symbol && b.symbol == c.symbol) << i;
            EXPECT_FALSE(a.kindColour == b.kindColour && b.kindColour == c.kindColour) << i;
        }
    }
    EXPECT_EQ(picker.recentSymbols.size(), 2u);
    EXPECT_EQ(picker.recentColours.size(), 2u);
}

TEST(CanisterPickerTest, SpecialsStayWithinBudgetAndAfterTheFirstFifteenDrops)
{
    gameSrand(11);
    CanisterPicker picker;
    picker.GoldCanisters = 2;
    picker.ColorCycling = 1;
    picker.RandomTrash = 3;
    int gold = 0, cycling = 0, trash = 0;
    for (int drop = 0; drop < 600; ++drop) {
        // The test sets the drop count itself, so picks see drops 0 to 599, and gold or cycling
        // may come from drop 15 on.
        picker.dropCount = drop;
        const int kind = picker.pickKind();
        if (kind == goldCanisterKind || kind == cyclingCanisterKind) {
            EXPECT_GT(drop, 14) << "kind " << kind;
        }
        gold += kind == goldCanisterKind;
        cycling += kind == cyclingCanisterKind;
        trash += kind > goldCanisterKind && kind < cyclingCanisterKind;
    }
    EXPECT_EQ(gold, 2);
    EXPECT_EQ(cycling, 1);
    EXPECT_EQ(trash, 3);
    EXPECT_EQ(picker.GoldCanisters, 0);
    EXPECT_EQ(picker.ColorCycling, 0);
    EXPECT_EQ(picker.RandomTrash, 0);
}

TEST(CanisterPickerTest, KindAllowedLooksAtBothHistoryEntries)
{
    CanisterPicker picker;
    // The two colours differ, so only the symbol rule can refuse here; kind 4 has symbol 2 and
    // would be the third.
    picker.recentSymbols = {2, 2};
    picker.recentColours = {1, 2};
    EXPECT_FALSE(picker.kindAllowed(4)) << "gy: a third symbol 2";
    EXPECT_TRUE(picker.kindAllowed(3)) << "gr";
    picker.recentSymbols = {1, 2};
    picker.recentColours = {3, 3};
    EXPECT_FALSE(picker.kindAllowed(11)) << "op: a third orange";
    EXPECT_TRUE(picker.kindAllowed(8)) << "pp";
}

TEST(FallingCanisterTest, FallsToTheFloorOrOntoTheStack)
{
    CanisterRack rack;
    rack.setCell(bottom, 3, 0);
    FallingCanister falling(rack, 4);
    int steps = 0;
    while (falling.stepDown()) {
        ++steps;
        // Ends the test instead of looping forever if stepDown never reports a landing.
        ASSERT_LT(steps, canisterRows);
    }
    // From row 0 it takes bottom - 1 steps to reach the row just above the filled floor cell.
    EXPECT_EQ(steps, bottom - 1);
    EXPECT_EQ(falling.row, bottom - 1);
    EXPECT_EQ(rack.cells[bottom - 1][3].kind, 4);
    EXPECT_EQ(rack.cells[bottom - 1][3].symbol, 2);
    int occupied = 0;
    for (const auto& row : rack.cells) {
        for (const CanisterCell& cell : row) {
            occupied += cell.empty() ? 0 : 1;
        }
    }
    EXPECT_EQ(occupied, 2) << "the cells it passed are empty again";
}

TEST(FallingCanisterTest, LandsInRowZeroOnAFullColumn)
{
    CanisterRack rack;
    for (int r = 1; r < canisterRows; ++r) {
        // Fills column 3 from row 1 to the floor, leaving only the starting cell free.
        rack.setCell(r, 3, r % 2 == 0 ? 0 : 4);
    }
    FallingCanister falling(rack, 8);
    EXPECT_FALSE(falling.stepDown());
    EXPECT_EQ(falling.row, 0);
    EXPECT_TRUE(rack.topRowOccupied());
}

TEST(FallingCanisterTest, SideMovesStopAtWallsAndNeighbours)
{
    CanisterRack rack;
    rack.setCell(0, 5, 0);
    FallingCanister falling(rack, 1);
    falling.moveRight();
    EXPECT_EQ(falling.column, 4);
    falling.moveRight();
    EXPECT_EQ(falling.column, 4) << "occupied neighbour";
    EXPECT_TRUE(rack.cells[0][3].empty());
    EXPECT_EQ(rack.cells[0][4].kind, 1);
    // Four moves reach column 0 from column 4; the other six must change nothing.
    for (int i = 0; i < 10; ++i) {
        falling.moveLeft();
    }
    EXPECT_EQ(falling.column, 0) << "stops at the wall";
    EXPECT_EQ(rack.cells[0][0].kind, 1);
    EXPECT_TRUE(rack.cells[0][4].empty());
    EXPECT_EQ(rack.cells[0][5].kind, 0) << "the neighbour is untouched";
}

} // namespace
