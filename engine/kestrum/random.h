#pragma once
#include <cstdint>

// The program's one random sequence, 0..32767, starting as if seeded with 1.
// Everything random in the engine and the game draws from it.
int gameRand();
void gameSrand(std::uint32_t seed);
// a + gameRand() % (b - a + 1).
int randInt(int a, int b);
// a + gameRand() / 32768 × (b - a): [a, b) for a < b.
float randFloat(float a, float b);

namespace Kestrum {

// Whether the sequence has been seeded from the clock in this run.
extern bool randomSeeded;

// Seeds the sequence from the clock the first time an instance is built once
// the platform is installed; next seeds it too when that has not happened.
class Random {
public:
    Random();

    // 0..n inclusive; n itself only when the sequence gave 32767.
    unsigned next(unsigned n) const;
    // The arithmetic of next for the random number r.
    static unsigned scale(int r, unsigned n);
};

} // namespace Kestrum
