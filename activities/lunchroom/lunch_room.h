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
#include "game/retained.h"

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

// The counter the lunch room and its intro share: the tray and its four
// places, the meters, the three food machines and the drink machine, the
// level's orders, the order picture and the items on the tray.
class LunchCounter {
public:
    explicit LunchCounter(int orderPictures);

    void addTo(Ombrel::Layer* layer);
    // The machines built and shown, reading the data topic named, notifying client.
    void buildMachines(Ombrel::Screen* screen, const char* topic, Ombrel::Scene* client);
    void releaseMachines();
    // The tray hidden with its places empty, the tray area over it, the depths.
    void setUp();
    // Every food the orders ask for is on a machine; a fatal error otherwise.
    void checkMachineFoods() const;
    LunchOrder* currentOrder() const;
    // The picture of order number n.
    Kestrum::String orderPictureName(int n) const;
    void makeOrderPicture(Ombrel::Layer* layer, const char* name);
    void dropOrderPicture();
    // The remaining-orders sign after the spinner, the order picture shown.
    void showRemaining();
    // The items on the tray detached and gone.
    void clearItems();
    void loadSounds();
    void unloadSounds();
    int counterDepth() const { return counterFrame.depth; }

    std::unique_ptr<Ombrel::Image> orderPicture;
    Ombrel::Image trayPicture{"ga4cT_001"};
    Ombrel::Rectangle trayArea;
    Ombrel::Image trayPlaces[4]{Ombrel::Image("ly4ctg_001"), Ombrel::Image("ly4ctg_002"), Ombrel::Image("ly4ctg_003"),
                                Ombrel::Image("ly4ctg_004")};
    unsigned char placeFull[4] = {0, 0, 0, 0};
    Ombrel::Image counterFrame{"ly4cM_000"};
    Ombrel::Animation impatienceMeter{"ga4cT_10"};
    Ombrel::Animation levelClock{"ga4cck_0"};
    Ombrel::Image remainingOrders{"ga4cRM_001"};
    std::vector<Retained<FoodMachine>> machines;
    Retained<DrinkMachine> drinkMachine;
    std::vector<std::unique_ptr<FoodItem>> trayItems;
    std::vector<std::unique_ptr<LunchOrder>> orders;
    std::vector<Kestrum::String> orderPictureNames;
    int orderIndex = 0;
    Ombrel::Sound spinnerSound{"fx4cTS_001"};
    Ombrel::Sound trayInSound{"fx4cTS_002"};
    Ombrel::Sound trayServedSound{"fx4cTS_003"};
    Ombrel::Sound meterStepSound{"fx4cTT_001"};
    Ombrel::Sound meterBackSound{"fx4cTT_002"};
    Ombrel::Sound servedSound{"fx4cDB_001"};
    Ombrel::Sound failureSound{"fx4cTI_001"};

private:
    Ombrel::Sound* sounds[7] = {&spinnerSound, &trayInSound,  &trayServedSound, &meterStepSound,
                                &meterBackSound, &servedSound, &failureSound};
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

    LunchCounter counter{80};
    unsigned char announce = 1;
    Kestrum::String specialPictureName;
    OrderSpinner* spinner = nullptr;
    Button sendButton{&screen, "bu4cC_002", "bu4cC_002", 0};
    LunchOrder trayItemIds{"blah", 0};
    FoodItem* heldItem = nullptr;
    FoodSplat* splat = nullptr;
    TrayInAnim* trayIn = nullptr;
    TrayOutAnim* trayOut = nullptr;
    RateTimer freeClock;
    RateTimer hintTimer;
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
    int timePerOrder = 0;
    int timeForLevel = 0;
    Kestrum::String voiceName;

private:
    int now() const { return freeClock.elapsedMs(); }
    void startSpinner();
    void takeHeld(FoodItem* item, bool lastFrame);
    void restoreCursor();
    Ombrel::TaskBody levelWon();
    Ombrel::TaskBody timeUp();
    Ombrel::TaskBody patienceLost();
};

extern LunchRoom lunchRoomScene;
