#pragma once
#include "activities/lunchroom/lunch_data.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>

class Button;
class PlayerProfile;
namespace Ombrel {
class Scene;
}

// A food or drink picture that knows what it is and where it came from.
class FoodItem : public Ombrel::Animation {
public:
    FoodItem(const char* name, int itemId) : Ombrel::Animation(name), id(itemId) {}
    FoodItem(const char* name, int itemId, int fromMachine, int fromSlot)
        : Ombrel::Animation(name), id(itemId), machine(fromMachine), slot(fromSlot)
    {
    }

    int id = 0;         // foods 1 to 79, drinks 81 to 88
    int machine = 0;    // 0-based food machine it came from
    int slot = 0;       // its ring slot there
};

// One of the three food drums: the foods circle vertically behind a window; the
// spin button asks the drum to stop at the next front food passing the window,
// the door opens, and a click on the food takes it. Reports to its client by
// notifyCode: 0 a food was taken (takeHeld), 2 the spin button was pressed,
// 3 the drum has stood still for more than 10 s.
class FoodMachine : public Ombrel::Task {
public:
    static constexpr int foodTaken = 0, spinPressed = 2, standingStill = 3;

    FoodMachine(Ombrel::Screen* owner, int machineNumber, PlayerProfile* player, const char* machineMode);
    ~FoodMachine() override;

    void activate() override;
    // Stops the drum sound and the body's wait, then the task's own deactivate.
    void deactivate() override;
    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;

    // Stores the scene and makes it the client of the machine's notifications.
    void setClientScene(Ombrel::Scene* scene);
    void show();
    void hide();
    void disable();
    // The food just taken; the machine forgets it.
    FoodItem* takeHeld();
    void showFood(int slot);
    std::vector<FoodItem*> foodItems() const;
    std::vector<std::int32_t> foodIds() const;

    void loadMachine();
    void layoutRing();
    void rotate();
    // The last front food in the window becomes the window food; the drum stops.
    void checkWindow();
    void handleClick();

    // Introduction support: the drum stops by itself at this food.
    void setKeyFood(int id) { keyFood = id; }
    void watchKeyFood(int id);
    FoodItem* takeFood();

    // The looping drum sound for a drum speed.
    static const char* drumSoundName(float moveAngle);

    // The bottom of the drum, where the window is.
    int windowY() const { return centreY + radius; }
    bool inWindow(const FoodItem& food) const;

    unsigned char keyFoodReached = 0;
    unsigned char keyFoodNear = 0;
    int notifyCode = 0;
    Ombrel::Animation door;
    Ombrel::Scene* clientScene = nullptr;
    PlayerProfile* profile;
    Ombrel::Screen* screen;
    Ombrel::Mouse mouse;
    std::vector<std::unique_ptr<FoodItem>> foods;
    std::vector<std::unique_ptr<Ombrel::Image>> shadows;
    Ombrel::Rectangle shade;
    std::vector<float> angles;
    Ombrel::Image body;
    Ombrel::Image front;
    Button* spinButton = nullptr;
    FoodItem* takenFood = nullptr;
    int keyFood = 0;
    RateTimer stopTimer;
    Ombrel::Sound buttonSound{"fx4cBC_001"};
    Ombrel::Sound takeSound{"fx4cSM_002"};
    Ombrel::Sound spinSound{"fx4cSM_001"};
    Ombrel::Sound drumSound;
    Kestrum::String mode;
    int number;
    int centreY = 0;
    int depthBase = -100;
    int radius = 0;
    int windowIndex = -1;
    unsigned char stopped = 0;
    unsigned char stopRequested = 0;
    unsigned char doorOpen = 0;
    unsigned char closing = 0;
    float moveAngle = 0.0f;
    float offsetAngle = 0.0f;

private:
    void placeFood(std::size_t i);
    void restartDrum();
};

// The drink machine: eight drink buttons, each pouring its drink (81 to 88);
// a click on the full cup takes it. notifyCode 0 a cup was taken (takeHeld),
// 2 a drink button was pressed.
class DrinkMachine : public Ombrel::Task {
public:
    static constexpr int cupTaken = 0, drinkPressed = 2;
    static constexpr int drinkCount = 8;

    explicit DrinkMachine(Ombrel::Screen* owner);
    ~DrinkMachine() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;

    void show();
    void hide();
    void disable();
    void pour(int i);
    FoodItem* takeHeld();
    FoodItem* takeCup();
    void handleClick();

    Ombrel::Image picture{"ga4cE_800"};
    int notifyCode = 0;
    Ombrel::Screen* screen;
    Ombrel::Mouse mouse;
    std::vector<Button*> drinkButtons;
    std::vector<Kestrum::String> pourNames;
    std::vector<int> drinkIds;
    FoodItem* pourPicture = nullptr;
    Ombrel::Sound pourSound{"fx4cLP_002"};
    FoodItem* cup = nullptr;
    int pouredIndex = 0;
    unsigned char pouring = 0;

private:
    FoodItem* makeCup();
    void dropPourPicture();
};
