/*
 * Parses level-data numbers with overflow and range checks: integer() and milliseconds() both go
 * through leadingNumber() and stop with a fatal error on a refused value.
 */
#include "game/level_number.h"

#include "engine/core/debug.h"

namespace {

constexpr long long limit = 1LL << 62;

} // namespace

bool leadingNumber(const char* text, long long& number)
{
    number = 0;
    if (text == nullptr) {
        return true;
    }
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        // Tested before the multiplication, so value * 10 + digit never passes limit and the
        // negation below cannot overflow.
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    number = negative ? -value : value;
    return true;
}

int LevelNumbers::integer(const char* key, const char* value, long long lowest, long long highest) const
{
    long long number = 0;
    if (!leadingNumber(value, number) || number < lowest || number > highest) {
        Ombrel::fatal("%.64s %.64s: %.64s=%.64s is out of range", file, level, key, value != nullptr ? value : "");
    }
    return static_cast<int>(number);
}

int LevelNumbers::milliseconds(const char* key, const char* value) const
{
    // The bounds are whole seconds: 2147483 becomes 2147483000, which fits an int, and 2147484 is
    // refused.
    return integer(key, value, INT_MIN / 1000, INT_MAX / 1000) * 1000;
}
