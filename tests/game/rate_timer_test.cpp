/*
 * Checks a timer whose reading in seconds is worked out from the shared frame time rather than a
 * real clock. The tests set that frame time by hand through the fixture, which starts at 5000 ms,
 * so expected readings are time differences multiplied by the rate.
 */
#include "engine/core/stage.h"
#include "game/rate_timer.h"

#include <gtest/gtest.h>

namespace {

class RateTimerTest : public ::testing::Test {
protected:
    void SetUp() override { at(5000); }
    void TearDown() override { Ombrel::currentFrameTime = 0; }
    // Times past 2147483647 are passed on as the negative int with the same bits: 4000000000
    // becomes -294967296.
    static void at(unsigned ms) { Ombrel::currentFrameTime = static_cast<int>(ms); }
};

TEST_F(RateTimerTest, AnUntouchedTimerReadsZeroInEveryFrame)
{
    const RateTimer timer{};
    for (unsigned ms : {5000u, 9000u, 4000000000u}) {
        at(ms);
        EXPECT_EQ(timer.value(), 0.0f);
        EXPECT_EQ(timer.elapsedMs(), 0);
    }
}

TEST_F(RateTimerTest, ARestartedTimerRunsFromZeroAtItsRate)
{
    RateTimer timer;
    timer.restart();
    EXPECT_EQ(timer.value(), 0.0f) << "exactly 0 in the frame of the restart";
    at(5500);
    EXPECT_NEAR(timer.value(), 0.5f, 1e-4f);

    RateTimer fast{1.4f, 0.0f};
    at(7000);
    fast.zero();
    at(8000);
    EXPECT_NEAR(fast.value(), 1.4f, 1e-4f) << "a movement that ends when the reading reaches 1";
}

TEST_F(RateTimerTest, RateZeroHoldsTheValueAndRateOneRunsOnFromIt)
{
    RateTimer timer;
    timer.restart();
    at(7500);
    timer.setRate(0.0f);
    for (unsigned ms : {7500u, 8000u, 60000u}) {
        at(ms);
        EXPECT_NEAR(timer.value(), 2.5f, 1e-4f);
    }
    // The rate changes at 60000 with 2.5 held, so 61000 reads 3.5; the 52.5 s spent at rate 0 must
    // not be added.
    timer.setRate(1.0f);
    at(61000);
    EXPECT_NEAR(timer.value(), 3.5f, 1e-4f);
}

TEST_F(RateTimerTest, ElapsedMillisecondsAreTruncated)
{
    const RateTimer timer{0.0f, 0.0999f};
    EXPECT_EQ(timer.elapsedMs(), 99);
    const RateTimer before{0.0f, -0.0999f};
    EXPECT_EQ(before.elapsedMs(), -99) << "toward zero";
}

TEST_F(RateTimerTest, FrameTimesPastTwoToTheThirtyOneStayLater)
{
    // The engine clock is an unsigned millisecond count.
    at(0x80000000u);
    EXPECT_GT(Ombrel::nowSeconds(), 2.0e6f);
}

} // namespace
