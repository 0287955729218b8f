/*
 * Steps one 32-bit state by multiply and add and maps bits 16 to 30 of it onto integer or float
 * ranges. All draws share that state, so a draw or a reseed anywhere shifts the results that
 * follow.
 */
#include "engine/kestrum/random.h"

#include <platform/services.h>

namespace {

std::uint32_t randomState = 1;

void seedFromClock()
{
    if (!Kestrum::randomSeeded && plat::installed()) {
        gameSrand(plat::clock().milliseconds());
        Kestrum::randomSeeded = true;
    }
}

} // namespace

int gameRand()
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void gameSrand(std::uint32_t seed) { randomState = seed; }

// Needs a <= b: randInt(1, 6) adds a remainder of 0..5 to 1.
int randInt(int a, int b) { return a + gameRand() % (b - a + 1); }

float randFloat(float a, float b) { return a + static_cast<float>(gameRand()) * (1.0f / 32768.0f) * (b - a); }

namespace Kestrum {

bool randomSeeded = false;

Random::Random() { seedFromClock(); }

unsigned Random::next(unsigned n) const
{
    // Returns before the draw, so asking for 0 does not advance the sequence.
    if (n == 0) {
        return 0;
    }
    seedFromClock();
    return scale(gameRand(), n);
}

unsigned Random::scale(int r, unsigned n)
{
    const float v = static_cast<float>(r) * (1.0f / 32767) * static_cast<float>(n);
    // For large n the float may round above n; n is the top of the range.
    if (!(v < static_cast<float>(n))) {
        return n;
    }
    return static_cast<unsigned>(v);
}

} // namespace Kestrum
