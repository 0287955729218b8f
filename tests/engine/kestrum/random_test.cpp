/*
 * Checks the game's random numbers at three levels: the raw generator with its fixed sequence and
 * 15-bit range, the scaling of a draw to a range, and the one-time seeding from the platform
 * clock. Generator state and the seeded flag are global, so each test seeds the generator it reads
 * and the fixture resets the flag.
 */
#include "engine/kestrum/random.h"

#include <platform/services.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

using Kestrum::Random;

// Taken before any test runs: the sequence starts as if seeded with 1.
const int firstDrawOfTheRun = gameRand();

// Stands still unless a test sets it or something sleeps, so the seed taken from it is known.
class FakeClock : public plat::Clock {
public:
    plat::Millis milliseconds() override { return now; }
    void sleep(plat::Millis ms) override { now += ms; }
    plat::Millis now = 12345;
};

class KestrumRandom : public ::testing::Test {
protected:
    void SetUp() override { Kestrum::randomSeeded = false; }
    void TearDown() override
    {
        // The services hold a pointer to the fixture's clock, so they are removed before the
        // fixture is destroyed.
        plat::uninstall();
        Kestrum::randomSeeded = false;
    }

    void installClock()
    {
        plat::Services services;
        services.clock = &clock;
        plat::install(services);
    }

    FakeClock clock;
};

TEST_F(KestrumRandom, SequenceIsTheClassicGenerator)
{
    EXPECT_EQ(41, firstDrawOfTheRun);
    gameSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) {
        EXPECT_EQ(value, gameRand());
    }
}

TEST_F(KestrumRandom, DrawsStayWithin15Bits)
{
    gameSrand(0xDEADBEEF);
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (int i = 0; i < 200000; ++i) {
        const int r = gameRand();
        lowest = r < lowest ? r : lowest;
        highest = r > highest ? r : highest;
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 32767);
    EXPECT_GT(highest, 32000);
}

TEST_F(KestrumRandom, ScaleReachesNOnlyForTheTopDraw)
{
    // The large ranges catch lost precision: 16777217 is the first whole number a float cannot
    // hold, and UINT_MAX times a draw needs more than 32 bits.
    const unsigned ranges[] = {1, 2, 3, 7, 10, 100, 1000, 32767, 65535, 16777217, UINT_MAX};
    for (unsigned n : ranges) {
        SCOPED_TRACE(n);
        for (int r = 0; r <= 32767; ++r) {
            const unsigned v = Random::scale(r, n);
            ASSERT_LE(v, n) << "r = " << r;
            ASSERT_EQ(r == 32767, v == n) << "r = " << r;
        }
        EXPECT_EQ(0u, Random::scale(0, n));
    }
    EXPECT_EQ(5u, Random::scale(16384, 10));
    // 32766 of 32767 parts of 1 is just below 1 and gives 0, so the fraction is dropped, not
    // rounded.
    EXPECT_EQ(0u, Random::scale(32766, 1));
}

TEST_F(KestrumRandom, NextScalesTheNextDraw)
{
    // Marks the generator as seeded, so that building the instance does not replace the seed set
    // below.
    Kestrum::randomSeeded = true;
    const Random random;
    gameSrand(1);
    EXPECT_EQ(Random::scale(41, 100), random.next(100));
    EXPECT_EQ(Random::scale(18467, 100), random.next(100));
}

TEST_F(KestrumRandom, NextOfZeroIsZeroAndDrawsNothing)
{
    Kestrum::randomSeeded = true;
    const Random random;
    gameSrand(5);
    const int first = gameRand();
    // Starts the same sequence again. Had the call with 0 used up a draw, the second number would
    // follow instead of the first.
    gameSrand(5);
    EXPECT_EQ(0u, random.next(0));
    EXPECT_EQ(first, gameRand());
}

TEST_F(KestrumRandom, FirstInstanceSeedsFromTheClockOnce)
{
    installClock();
    // The same number the fake clock shows, so a and b are the first two draws after seeding from
    // it.
    gameSrand(12345);
    const int a = gameRand();
    const int b = gameRand();

    gameSrand(1);
    const Random first;
    EXPECT_TRUE(Kestrum::randomSeeded);
    EXPECT_EQ(a, gameRand());

    // A second seeding would restart the sequence from 999. Getting b proves that the sequence
    // simply went on.
    clock.now = 999;
    const Random second;
    EXPECT_EQ(b, gameRand());
}

TEST_F(KestrumRandom, SeedingWaitsForThePlatform)
{
    gameSrand(1);
    const Random early;
    EXPECT_FALSE(Kestrum::randomSeeded);
    EXPECT_EQ(41, gameRand());

    installClock();
    gameSrand(12345);
    const int expected = gameRand();
    gameSrand(1);
    // The instance was built without a clock and could not seed. Its first draw does so now that a
    // clock is installed.
    EXPECT_EQ(Random::scale(expected, 1000), early.next(1000));
    EXPECT_TRUE(Kestrum::randomSeeded);
}

} // namespace
