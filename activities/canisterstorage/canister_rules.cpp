#include "activities/canisterstorage/canister_rules.h"

namespace {

constexpr std::int32_t trashSymbol = 4;
constexpr std::int32_t goldSymbol = 5;
constexpr std::int32_t cyclingColourValue = 6;
constexpr int bottomRow = canisterRows - 1;

bool inRack(int row, int column)
{
    return row >= 0 && row < canisterRows && column >= 0 && column < canisterColumns;
}

} // namespace

void CanisterRack::reset()
{
    for (auto& row : cells) {
        for (CanisterCell& cell : row) {
            cell = CanisterCell();
        }
    }
    clearMarks();
    failed = 0;
    exploded = 0;
}

void CanisterRack::setCell(int row, int column, int kind)
{
    const CanisterKind& k = canisterKind(kind);
    CanisterCell& cell = cells[row][column];
    cell.kind = k.symbol != 0 ? kind : emptyCanisterKind;
    cell.kindColour = k.kindColour;
    cell.symbol = k.symbol;
    cell.frame = 0;
}

bool CanisterRack::findMatches()
{
    bool found = false;
    for (int r = 0; r < canisterRows; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            const CanisterCell& cell = cells[r][c];
            if (cell.symbol == 0) {
                continue;
            }
            if (cell.symbol == goldSymbol) {
                found |= goldMatch(r, c);
            } else if (cell.kindColour == cyclingColourValue) {
                found |= cyclingMatch(r, c);
            } else {
                found |= checkLine(r, c, 1, 0);
                found |= checkLine(r, c, 0, 1);
                found |= checkLine(r, c, 1, 1);
                found |= checkLine(r, c, 1, -1);
            }
        }
    }
    return found && failed == 0;
}

bool CanisterRack::checkLine(int row, int column, int rowStep, int columnStep)
{
    bool found = false;
    const bool diagonal = rowStep != 0 && columnStep != 0;
    const std::int32_t symbol = cells[row][column].symbol;
    const std::int32_t colour = cells[row][column].kindColour;

    // Symbol run; two trash canisters side by side or one over the other explode.
    if (!(diagonal && symbol == trashSymbol)) {
        int length = 1;
        for (int r = row + rowStep, c = column + columnStep; inRack(r, c) && cells[r][c].symbol == symbol;
             r += rowStep, c += columnStep) {
            if (symbol == trashSymbol) {
                explode(row, column, false);
            }
            ++length;
        }
        if (length >= 3) {
            found = true;
            for (int i = 0; i < length; ++i) {
                matchPoints[row + i * rowStep][column + i * columnStep] += 1;
            }
        }
    }

    // Colour run; a line that holds trash goes without points.
    int length = 1;
    for (int r = row + rowStep, c = column + columnStep; inRack(r, c) && cells[r][c].kindColour == colour;
         r += rowStep, c += columnStep) {
        ++length;
    }
    if (length >= 3) {
        found = true;
        bool trash = false;
        for (int i = 0; i < length; ++i) {
            const int r = row + i * rowStep;
            const int c = column + i * columnStep;
            matchPoints[r][c] += 1;
            trash |= cells[r][c].symbol == trashSymbol;
        }
        if (trash) {
            for (int i = 0; i < length; ++i) {
                noScore[row + i * rowStep][column + i * columnStep] = 1;
            }
        }
    }
    return found;
}

bool CanisterRack::goldMatch(int row, int column)
{
    matchPoints[row][column] = 1;
    const std::int32_t below = row < bottomRow ? cells[row + 1][column].symbol : goldSymbol;
    if (below == trashSymbol) {
        explode(row, column, true);
    }
    for (int r = 0; r < canisterRows; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            if (cells[r][c].symbol == below) {
                matchPoints[r][c] = 1;
            }
        }
    }
    return true;
}

std::int32_t cyclingColour(int frame)
{
    switch (frame) {
    case 0:
        return 3;
    case 1:
        return 4;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

bool CanisterRack::cyclingMatch(int row, int column)
{
    matchPoints[row][column] = 1;
    const std::int32_t shown = cyclingColour(shownFrame(row, column));
    std::int32_t below = cyclingColourValue;
    std::int32_t taken = 0;
    if (row < bottomRow) {
        const CanisterCell& under = cells[row + 1][column];
        below = under.symbol;
        taken = shown != 0 && under.kindColour == shown ? shown : 0;
    }
    if (below == trashSymbol) {
        explode(row, column, true);
    }
    if (taken == 0) {
        return true;
    }
    int count = 0;
    for (int r = 0; r < canisterRows; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            if (cells[r][c].kindColour == taken) {
                matchPoints[r][c] = 1;
                ++count;
            }
        }
    }
    if (count >= 3) {
        onCyclingSweep();
    }
    return true;
}

void CanisterRack::explode(int row, int column, bool special)
{
    cells[row][column].symbol = 0;
    exploded = 1;
    failed = 1;
    onExploded(row, column, special);
}

std::int32_t CanisterRack::removeMarked()
{
    std::int32_t sum = 0;
    for (int r = 0; r < canisterRows; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            if (matchPoints[r][c] == 0) {
                continue;
            }
            CanisterCell& cell = cells[r][c];
            cell.symbol = 0;
            cell.kindColour = 0;
            cell.kind = emptyCanisterKind;
            onRemoved(r, c);
            if (noScore[r][c] == 0) {
                sum += matchPoints[r][c];
            }
        }
    }
    return sum;
}

void CanisterRack::clearMarks()
{
    for (int r = 0; r < canisterRows; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            matchPoints[r][c] = 0;
            noScore[r][c] = 0;
        }
    }
}

bool CanisterRack::gravityStep()
{
    bool moved = false;
    for (int r = bottomRow; r >= 1; --r) {
        for (int c = canisterColumns - 1; c >= 0; --c) {
            if (cells[r][c].empty() && !cells[r - 1][c].empty()) {
                const CanisterCell lower = cells[r][c];
                cells[r][c] = cells[r - 1][c];
                cells[r - 1][c] = lower;
                onMovedDown(r, c);
                moved = true;
            }
        }
    }
    return moved;
}

bool CanisterRack::middleRowOccupied() const
{
    for (const CanisterCell& cell : cells[canisterRows / 2]) {
        if (!cell.empty()) {
            return true;
        }
    }
    return false;
}

bool CanisterRack::topRowOccupied() const
{
    for (const CanisterCell& cell : cells[0]) {
        if (!cell.empty()) {
            return true;
        }
    }
    return false;
}

void CanisterRack::onRemoved(int, int) {}
void CanisterRack::onMovedDown(int, int) {}
void CanisterRack::onExploded(int, int, bool) {}
void CanisterRack::onCyclingSweep() {}
int CanisterRack::shownFrame(int row, int column) const { return cells[row][column].frame; }

void applySpecifiedRows(CanisterRack& rack, Ombrel::Database& data, const CanisterLevel& level)
{
    int count = 0;
    for (int row : specifiedGridRows(level)) {
        const std::vector<int> cells = specifiedRowCells(parseSpecifiedRowKinds(data, count, level));
        for (int c = 0; c < canisterColumns; ++c) {
            rack.setCell(row, c, cells[static_cast<std::size_t>(c)]);
        }
        ++count;
    }
}

std::int32_t cascadeScore(std::int32_t removedPoints, std::int32_t chain, std::int32_t landedSymbol)
{
    if (landedSymbol == goldSymbol && chain == 1) {
        chain = 2;
    }
    return removedPoints > 1 ? removedPoints * chain : 0;
}

const char* matchSoundName(std::int32_t removedPoints)
{
    if (removedPoints <= 3) {
        return "fx4kCX_001";
    }
    return removedPoints <= 6 ? "fx4kCB_001" : "fx4kCB_002";
}
