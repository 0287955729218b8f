#pragma once
#include "engine/kestrum/node.h"
#include "engine/kestrum/string.h"

#include <string>
#include <vector>

// The day care's tables and its level data ("DayCareData.dat", one topic
// "Level%d" per level).

inline constexpr int dayCareToyCount = 12;      // toys in the table, places on the shelf
inline constexpr int dayCareBabyCount = 9;      // names in the table, places for babies

// Toy table: the toy names and their picture prefixes, by index.
extern const char* const dayCareToyNames[dayCareToyCount];
extern const char* const dayCareToyPrefixes[dayCareToyCount];
// The index of a toy name (exact), -1 when it is not in the table.
int dayCareToyIndex(const char* toy);

// Baby names, by index; a baby's number is its index + 1.
extern const char* const dayCareBabyNames[dayCareBabyCount];
// The index of a baby name (exact), -1 when it is not in the table.
int dayCareBabyIndex(const char* name);

// Whether the word is one of the five moods (exact).
bool isDayCareMood(const char* mood);
// The picture of a mood for baby number 1..9 ("ga4b31_0" is Zumble content);
// "" for any other mood.
Kestrum::String babyPictureName(const char* mood, int number);

// The three pictures of a toy in a shelf slot 0..11: shelf, highlight and held.
// Slots 0 to 5 use the left-side pictures, 6 to 11 the right-side ones. "" for
// a toy outside the table.
Kestrum::String toyPictureName(const char* toy, int slot, int which);

// The goal poster for the moods a goal names; null when it names none of
// happy, content and sleeping (the poster keeps its previous name).
const char* goalPosterName(bool happy, bool content, bool sleeping);

// The instruction voice of a level 1..30; null outside.
const char* dayCareInstructionVoice(int level);

// Words of a blank-separated list: fields 0, 1, 2 … up to the first empty field
// or the single character "0".
std::vector<std::string> dayCareWords(const Kestrum::String& text);

// One baby entry of "Babies".
struct DayCareBabyData {
    std::string name;
    int nameIndex = 0;
    int modeTimeMs = 0;
    std::string start;
    // The toy lists in the order they give moods: happy, content, sleeping, unhappy.
    std::vector<std::string> happy, content, sleeping, unhappy;
};

// What a level topic of "DayCareData" sets.
struct DayCareLevelData {
    std::vector<std::string> goal;
    int timeForLevelMs = 0;
    int diaperProblems = 0;
    bool changesAfterToy = false;           // "StateChangesAfterGettingToy" is exactly "yes"
    std::vector<std::string> toyshelf;      // by slot
    std::vector<DayCareBabyData> babies;    // in data order
};

// Reads a level topic. A level the day care cannot build or play (a missing
// entry, a goal naming none of happy, content and sleeping, more than twelve
// toys or a toy outside the table, no baby, a baby name outside the table or
// used twice, a start that is no mood, dirty diapers with only Pim to get them)
// gives false with the reason in error and leaves data as it was.
bool readDayCareLevel(Kestrum::Node* level, DayCareLevelData& data, Kestrum::String& error);

// The topic "Level<n>" of the loaded "DayCareData", null when it is missing.
Kestrum::Node* findDayCareLevel(int level);
