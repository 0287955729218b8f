#pragma once
#include "activities/lunchroom/food_machine.h"
#include "activities/lunchroom/lunch_data.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/sound/sound.h"
#include "game/activity_scene.h"
#include "game/button.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>

// A picture of the lunch room played once, one frame per 100 ms, on layer 0 of
// the screen; the client is notified when it ends and the task finishes (made
// with new; the task system frees it).
class LunchAnimTask : public Ombrel::Act {
public:
    LunchAnimTask(Ombrel::Screen* owner, const char* animationName, Ombrel::Service* client);
    ~LunchAnimTask() override;

    Ombrel::TaskBody run() override;

    Ombrel::Screen* screen;
    Ombrel::Animation picture;

protected:
    // Called after each frame step.
    virtual void stepped() {}
};

// The order spinner that introduces an order.
class OrderSpinner : public LunchAnimTask {
public:
    OrderSpinner(Ombrel::Screen* owner, Ombrel::Service* client);
};

// The tray coming in.
class TrayInAnim : public LunchAnimTask {
public:
    TrayInAnim(Ombrel::Screen* owner, unsigned char special, Ombrel::Service* client);
};

// A served tray riding out, carrying the items lying on it.
class TrayOutAnim : public LunchAnimTask {
public:
    TrayOutAnim(Ombrel::Screen* owner, unsigned char special, const std::vector<std::unique_ptr<FoodItem>>& items,
                Ombrel::Service* client);

    unsigned char done = 0;

protected:
    void stepped() override;

private:
    int leftEdge() const;
    std::vector<FoodItem*> carried;
    int lastLeft = 0;
};

// A wrong tray splatting.
class FoodSplat : public LunchAnimTask {
public:
    FoodSplat(Ombrel::Screen* owner, unsigned char special, Ombrel::Service* client);
};

// The lunch room: orders come in, the child fills the tray from the three food
// machines and the drink machine and sends it. A level is won when every order
// is served, lost when the level clock runs out or the impatience meter fills.
class LunchRoom : public ActivityScene {
public:
    LunchRoom();
    ~LunchRoom() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    bool hasLevel() override;
    void begin() override;
    void end() override;

    bool loadLunchLevel();
    void checkMachineFoods();
    void showNextOrder();
    void checkTray();
    void placeOnTray();
    void handleClick();
    void updateSendHover();
    void clearTray();
    void clearOrders();
    void returnFoods();
    void startLevelClocks();
    void disableMachines();
    void enableMachines();

    Ombrel::Image* orderPicture = nullptr;
    Ombrel::Image trayPicture{"ga4cT_001"};
    Ombrel::Rectangle trayArea;
    Ombrel::Image trayPlaces[4]{Ombrel::Image("ly4ctg_001"), Ombrel::Image("ly4ctg_002"), Ombrel::Image("ly4ctg_003"),
                                Ombrel::Image("ly4ctg_004")};
    unsigned char placeFull[4] = {0, 0, 0, 0};
    Ombrel::Image counterFrame{"ly4cM_000"};
    Ombrel::Animation impatienceMeter{"ga4cT_10"};
    Ombrel::Animation levelClock{"ga4cck_0"};
    Ombrel::Image remainingOrders{"ga4cRM_001"};
    unsigned char announce = 1;
    std::vector<FoodMachine*> machines;
    std::vector<std::unique_ptr<FoodItem>> trayItems;
    std::vector<std::unique_ptr<LunchOrder>> orders;
    std::vector<Kestrum::String> orderPictureNames;
    Kestrum::String specialPictureName;
    OrderSpinner* spinner = nullptr;
    Button sendButton{&screen, "bu4cC_002", "bu4cC_002", 0};
    DrinkMachine* drinkMachine = nullptr;
    LunchOrder trayItemIds{"blah", 0};
    FoodItem* heldItem = nullptr;
    FoodSplat* splat = nullptr;
    TrayInAnim* trayIn = nullptr;
    TrayOutAnim* trayOut = nullptr;
    RateTimer freeClock;
    RateTimer hintTimer;
    int orderIndex = 0;
    int orderDelay = 1000;
    int delayStamp = 0;
    int impatienceStamp = 0;
    int clockStamp = 0;
    int clockFrameTime = 0;
    unsigned char delayRunning = 0;
    unsigned char failedVoicePending = 0;
    unsigned char started = 0;
    unsigned char running = 0;
    unsigned char hasSpecial = 0;
    unsigned char levelFound = 0;   // the data hold a topic for the current level
    Ombrel::Sound spinnerSound{"fx4cTS_001"};
    Ombrel::Sound trayInSound{"fx4cTS_002"};
    Ombrel::Sound trayServedSound{"fx4cTS_003"};
    Ombrel::Sound meterStepSound{"fx4cTT_001"};
    Ombrel::Sound meterBackSound{"fx4cTT_002"};
    Ombrel::Sound servedSound{"fx4cDB_001"};
    Ombrel::Sound failureSound{"fx4cTI_001"};
    int timePerOrder = 0;
    int timeForLevel = 0;
    Kestrum::String voiceName;

private:
    int now() const { return freeClock.elapsedMs(); }
    int counterDepth() const { return counterFrame.depth; }
    Ombrel::Sound* sounds[7] = {&spinnerSound, &trayInSound,  &trayServedSound, &meterStepSound,
                                &meterBackSound, &servedSound, &failureSound};
    void dropOrderPicture();
    void makeOrderPicture(const char* name);
    void startSpinner();
    void takeHeld(FoodItem* item, bool lastFrame);
    void restoreCursor();
    LunchOrder* currentOrder() const;
    Ombrel::TaskBody levelWon();
    Ombrel::TaskBody timeUp();
    Ombrel::TaskBody patienceLost();
};

extern LunchRoom lunchRoomScene;
