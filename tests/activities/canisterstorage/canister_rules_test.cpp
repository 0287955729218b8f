/*
 * Checks the rack's rules without a stage or main loop: which canisters form lines or sweeps, what
 * they score, when trash explodes and how gaps close afterwards. The tests fill cells through a
 * recording subclass of CanisterRack and then run findMatches, removeMarked and clearMarks in that
 * order, since removal works from the marks the scan leaves. The subclass keeps what the rack
 * reports through its virtual hooks, so a test can compare the events as well as the cells left. A
 * scan that ends in an explosion returns false, just as one without a line does; failed and
 * exploded tell the two apart.
 */
#include "activities/canisterstorage/canister_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Kinds by level code, for placing canisters.
constexpr int br = 0, by = 1, bp = 2, gr = 3, gy = 4, pr = 6, py = 7, pp = 8, oy = 10, op = 11;
constexpr int gold = goldCanisterKind, cycling = cyclingCanisterKind, bx = 13, gx = 14;
// Row 0 is the top and row numbers grow downwards, so bottom - 1 is the row resting on the bottom
// one.
constexpr int bottom = canisterRows - 1;

// A rack that records what its hooks report.
class RecordingRack : public CanisterRack {
public:
    std::vector<std::pair<int, int>> removed;
    std::vector<std::pair<int, int>> explosions;
    std::vector<bool> specials;
    int sweeps = 0;
    int moves = 0;

    // Cells of one row from column 0.
    void row(int r, std::vector<int> kinds)
    {
        // Cells past the end of the list keep what they held, which lets a test lay a row and a
        // column over each other. The list must not be longer than the rack is wide.
        for (std::size_t c = 0; c < kinds.size(); ++c) {
            setCell(r, static_cast<int>(c), kinds[c]);
        }
    }

    // Cells of one column from the bottom row up.
    void column(int c, std::vector<int> kinds)
    {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            setCell(bottom - static_cast<int>(i), c, kinds[i]);
        }
    }

    // One removal pass: matches found, removed, marks cleared; its points.
    std::int32_t pass()
    {
        // -1 means that no match was found, which keeps it apart from the 0 points of a trash line
        // that is removed.
        if (!findMatches()) {
            return -1;
        }
        const std::int32_t points = removeMarked();
        clearMarks();
        return points;
    }

    int occupied() const
    {
        int n = 0;
        for (const auto& r : cells) {
            for (const CanisterCell& cell : r) {
                n += cell.empty() ? 0 : 1;
            }
        }
        return n;
    }

protected:
    void onRemoved(int r, int c) override { removed.emplace_back(r, c); }
    void onMovedDown(int, int) override { ++moves; }
    void onExploded(int r, int c, bool special) override
    {
        explosions.emplace_back(r, c);
        specials.push_back(special);
    }
    void onCyclingSweep() override { ++sweeps; }
};

TEST(CanisterRulesTest, LinesScoreByLengthAndAgreement)
{
    // The points of a line add up the numbers from 3 to its length: four give 3 + 4 = 7, five give
    // 12, seven give 3 + 4 + 5 + 6 + 7 = 25. Three gy agree in colour and in symbol, so the same
    // cells score 3 twice but are reported as removed only once.
    const struct {
        const char* name;
        std::vector<int> bottomRow;
        std::int32_t points;
        std::size_t removed;
    } cases[] = {
        {"three of one colour, different symbols", {br, by, bp}, 3, 3},
        {"three identical score through colour and symbol", {gy, gy, gy}, 6, 3},
        {"three of one symbol, different colours", {br, gr, pr}, 3, 3},
        {"four of one colour", {br, by, bp, br}, 7, 4},
        {"five of one colour", {br, by, bp, br, by}, 12, 5},
        {"seven of one colour", {br, by, bp, br, by, bp, br}, 25, 7},
        {"two alike are no line", {br, by, gr}, -1, 0},
        {"colour line of three with trash goes without points", {br, bx, by}, 0, 3},
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        rack.row(bottom, c.bottomRow);
        EXPECT_EQ(rack.pass(), c.points) << c.name;
        EXPECT_EQ(rack.removed.size(), c.removed) << c.name;
        EXPECT_TRUE(rack.explosions.empty()) << c.name;
    }
}

TEST(CanisterRulesTest, ColumnsDiagonalsAndCrossingLines)
{
    RecordingRack column;
    column.column(2, {br, by, bp});
    EXPECT_EQ(column.pass(), 3);
    EXPECT_EQ(column.occupied(), 0);

    // Crossing lines of three sharing the bottom-left canister: it counts twice.
    RecordingRack cross;
    // The row agrees in symbol and the column in colour. The column writes br into the corner
    // again, so the row stays whole: 3 + 3 points, but five cells, not six.
    cross.row(bottom, {br, gr, pr});
    cross.column(0, {br, by, bp});
    EXPECT_EQ(cross.pass(), 6);
    EXPECT_EQ(cross.removed.size(), 5u);

    // A diagonal down to the left of one colour.
    RecordingRack diagonal;
    diagonal.row(bottom, {br, gy, py});
    diagonal.row(bottom - 1, {pp, by, oy});
    diagonal.row(bottom - 2, {gr, op, bp});
    // The other six canisters form no line among themselves or with the diagonal, so the 3 points
    // can only come from it.
    EXPECT_EQ(diagonal.pass(), 3);
    EXPECT_TRUE(diagonal.cells[bottom][0].empty());
    EXPECT_TRUE(diagonal.cells[bottom - 1][1].empty());
    EXPECT_TRUE(diagonal.cells[bottom - 2][2].empty());
    EXPECT_EQ(diagonal.occupied(), 6);
}

TEST(CanisterRulesTest, TrashTouchingSideBySideOrStackedExplodes)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> cells;    // (row, column) of the two trash canisters
        bool explodes;
        std::pair<int, int> at;
    } cases[] = {
        {"side by side", {{bottom, 0}, {bottom, 1}}, true, {bottom, 0}},
        {"stacked", {{bottom, 3}, {bottom - 1, 3}}, true, {bottom - 1, 3}},
        {"diagonal", {{bottom, 3}, {bottom - 1, 4}}, false, {0, 0}},
        {"apart", {{bottom, 0}, {bottom, 2}}, false, {0, 0}},
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        // The filler holds no line, so findMatches is false in all four cases and only failed,
        // exploded and the hook tell an explosion from a quiet rack.
        rack.row(bottom, {pr, oy, pp, gy, py, op, pr});
        rack.setCell(c.cells[0].first, c.cells[0].second, bx);
        rack.setCell(c.cells[1].first, c.cells[1].second, gx);
        const bool found = rack.findMatches();
        EXPECT_FALSE(found) << c.name;
        EXPECT_EQ(rack.failed != 0, c.explodes) << c.name;
        EXPECT_EQ(rack.exploded != 0, c.explodes) << c.name;
        if (c.explodes) {
            ASSERT_FALSE(rack.explosions.empty()) << c.name;
            EXPECT_EQ(rack.explosions.front(), c.at) << c.name << ": the upper or left one";
            EXPECT_FALSE(rack.specials.front());
            // The scan itself empties the exploded cell; removeMarked is not called here.
            EXPECT_TRUE(rack.cells[c.at.first][c.at.second].empty());
        } else {
            EXPECT_TRUE(rack.explosions.empty()) << c.name;
        }
    }
}

TEST(CanisterRulesTest, ExplosionStopsEveryRemovalOfTheScan)
{
    RecordingRack rack;
    // The three gy alone would score 6, but the trash touching in columns 3 and 4 fails the level
    // first.
    rack.row(bottom, {gy, gy, gy, bx, gx});
    EXPECT_FALSE(rack.findMatches()) << "a failed level removes nothing";
    EXPECT_EQ(rack.failed, 1);
}

TEST(CanisterRulesTest, GoldTakesEveryCanisterOfTheSymbolBelow)
{
    RecordingRack rack;
    rack.row(bottom, {by, pr, gy, op, py});
    rack.setCell(bottom - 1, 1, oy);
    // Gold goes by the canister directly below it, here oy, and so takes by, gy and py from the
    // bottom row too. Only pr and op stay.
    rack.setCell(bottom - 2, 1, gold);
    ASSERT_TRUE(rack.findMatches());
    const std::int32_t points = rack.removeMarked();
    EXPECT_EQ(points, 5) << "gold and the four canisters of symbol 2, a point each";
    EXPECT_EQ(rack.occupied(), 2);
    EXPECT_EQ(cascadeScore(points, 1, 5), 10) << "a lone gold pass counts double";

    RecordingRack onTrash;
    onTrash.row(bottom, {by, bx});
    // Gold over trash explodes at the gold's own cell and is reported as special, unlike trash
    // against trash.
    onTrash.setCell(bottom - 1, 1, gold);
    EXPECT_FALSE(onTrash.findMatches());
    ASSERT_EQ(onTrash.explosions.size(), 1u);
    EXPECT_EQ(onTrash.explosions[0], std::make_pair(bottom - 1, 1));
    EXPECT_TRUE(onTrash.specials[0]);

    // On the bottom row gold takes only gold.
    RecordingRack low;
    low.row(bottom, {gold, by, gold});
    ASSERT_TRUE(low.findMatches());
    EXPECT_EQ(low.removeMarked(), 2);
}

TEST(CanisterRulesTest, CyclingCanisterTakesItsColourWhenTheOneBelowAgrees)
{
    const struct {
        int frame;
        std::int32_t points;
        int sweeps;
    } cases[] = {
        {3, 4, 1},    // blue shown over blue: itself and the three blue canisters
        {0, 1, 0},    // orange over blue: alone
        {5, 1, 0},    // no colour on a fifth frame
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        rack.row(bottom, {br, pr, by, gy, bp});
        rack.setCell(bottom - 1, 0, cycling);
        // The frame is set by hand, as it decides the colour: frame 3 gives colour 1, which
        // matches br below, so br, by and bp go with the cycling canister for 4 points and one
        // sweep. With frames 0 and 5 it still counts as a match, but goes alone.
        rack.cells[bottom - 1][0].frame = c.frame;
        ASSERT_TRUE(rack.findMatches()) << c.frame;
        EXPECT_EQ(rack.removeMarked(), c.points) << c.frame;
        EXPECT_EQ(rack.sweeps, c.sweeps) << c.frame;
        EXPECT_EQ(cascadeScore(1, 1, 6), 0) << "a lone point adds nothing";
    }
    EXPECT_EQ(cyclingColour(0), 3);
    EXPECT_EQ(cyclingColour(1), 4);
    EXPECT_EQ(cyclingColour(2), 2);
    EXPECT_EQ(cyclingColour(3), 1);
    EXPECT_EQ(cyclingColour(4), 0);
}

TEST(CanisterRulesTest, GravityClosesGapsOneRowPerStepAndFallsFormNewLines)
{
    RecordingRack rack;
    // Column 0: blue, a gap of two, then orange and blue on top; row: two blues beside.
    rack.row(bottom, {oy, br, by});
    rack.setCell(bottom - 1, 0, br);
    rack.setCell(bottom - 2, 0, pr);
    rack.setCell(bottom - 3, 0, gy);
    rack.setCell(bottom - 4, 0, bp);
    // Remove the orange, purple and green by hand: bp is left hanging over a gap of three.
    rack.matchPoints[bottom][0] = 1;
    // A mark other than 0 is enough for removeMarked, so cells can be taken out without a scan.
    rack.matchPoints[bottom - 2][0] = 1;
    rack.matchPoints[bottom - 3][0] = 1;
    rack.removeMarked();
    // Marks belong to cells, not to canisters, so they are cleared before other canisters fall
    // into those cells.
    rack.clearMarks();
    int steps = 0;
    // br falls one row and bp three, from bottom - 4 to bottom - 1. Both move in the first step,
    // so three steps do, not four; the step that finds nothing to move returns false and ends the
    // loop.
    while (rack.gravityStep()) {
        ++steps;
    }
    EXPECT_EQ(steps, 3) << "the longest drop is three rows";
    EXPECT_EQ(rack.cells[bottom][0].kind, br);
    EXPECT_EQ(rack.cells[bottom - 1][0].kind, bp);
    EXPECT_EQ(rack.occupied(), 4);
    // The fall made a blue line in the bottom row.
    EXPECT_EQ(rack.pass(), 3);
}

TEST(CanisterRulesTest, HalfAndTopRowTests)
{
    RecordingRack rack;
    EXPECT_FALSE(rack.middleRowOccupied());
    EXPECT_FALSE(rack.topRowOccupied());
    // With the bottom row at 12, row 6 is the middle one, with six rows above it and six below.
    rack.setCell(6, 4, br);
    EXPECT_TRUE(rack.middleRowOccupied());
    EXPECT_FALSE(rack.topRowOccupied());
    rack.setCell(0, 6, gy);
    EXPECT_TRUE(rack.topRowOccupied());
    rack.reset();
    EXPECT_FALSE(rack.middleRowOccupied());
    EXPECT_FALSE(rack.topRowOccupied());
}

TEST(CanisterRulesTest, CascadeScoreAndSounds)
{
    // The arguments are the points of the whole cascade, its number of passes and the sort of
    // match. Points are multiplied by passes, 9 * 2 = 18, and sort 5 doubles a single pass only.
    EXPECT_EQ(cascadeScore(6, 1, 1), 6);
    EXPECT_EQ(cascadeScore(9, 2, 1), 18) << "passes of 6 and 3 points";
    EXPECT_EQ(cascadeScore(9, 2, 5), 18) << "gold doubles only a lone pass";
    EXPECT_EQ(cascadeScore(0, 0, 1), 0);
    EXPECT_EQ(cascadeScore(1, 1, 1), 0);
    const struct {
        std::int32_t points;
        const char* sound;
    } sounds[] = {{0, "fx4kCX_001"}, {3, "fx4kCX_001"}, {4, "fx4kCB_001"}, {6, "fx4kCB_001"}, {7, "fx4kCB_002"}};
    // The cases sit on both sides of each step between sounds: up to 3, from 4 to 6, and from 7.
    for (const auto& s : sounds) {
        EXPECT_STREQ(matchSoundName(s.points), s.sound) << s.points;
    }
}

} // namespace
