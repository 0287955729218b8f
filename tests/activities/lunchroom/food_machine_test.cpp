// The food drum's geometry and pick window, on a machine whose pictures are
// given their sizes by hand (nothing is loaded).
#include "activities/lunchroom/food_machine.h"

#include "engine/graphics/screen.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class DrumTest : public ::testing::Test {
protected:
    // A drum of n foods of 20 × 20 around a body of 60 × 120 at (10, -20).
    void build(int n, float offset, float move)
    {
        machine.body.x = 10;
        machine.body.y = -20;
        machine.body.height = 120;
        machine.offsetAngle = offset;
        machine.moveAngle = move;
        for (int i = 0; i < n; ++i) {
            auto food = std::make_unique<FoodItem>("ga4cA_05", 5);
            food->height = 20;
            food->width = 20;
            machine.foods.push_back(std::move(food));
            auto shadow = std::make_unique<Ombrel::Image>("ly4cpt_001");
            shadow->height = 4;
            machine.shadows.push_back(std::move(shadow));
        }
        machine.layoutRing();
    }

    plat::headless::Backend backend;
    Ombrel::Screen screen{0, 0, 0, 0, 0, true, true};
    FoodMachine machine{&screen, 1, nullptr, "NULL"};
};

TEST_F(DrumTest, DrumSoundFollowsTheSpeed)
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

TEST_F(DrumTest, EightFoodsStandFortyFiveDegreesApart)
{
    build(8, 0.0f, 2.0f);
    EXPECT_EQ(machine.centreY, -20);
    EXPECT_EQ(machine.radius, 50);
    ASSERT_EQ(machine.angles.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(machine.angles[static_cast<std::size_t>(i)], 45.0f * static_cast<float>(i));
        const FoodItem& food = *machine.foods[static_cast<std::size_t>(i)];
        const double a = 45.0 * i * 3.14159 / 180.0;
        EXPECT_EQ(food.x, 10);
        EXPECT_EQ(food.y, static_cast<int>(std::sin(a) * 50 + -20)) << i;
        EXPECT_EQ(food.depth, static_cast<int>(std::cos(a) * 50 + -100)) << i;
        EXPECT_EQ(machine.shadows[static_cast<std::size_t>(i)]->y, food.y + 10);
        EXPECT_EQ(machine.shadows[static_cast<std::size_t>(i)]->depth, food.depth + 1);
    }
    // The first food: centre height, on the far side (behind the shade at -100).
    EXPECT_EQ(machine.foods[0]->y, -20);
    EXPECT_EQ(machine.foods[0]->depth, -50);
}

TEST_F(DrumTest, WindowTakesFrontFoodsAtTheBottomOnly)
{
    build(4, 0.0f, 10.0f);
    const int b = machine.windowY();
    EXPECT_EQ(b, 30);
    FoodItem& food = *machine.foods[1];     // 90 degrees: the bottom, depth at the shade
    EXPECT_EQ(food.y, b - 1);
    EXPECT_FALSE(machine.inWindow(food)) << "not in front of the shade";
    machine.rotate();                       // 100 degrees: in front, 1 pixel higher
    EXPECT_TRUE(machine.inWindow(food));
    machine.checkWindow();
    EXPECT_EQ(machine.windowIndex, 1);
    EXPECT_EQ(machine.stopped, 1);
    food.visible = false;
    EXPECT_FALSE(machine.inWindow(food)) << "a taken food leaves an empty slot";
    machine.showFood(1);
    EXPECT_TRUE(food.visible);
    machine.showFood(7);                    // no such slot: nothing happens
}

TEST_F(DrumTest, EmptyDrumHasNoWindowFood)
{
    build(0, 0.0f, 2.0f);
    machine.rotate();
    machine.checkWindow();
    EXPECT_EQ(machine.windowIndex, -1);
    EXPECT_EQ(machine.stopped, 0);
    EXPECT_EQ(machine.takeFood(), nullptr);
}

} // namespace
