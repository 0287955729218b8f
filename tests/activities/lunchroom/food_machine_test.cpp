// The food drum's ring geometry and pick window, and a machine with an empty
// drum (nothing is loaded).
#include "activities/lunchroom/food_machine.h"

#include "engine/graphics/screen.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The machine's drum state, read only.
struct FoodMachineProbe {
    static int windowIndex(const FoodMachine& machine) { return machine.windowIndex; }
    static bool stopped(const FoodMachine& machine) { return machine.stopped != 0; }
};

namespace {

TEST(FoodDrum, DrumSoundFollowsTheSpeed)
{
    const struct {
        float move;
        const char* sound;
    } cases[] = {{1.0f, "fx4cSM_101"}, {2.0f, "fx4cSM_101"}, {2.5f, "fx4cSM_201"},
                 {3.0f, "fx4cSM_201"}, {3.5f, "fx4cSM_301"}, {9.0f, "fx4cSM_301"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(FoodMachine::drumSoundName(c.move), c.sound) << c.move;
    }
}

// Foods of 20 pixels round a body 120 high centred at -20.
TEST(FoodDrum, EightFoodsStandFortyFiveDegreesApart)
{
    DrumRing ring;
    ring.layout(8, -20, 120, 20, 0.0f);
    EXPECT_EQ(ring.centreY(), -20);
    EXPECT_EQ(ring.radius(), 50);
    ASSERT_EQ(ring.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(ring.angle(i), 45.0f * static_cast<float>(i));
        const double a = 45.0 * static_cast<double>(i) * 3.14159 / 180.0;
        EXPECT_EQ(ring.y(i), static_cast<int>(std::sin(a) * 50 + -20)) << i;
        EXPECT_EQ(ring.depth(i), static_cast<int>(std::cos(a) * 50 + -100)) << i;
    }
    // The first food: centre height, on the far side (behind the shade at -100).
    EXPECT_EQ(ring.y(0), -20);
    EXPECT_EQ(ring.depth(0), -50);
    ring.turn(10.0f);
    EXPECT_FLOAT_EQ(ring.angle(0), 10.0f);
    EXPECT_FLOAT_EQ(ring.angle(7), 325.0f);
}

TEST(FoodDrum, OffsetAngleTurnsTheFirstPlace)
{
    DrumRing ring;
    ring.layout(3, 0, 100, 10, 30.0f);
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_FLOAT_EQ(ring.angle(0), 30.0f);
    EXPECT_FLOAT_EQ(ring.angle(1), 150.0f);
    EXPECT_FLOAT_EQ(ring.angle(2), 270.0f);
    EXPECT_EQ(ring.radius(), 45);
}

TEST(FoodDrum, WindowTakesFrontFoodsAtTheBottomOnly)
{
    DrumRing ring;
    ring.layout(4, -20, 120, 20, 0.0f);
    const int b = ring.windowY();
    EXPECT_EQ(b, 30);
    // 90 degrees: the bottom, depth at the shade.
    EXPECT_EQ(ring.y(1), b - 1);
    EXPECT_FALSE(ring.inWindow(ring.y(1), ring.depth(1))) << "not in front of the shade";
    ring.turn(10.0f);   // 100 degrees: in front, 1 pixel higher
    EXPECT_TRUE(ring.inWindow(ring.y(1), ring.depth(1)));
    EXPECT_FALSE(ring.inWindow(ring.y(0), ring.depth(0)));
    EXPECT_FALSE(ring.inWindow(b - 4, DrumRing::depthBase - 1)) << "above the window";
    EXPECT_FALSE(ring.inWindow(b + 1, DrumRing::depthBase - 1)) << "below the window";
}

TEST(FoodDrum, EmptyRingKeepsTheBodysHalfHeight)
{
    DrumRing ring;
    ring.layout(0, 10, 120, 20, 0.0f);
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_EQ(ring.radius(), 60);
    EXPECT_EQ(ring.windowY(), 70);
}

TEST(FoodDrum, EmptyDrumHasNoWindowFood)
{
    plat::headless::Backend backend;
    Ombrel::Screen screen{0, 0, 0, 0, 0, true, true};
    FoodMachine machine{&screen, 1, nullptr, "NULL"};
    machine.layoutRing();
    machine.rotate();
    machine.checkWindow();
    EXPECT_EQ(FoodMachineProbe::windowIndex(machine), -1);
    EXPECT_FALSE(FoodMachineProbe::stopped(machine));
    EXPECT_EQ(machine.takeFood(), nullptr);
    machine.showFood(7);    // no such slot: nothing happens
    EXPECT_TRUE(machine.foodItems().empty());
}

} // namespace
