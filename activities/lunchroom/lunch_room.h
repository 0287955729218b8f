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
    // Ends the animation before its last frame: the picture gone at once, the
    // client not told; the task system frees the task.
    void cancel();

protected:
    // Called after each frame step.
    virtual void stepped() {}

    Ombrel::Screen* screen;
    Ombrel::Animation picture;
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
// level's orders, the order picture, the items on the tray, and the counter's
// animations (the order spinner, the tray coming in and riding out). The two
// scenes work its parts directly.
class LunchCounter {
public:
    // Which of the counter's animations has ended.
    enum class Ended { none, spinner, trayIn, trayOut };

    explicit LunchCounter(int orderPictures);

    void addTo(Ombrel::Layer* layer);
    // The machines built and shown, reading the data topic named, notifying client.
    void buildMachines(Ombrel::Screen* screen, const char* topic, Ombrel::Scene* client);
    void releaseMachines();
    // The tray hidden with its places empty, the tray area over it, the depths.
    void setUp();
    // The level's orders and times read from the data topic (the special
    // order under specialName); false when the topic is missing.
    bool readLevel(const char* topic, const char* specialName, LunchLevel& times);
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

    // The animations, each telling client when it ends; one of the same kind
    // still running is cancelled. The spinner starts with its sound.
    void startSpinner(Ombrel::Screen* screen, Ombrel::Service* client);
    void startTrayIn(Ombrel::Screen* screen, unsigned char special, Ombrel::Service* client);
    // The served tray rides out with the items on it.
    void startTrayOut(Ombrel::Screen* screen, unsigned char special, Ombrel::Service* client);
    // Which animation sender is, forgotten as it ends and its end shown: the
    // remaining orders after the spinner, the tray once in, the items gone
    // with the tray out. none for any other sender.
    Ended ended(Ombrel::Service* sender);
    bool spinning() const { return spinner != nullptr; }
    bool trayRiding() const { return trayOut != nullptr; }
    // A tray still riding out carries the items: it is cancelled first, then the items go.
    void clearTray();
    // The animations forgotten: the task system has finished and frees them.
    void forgetAnimations();

private:
    friend class LunchRoom;
    friend class LunchRoomIntro;
    friend struct LunchRoomProbe;       // the tests' read-only views
    friend struct LunchRoomIntroProbe;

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
    // Running animations (not owned: the task system frees them).
    OrderSpinner* spinner = nullptr;
    TrayInAnim* trayIn = nullptr;
    TrayOutAnim* trayOut = nullptr;
    Ombrel::Sound spinnerSound{"fx4cTS_001"};
    Ombrel::Sound trayInSound{"fx4cTS_002"};
    Ombrel::Sound trayServedSound{"fx4cTS_003"};
    Ombrel::Sound meterStepSound{"fx4cTT_001"};
    Ombrel::Sound meterBackSound{"fx4cTT_002"};
    Ombrel::Sound servedSound{"fx4cDB_001"};
    Ombrel::Sound failureSound{"fx4cTI_001"};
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

private:
    friend struct LunchRoomProbe;   // the tests' read-only view

    bool loadLunchLevel();
    void showNextOrder();
    void checkTray();
    void placeOnTray();
    void handleClick();
    void updateSendHover();
    void clearOrders();
    void returnFoods();
    void startLevelClocks();
    void disableMachines();
    void enableMachines();
    int now() const { return freeClock.elapsedMs(); }
    void startSpinner();
    void takeHeld(std::unique_ptr<FoodItem> item, bool lastFrame);
    void restoreCursor();
    Ombrel::TaskBody levelWon();
    Ombrel::TaskBody timeUp();
    Ombrel::TaskBody patienceLost();

    LunchCounter counter{80};
    unsigned char announce = 1;
    Kestrum::String specialPictureName;
    Button sendButton{&screen, "bu4cC_002", "bu4cC_002", 0};
    LunchOrder trayItemIds{"blah", 0};
    std::unique_ptr<FoodItem> heldItem;     // on the cursor
    FoodSplat* splat = nullptr;             // running, not owned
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
    unsigned char levelFound = 0;   // the data hold a topic for the current level
    LunchLevel level;               // the times and whether a special order comes; its orders go to the counter
    Kestrum::String voiceName;
};

extern LunchRoom lunchRoomScene;
