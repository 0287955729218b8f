#pragma once
#include <cstdint>
#include <vector>

namespace Ombrel {
class Database;
}

// The rack: 13 rows of 7 cells, row 0 at the top, column 0 at the left.
inline constexpr int canisterRows = 13;
inline constexpr int canisterColumns = 7;

// The level data: the database "CanisterStorageData" with the extension "dat".
inline constexpr const char* canisterDataName = "CanisterStorageData";
inline constexpr const char* canisterDataFile = "CanisterStorageData.dat";

// Kind -1: the empty cell.
inline constexpr int emptyCanisterKind = -1;
inline constexpr int canisterKindCount = 18;
inline constexpr int goldCanisterKind = 12;
inline constexpr int cyclingCanisterKind = 17;

// One canister kind: its level code (null for gold and colour cycling), its
// pictures and its colour and symbol. Symbol 4 is trash, 5 gold, 6 cycling.
struct CanisterKind {
    const char* code;
    const char* picture;
    const char* queueAnimation;
    const char* slideAnimation;
    std::int32_t kindColour;
    std::int32_t symbol;
};

// The kind of index 0..17, or the empty kind for -1 (and for anything else).
const CanisterKind& canisterKind(int kind);

// The kind a level code names by its first two characters (letter case aside),
// or -2 when it names none.
int canisterKindOfCode(const char* field);

// What a "Level%d" topic of "CanisterStorageData" sets.
struct CanisterLevel {
    std::int32_t Speed = 0;
    std::int32_t RowsOnScreen = 0;
    std::int32_t TrashInRows = 0;
    std::int32_t VisibleCanisters = 0;
    std::int32_t GoldCanisters = 0;
    std::int32_t PointsForBonusGold = 0;
    std::int32_t RandomTrash = 0;
    std::int32_t RequiredPoints = 0;
    std::int32_t ColorCycling = 0;
    unsigned char randomTrashLevel = 0;
};

// A setting's text as a decimal integer: its leading digits after an optional
// sign, 0 when there are none, held within the 32-bit range.
std::int32_t canisterSetting(const char* text);

// Reads the topic "Level<number>" into level: TrashInRows starts at 0, every
// other key that is missing keeps its value; a non-zero "RandomTrash" sets
// randomTrashLevel (the level start clears it). False (nothing changed) when the
// topic is missing.
bool readCanisterLevel(Ombrel::Database& data, int number, CanisterLevel& level);

// The "SpecifiedRows" entry for the filled row count (0 the bottom row): "%d"
// for the lowest RowsOnScreen - TrashInRows rows, "%dt" above them.
void specifiedRowEntryName(char (&name)[16], int count, const CanisterLevel& level);

// The kinds of one "SpecifiedRows" entry in data order; empty when the topic or
// the entry is missing. A field "0" or an empty field ends the list; a field
// that names no kind repeats the kind before it (0 for the first).
std::vector<int> parseSpecifiedRowKinds(Ombrel::Database& data, int count, const CanisterLevel& level);

// The grid rows filled from "SpecifiedRows" at level start, bottom first: the
// lowest RowsOnScreen rows for 1..12, none for other values.
std::vector<int> specifiedGridRows(const CanisterLevel& level);

// The seven cells of a filled row from an entry's kinds: the first seven kinds,
// cells past the end of a short entry empty.
std::vector<int> specifiedRowCells(const std::vector<int>& kinds);

// Whether a setting's text holds a number within the 32-bit range (leading
// digits after an optional sign; none reads as 0 and fits).
bool canisterSettingFits(const char* text);

// The keys of a level topic as bits, for CanisterLevel::keysSet.
inline constexpr unsigned canisterKeyCount = 9;

// Reads the topic "Level<number>" for play and stops the program
// (Ombrel::fatal) on whatever the activity cannot play, naming the file, the
// level, the key and the value: a database without topics (a missing or empty
// file), a key missing while no level of the run has set it (TrashInRows aside,
// which every level starts at 0), a number beyond 32 bits, Speed below 1,
// VisibleCanisters outside 1..5, RowsOnScreen outside 0..12, TrashInRows
// outside 0..RowsOnScreen, RequiredPoints outside 0..999999, and a row entry
// that the level fills which is missing or has fewer than seven codes.
// keysSet collects the keys read (one bit per key, in the order of the level
// table). False, with nothing changed, when the topic is missing.
bool readPlayableCanisterLevel(Ombrel::Database& data, int number, CanisterLevel& level, unsigned& keysSet);

// "CanisterStorageData" opened and read afresh (empty when the file is missing
// or empty).
Ombrel::Database& loadCanisterData();
