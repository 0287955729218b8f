#pragma once
#include <climits>

// Numbers of the activities' level data. A value is read as atoi reads it
// (leading blanks, an optional sign, the digits up to the first other
// character; 0 without digits), but a number outside the range asked for is
// refused: a fatal error naming the file, the level, the key and the value
// ("DayCareData Level3: timeForLevel=99999999999 is out of range").
struct LevelNumbers {
    const char* file;       // "DayCareData"
    const char* level;      // the topic, "Level3"

    int integer(const char* key, const char* value, long long lowest = INT_MIN, long long highest = INT_MAX) const;
    // Seconds as milliseconds; refused when the milliseconds do not fit an int.
    int milliseconds(const char* key, const char* value) const;
};

// The number at the start of text as atoi reads it, held within ±(2^62); false
// when the digits go past that.
bool leadingNumber(const char* text, long long& number);
