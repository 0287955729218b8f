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
#include "game/button.h"
#include "game/rate_timer.h"
#include "game/retained.h"

#include <memory>
#include <vector>

class PlayerProfile;
namespace Ombrel {
class Scene;
}

// A food or drink picture that knows what it is and where it came from.
class FoodItem : public Ombrel::Animation {
public:
    FoodItem(const char* name, int itemId) : Ombrel::Animation(name), id_(itemId) {}
    FoodItem(const char* name, int itemId, int fromMachine, int fromSlot)
        : Ombrel::Animation(name), id_(itemId), machine_(fromMachine), slot_(fromSlot)
    {
    }

    int id() const { return id_; }              // foods 1 to 79, drinks 81 to 88
    int machine() const { return machine_; }    // 0-based food machine it came from
    int slot() const { return slot_; }          // its ring slot there

private:
    int id_ = 0;
    int machine_ = 0;
    int slot_ = 0;
};

// The drum's ring: places spaced evenly round a vertical circle seen from the
// side, the first at the offset angle; a place's height and depth follow its
// angle. Depths below depthBase lie in front of the shade.
class DrumRing {
public:
    static constexpr int depthBase = -100;

    // count places round a body of bodyHeight centred at centreY, for foods of foodHeight.
    void layout(std::size_t count, int centreY, int bodyHeight, int foodHeight, float offsetAngle);
    void clear() { angles_.clear(); }
    // Every place turned on by the angle (degrees).
    void turn(float angle);

    std::size_t size() const { return angles_.size(); }
    float angle(std::size_t i) const { return angles_[i]; }
    int y(std::size_t i) const;
    int depth(std::size_t i) const;
    int centreY() const { return centreY_; }
    int radius() const { return radius_; }
    // The bottom of the drum, where the window is.
    int windowY() const { return centreY_ + radius_; }
    // A food at that height and depth stands in the window: at the bottom, in front of the shade.
    bool inWindow(int y, int depth) const { return y >= windowY() - 3 && y <= windowY() && depth < depthBase; }

private:
    std::vector<float> angles_;
    int centreY_ = 0;
    int radius_ = 0;
};

// One of the three food drums: the foods circle vertically behind a window; the
// spin button asks the drum to stop at the next front food passing the window,
// the door opens, and a click on the food takes it. Tells its client, with the
// code lastNotice() gives: 0 a food was taken (takeHeld), 2 the spin button was
// pressed, 3 the drum has stood still for more than 10 s. The drum's geometry
// is its DrumRing.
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
    std::unique_ptr<FoodItem> takeHeld();
    int lastNotice() const { return notifyCode; }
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
    bool keyFoodHasCome() const { return keyFoodReached != 0; }
    bool keyFoodIsNear() const { return keyFoodNear != 0; }
    // The window food taken out at the door, shown on layer 0.
    std::unique_ptr<FoodItem> takeFood();
    const Ombrel::Animation& doorPicture() const { return door; }
    // Whether the machine takes the mouse.
    void listen(bool on);

    // The looping drum sound for a drum speed.
    static const char* drumSoundName(float moveAngle);

    // The bottom of the drum, where the window is.
    int windowY() const { return ring.windowY(); }
    bool inWindow(const FoodItem& food) const;

private:
    friend struct LunchRoomProbe;   // the tests' read-only views
    friend struct FoodMachineProbe;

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
    DrumRing ring;
    Ombrel::Image body;
    Ombrel::Image front;
    Retained<Button> spinButton;
    std::unique_ptr<FoodItem> takenFood;
    int keyFood = 0;
    RateTimer stopTimer;
    Ombrel::Sound buttonSound{"fx4cBC_001"};
    Ombrel::Sound takeSound{"fx4cSM_002"};
    Ombrel::Sound spinSound{"fx4cSM_001"};
    Ombrel::Sound drumSound;
    Kestrum::String mode;
    int number;
    int windowIndex = -1;
    unsigned char stopped = 0;
    unsigned char stopRequested = 0;
    unsigned char doorOpen = 0;
    unsigned char closing = 0;
    float moveAngle = 0.0f;
    float offsetAngle = 0.0f;

    void placeFood(std::size_t i);
    void restartDrum();
};

// The drink machine: eight drink buttons, each pouring its drink (81 to 88);
// a click on the full cup takes it. lastNotice(): 0 a cup was taken (takeHeld),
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
    // The cup just taken; the machine forgets it.
    std::unique_ptr<FoodItem> takeHeld();
    // The full cup taken out where the pour stood, shown on layer 0; null before a pour.
    std::unique_ptr<FoodItem> takeCup();
    void handleClick();
    int lastNotice() const { return notifyCode; }
    // The machine's picture: hidden while a drink pours.
    Ombrel::Image& machinePicture() { return picture; }
    // Whether the machine takes the mouse.
    void listen(bool on);

private:
    friend struct LunchRoomProbe;   // the tests' read-only view

    Ombrel::Image picture{"ga4cE_800"};
    int notifyCode = 0;
    Ombrel::Screen* screen;
    Ombrel::Mouse mouse;
    std::vector<Retained<Button>> drinkButtons;
    std::vector<Kestrum::String> pourNames;
    std::vector<int> drinkIds;
    std::unique_ptr<FoodItem> pourPicture;
    Ombrel::Sound pourSound{"fx4cLP_002"};
    std::unique_ptr<FoodItem> cup;
    int pouredIndex = 0;
    unsigned char pouring = 0;

    void makeCup();
    void dropPourPicture();
};
