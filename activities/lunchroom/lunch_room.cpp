#include "activities/lunchroom/lunch_room.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/screen.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <cstdlib>

LunchRoom lunchRoomScene;

// ---------------------------------------------------------------------------
// The scene's animation tasks

LunchAnimTask::LunchAnimTask(Ombrel::Screen* owner, const char* animationName, Ombrel::Service* client)
    : screen(owner), picture(animationName)
{
    setClient(client);
    screen->layer(0)->add(&picture);
    picture.load();
    picture.setFrame(0);
}

LunchAnimTask::~LunchAnimTask()
{
    picture.detach();
    picture.unload();
}

Ombrel::TaskBody LunchAnimTask::run()
{
    co_await sleep(100);
    while (picture.advance()) {
        stepped();
        co_await sleep(100);
    }
    stepped();
    notifyClient();
    finish();
    co_return;
}

OrderSpinner::OrderSpinner(Ombrel::Screen* owner, Ombrel::Service* client) : LunchAnimTask(owner, "ga4cSP_0", client)
{
    picture.setDepth(-600);
}

TrayInAnim::TrayInAnim(Ombrel::Screen* owner, unsigned char special, Ombrel::Service* client)
    : LunchAnimTask(owner, special ? "ga4ctb_0" : "ga4cta_0", client)
{
}

TrayOutAnim::TrayOutAnim(Ombrel::Screen* owner, unsigned char special,
                         const std::vector<std::unique_ptr<FoodItem>>& items, Ombrel::Service* client)
    : LunchAnimTask(owner, special ? "ga4ctd_0" : "ga4ctc_0", client)
{
    const int firstX = picture.frameCount() > 0 ? picture.frame(0)->x : picture.x;
    for (const auto& item : items) {
        item->x += firstX;
        carried.push_back(item.get());
    }
    lastLeft = leftEdge();
}

int TrayOutAnim::leftEdge() const
{
    if (picture.frameCount() == 0) {
        return picture.x - picture.width / 2;
    }
    const Ombrel::Image* shown = picture.frame(-1);
    return shown->x - shown->width / 2;
}

void TrayOutAnim::stepped()
{
    const int left = leftEdge();
    for (FoodItem* item : carried) {
        item->x += left - lastLeft;
    }
    lastLeft = left;
    if (picture.currentFrame() == picture.frameCount() - 1) {
        done = 1;
    }
}

FoodSplat::FoodSplat(Ombrel::Screen* owner, unsigned char, Ombrel::Service* client)
    : LunchAnimTask(owner, "ga4cTI_0", client)
{
    picture.setDepth(-10000);
}

// ---------------------------------------------------------------------------
// LunchRoom

LunchRoom::LunchRoom() : ActivityScene("LunchRoom", "bg4c_100")
{
    for (int n = 1; n <= 80; ++n) {
        orderPictureNames.push_back(lunchName("ga4cR_%2.2d1", n));
    }
    // Built while the frame time is 0: the clock reads the engine time in seconds.
    freeClock = RateTimer(1.0f, 0.0f);
    trayArea.setHitMode(-1, false);
}

LunchRoom::~LunchRoom() = default;

void LunchRoom::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    for (Ombrel::Image& place : trayPlaces) {
        layer->add(&place);
    }
    layer->add(&trayPicture);
    layer->add(&trayArea);
    layer->add(&impatienceMeter);
    layer->add(&counterFrame);
    layer->add(&levelClock);
    layer->add(&remainingOrders);
}

LunchOrder* LunchRoom::currentOrder() const
{
    if (orderIndex < 0 || static_cast<std::size_t>(orderIndex) >= orders.size()) {
        return nullptr;
    }
    return orders[static_cast<std::size_t>(orderIndex)].get();
}

void LunchRoom::begin()
{
    // The level first: data it refuses stop the program before anything is built.
    hasSpecial = 0;
    timePerOrder = 0;
    levelFound = loadLunchLevel() ? 1 : 0;
    if (levelFound) {
        checkLunchLevel(orders.size(), timePerOrder, timeForLevel, currentLevel());
    } else if (currentLevel() == 1) {
        Ombrel::fatal("LunchRoomData Level1: the topic Level1 is missing.");
    }

    PlayerProfile* player = PlayerProfile::instance();
    for (int n = 1; n <= 3; ++n) {
        auto* machine = new FoodMachine(&screen, n, player, "NULL");
        machine->retain();
        machines.push_back(machine);
        machine->setClientScene(this);
        machine->show();
    }
    for (int i = 0; i < 4; ++i) {
        trayPlaces[i].visible = false;
        placeFull[i] = 0;
    }
    trayArea.x = trayPicture.x;
    trayArea.y = trayPicture.y - 15;
    trayArea.width = trayPicture.width;
    trayArea.height = trayPicture.height + 30;
    trayArea.visible = false;

    drinkMachine = new DrinkMachine(&screen);
    drinkMachine->retain();
    drinkMachine->setClient(this);
    drinkMachine->show();

    sendButton.show();

    counterFrame.setDepth(-500);
    remainingOrders.setDepth(counterDepth() - 20);
    impatienceMeter.setDepth(-750);
    impatienceMeter.setFrame(0);

    delete heldItem;
    heldItem = nullptr;

    levelClock.setFrame(0);
    levelClock.setDepth(-750);

    orderIndex = 0;
    splat = nullptr;
    trayIn = nullptr;
    trayOut = nullptr;
    spinner = nullptr;
    trayPicture.visible = false;

    activate();
    checkMachineFoods();

    const int frames = levelClock.frameCount();
    clockFrameTime = frames > 0 ? timeForLevel / frames : timeForLevel;

    delayStamp = impatienceStamp = clockStamp = now();
    delayRunning = 0;
    announce = 1;

    hintTimer.start(1.0f, 20000.0f);

    for (Ombrel::Sound* sound : sounds) {
        sound->load();
    }
    failedVoicePending = 0;
    started = 0;
    running = 0;
}

bool LunchRoom::loadLunchLevel()
{
    Ombrel::Database* data = Ombrel::Database::open("LunchRoomData", "dat");
    data->loadRequired();
    const int level = currentLevel();
    specialPictureName = lunchName("ga4cRS_%2.2d1", level);
    LunchLevel read;
    const Kestrum::String topic = lunchName("Level%d", level);
    const Kestrum::String specialName = lunchName("%d", level);
    if (!readLunchLevel(*data, topic.chars(), specialName.chars(), read)) {
        data->clear();
        return false;
    }
    timePerOrder = read.timePerOrder;
    timeForLevel = read.timeForLevel;
    if (read.hasSpecial) {
        hasSpecial = 1;
    }
    for (auto& order : read.orders) {
        orders.push_back(std::move(order));
    }
    data->clear();
    return true;
}

void LunchRoom::checkMachineFoods()
{
    std::vector<std::int32_t> loaded;
    for (FoodMachine* machine : machines) {
        const std::vector<std::int32_t> ids = machine->foodIds();
        loaded.insert(loaded.end(), ids.begin(), ids.end());
    }
    ::checkMachineFoods(loaded, orders);
}

void LunchRoom::dropOrderPicture()
{
    if (orderPicture != nullptr) {
        orderPicture->unload();
        orderPicture->detach();
        delete orderPicture;
        orderPicture = nullptr;
    }
}

void LunchRoom::makeOrderPicture(const char* name)
{
    dropOrderPicture();
    orderPicture = new Ombrel::Image(name);
    screen.layer(0)->add(orderPicture);
    orderPicture->load();
}

void LunchRoom::startSpinner()
{
    delete spinner;
    spinner = new OrderSpinner(&screen, this);
    spinner->activate();
    spinnerSound.play();
    announce = 0;
}

Ombrel::TaskBody LunchRoom::run()
{
    co_await sleep(1);
    for (;;) {
        startMusicOnce();
        if (!levelFound) {
            // Past the last level in the data: the route of a level played on.
            nextLevel();
            co_await sleep(100);
            continue;
        }
        if (!started) {
            if (hasSpecial) {
                disableMachines();
                makeOrderPicture(specialPictureName.chars());
                orderPicture->visible = false;
                orderPicture->setDepth(-1000);
                startSpinner();
                voiceName.format("vo4cSS_%2.2d1", currentLevel());
                playVO(voiceName.chars());
                co_await waitForVoice();
            }
            announce = 1;
            showNextOrder();
            started = 1;
            enableMachines();
        }
        if (running) {
            if (static_cast<std::size_t>(orderIndex) >= orders.size()) {
                if (trayOut == nullptr) {
                    co_await levelWon();
                    continue;
                }
            } else {
                if (delayRunning && now() - delayStamp > orderDelay) {
                    showNextOrder();
                }
                if (now() - clockStamp > clockFrameTime) {
                    levelClock.advance();
                    clockStamp = now();
                }
                if (levelClock.frameCount() > 0 && levelClock.currentFrame() == levelClock.frameCount() - 1) {
                    co_await timeUp();
                    continue;
                }
                if (now() - impatienceStamp > timePerOrder) {
                    impatienceMeter.advance();
                    meterStepSound.play();
                    impatienceStamp = now();
                    const int last = impatienceMeter.frameCount() - 1;
                    const int frame = impatienceMeter.currentFrame();
                    if (frame == last) {
                        co_await patienceLost();
                        continue;
                    }
                    if (frame == last - 1) {
                        playVO((gameRand() & 1) != 0 ? "vo4cSS_002" : "vo4cSH_001");
                    } else if (frame == 1) {
                        playVO("vo4cSS_001");
                    }
                }
            }
        }
        if (failedVoicePending) {
            playVO("vo4cSO_001");
            failureSound.play();
            co_await waitForVoice();
            failedVoicePending = 0;
        }
        co_await sleep(100);
    }
}

Ombrel::TaskBody LunchRoom::levelWon()
{
    completeLevel();
    voiceName.format("vo4cSC_0%2.2d", 1 + gameRand() % 5);
    playVO(voiceName.chars());
    co_await waitForVoice();
    if (keyCardAwarded) {
        playVO("vo00MK_001");
        co_await waitForVoice();
    }
    if (goldCardEarned()) {
        showGoldCard();
        while (fanfare.isPlaying()) {
            co_await sleep(200);
        }
    }
    if (finalLevelCompleted) {
        playVO("vo4cSW_001");
        co_await waitForVoice();
        Ombrel::goToScene("LevelScreen");
        // Nothing more happens in this scene until the switch.
        running = 0;
        orders.clear();
        co_return;
    }
    nextLevel();
}

Ombrel::TaskBody LunchRoom::timeUp()
{
    clearTray();
    trayPicture.visible = false;
    failureSound.play();
    const LunchOrder* order = currentOrder();
    delete splat;
    splat = new FoodSplat(&screen, order != nullptr ? order->special : 0, this);
    splat->activate();
    levelClock.setFrame(0);
    voiceName.format("vo4cSC_0%2.2d", 6 + gameRand() % 4);
    playVO(voiceName.chars());
    co_await waitForVoice();
    nextLevel();
}

Ombrel::TaskBody LunchRoom::patienceLost()
{
    voiceName.format("vo4cSC_0%2.2d", 10 + gameRand() % 3);
    playVO(voiceName.chars());
    co_await waitForVoice();
    nextLevel();
}

void LunchRoom::showNextOrder()
{
    dropOrderPicture();
    const LunchOrder* order = currentOrder();
    if (order == nullptr) {
        return;
    }
    if (order->special) {
        playVO("vo4cSP_001");
        makeOrderPicture(specialPictureName.chars());
        trayPicture.unload();
        trayPicture.setName("ga4cT_002");
    } else {
        const int n = lunchOrderNumber(order->name.chars());
        const Kestrum::String name =
            n >= 1 && n <= static_cast<int>(orderPictureNames.size())
                ? orderPictureNames[static_cast<std::size_t>(n - 1)]
                : lunchName("ga4cR_%2.2d1", n);
        makeOrderPicture(name.chars());
        trayPicture.unload();
        trayPicture.setName("ga4cT_001");
    }
    trayPicture.load();
    if (announce) {
        startSpinner();
        orderPicture->visible = false;
    }
    orderPicture->setDepth(-1000);
    delete trayIn;
    trayIn = new TrayInAnim(&screen, order->special, this);
    trayIn->activate();
    if (impatienceMeter.currentFrame() > 0) {
        impatienceMeter.setFrame(impatienceMeter.currentFrame() - 1);
        meterBackSound.play();
    }
    trayInSound.play();
    delayRunning = 0;
}

// The engine has given the event to ActivityScene::notify (the exit buttons) first.
void LunchRoom::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        if (Ombrel::mouseDown) {
            handleClick();
        } else {
            updateSendHover();
        }
        return;
    }
    if (spinner != nullptr && sender == spinner) {
        spinner = nullptr;
        remainingOrders.unload();
        remainingOrders.setName(lunchName("ga4cRM_0%2.2d", static_cast<int>(orders.size()) - orderIndex + 1).chars());
        remainingOrders.load();
        remainingOrders.setDepth(counterDepth() - 20);
        remainingOrders.visible = true;
        if (orderPicture != nullptr) {
            orderPicture->visible = true;
        }
        if (drinkMachine != nullptr) {
            drinkMachine->picture.visible = true;
        }
        return;
    }
    if (trayIn != nullptr && sender == trayIn) {
        trayIn = nullptr;
        trayPicture.visible = true;
        return;
    }
    if (splat != nullptr && sender == splat) {
        splat = nullptr;
        return;
    }
    if (trayOut != nullptr && sender == trayOut) {
        trayOut = nullptr;
        clearTray();
        delayRunning = 1;
        delayStamp = now();
        return;
    }
    if (drinkMachine != nullptr && sender == drinkMachine) {
        if (drinkMachine->notifyCode == DrinkMachine::cupTaken) {
            takeHeld(drinkMachine->takeHeld(), true);
        } else if (drinkMachine->notifyCode == DrinkMachine::drinkPressed && !running) {
            running = 1;
            startLevelClocks();
        }
        return;
    }
    for (FoodMachine* machine : machines) {
        if (sender != machine) {
            continue;
        }
        if (machine->notifyCode == FoodMachine::foodTaken) {
            takeHeld(machine->takeHeld(), false);
        } else if (machine->notifyCode == FoodMachine::spinPressed && !running) {
            running = 1;
            startLevelClocks();
        } else if (machine->notifyCode == FoodMachine::standingStill && hintTimer.elapsedMs() > 20000) {
            playVO("vo4cSH_002");
            hintTimer.restart();
        }
        return;
    }
}

void LunchRoom::takeHeld(FoodItem* item, bool lastFrame)
{
    if (item == nullptr) {
        return;
    }
    setExitButtonsEnabled(0);
    disableMachines();
    delete heldItem;
    heldItem = item;
    heldItem->load();
    if (lastFrame && heldItem->frameCount() > 0) {
        heldItem->setFrame(heldItem->frameCount() - 1);
    }
    Ombrel::cursorGraphic = heldItem;
    Ombrel::cursorOffsetX = 0;
    Ombrel::cursorOffsetY = 0;
    heldItem->x = Ombrel::mouseX;
    heldItem->y = Ombrel::mouseY;
}

void LunchRoom::restoreCursor()
{
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);
}

void LunchRoom::updateSendHover()
{
    if (heldItem == nullptr && !trayItems.empty()) {
        sendButton.isClicked();
    }
}

void LunchRoom::handleClick()
{
    if (heldItem != nullptr) {
        if (trayPicture.visible && trayArea.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            setExitButtonsEnabled(1);
            enableMachines();
            restoreCursor();
            auto item = std::make_unique<FoodItem>(heldItem->name(), heldItem->id, heldItem->machine, heldItem->slot);
            screen.layer(0)->add(item.get());
            item->load();
            trayItems.push_back(std::move(item));
            placeOnTray();
            trayItemIds.items.push_back(heldItem->id);
            delete heldItem;
            heldItem = nullptr;
        }
        return;
    }
    if (sendButton.isClicked() && !trayItemIds.items.empty()) {
        checkTray();
    }
}

void LunchRoom::placeOnTray()
{
    FoodItem& item = *trayItems.back();
    if (item.id >= firstDrinkId) {
        item.x = trayPlaces[3].x;
        item.y = trayPlaces[3].y;
        item.setDepth(counterDepth() - 10);
        placeFull[3] = 1;
    } else {
        for (int i = 0; i < 3; ++i) {
            if (placeFull[i]) {
                continue;
            }
            item.x = trayPlaces[i].x;
            item.y = trayPlaces[i].y;
            item.setDepth(counterDepth() - (i == 1 ? 30 : 20));
            placeFull[i] = 1;
            break;
        }
    }
    // The machines were all switched on for the placing: a full tray keeps
    // them off whichever kind came last (one drink, three foods per tray).
    if (placeFull[3] && drinkMachine != nullptr) {
        drinkMachine->mouse.deactivate();
    }
    if (placeFull[0] && placeFull[1] && placeFull[2]) {
        for (FoodMachine* machine : machines) {
            machine->mouse.deactivate();
        }
    }
}

void LunchRoom::checkTray()
{
    const LunchOrder* order = currentOrder();
    if (order == nullptr) {
        return;
    }
    const bool correct = trayMatchesOrder(trayItemIds.items, order->items);
    if (correct) {
        servedSound.play();
        trayPicture.visible = false;
        delete trayOut;
        trayOut = new TrayOutAnim(&screen, order->special, trayItems, this);
        trayOut->activate();
        ++orderIndex;
        announce = 1;
        trayServedSound.play();
    } else {
        failedVoicePending = 1;
        returnFoods();
        clearTray();
        trayPicture.visible = false;
        delayRunning = 1;
        delete splat;
        splat = new FoodSplat(&screen, order->special, this);
        splat->activate();
    }
    for (unsigned char& full : placeFull) {
        full = 0;
    }
    trayItemIds.items.clear();
    delayStamp = now();
    enableMachines();
}

void LunchRoom::returnFoods()
{
    for (const auto& item : trayItems) {
        if (item->id < firstDrinkId && item->machine >= 0 && static_cast<std::size_t>(item->machine) < machines.size()) {
            machines[static_cast<std::size_t>(item->machine)]->showFood(item->slot);
        }
    }
}

void LunchRoom::clearTray()
{
    // A tray still riding out carries these items: it goes first.
    if (trayOut != nullptr) {
        TrayOutAnim* riding = trayOut;
        trayOut = nullptr;
        delete riding;
    }
    for (auto& item : trayItems) {
        item->detach();
        item->unload();
    }
    trayItems.clear();
}

void LunchRoom::clearOrders()
{
    clearTray();
    orders.clear();
}

void LunchRoom::startLevelClocks() { delayStamp = impatienceStamp = clockStamp = now(); }

void LunchRoom::disableMachines()
{
    for (FoodMachine* machine : machines) {
        machine->mouse.deactivate();
    }
    if (drinkMachine != nullptr) {
        drinkMachine->mouse.deactivate();
    }
}

void LunchRoom::enableMachines()
{
    for (FoodMachine* machine : machines) {
        machine->mouse.activate();
    }
    if (drinkMachine != nullptr) {
        drinkMachine->mouse.activate();
    }
}

void LunchRoom::end()
{
    if (heldItem != nullptr) {
        restoreCursor();
        heldItem->detach();
        heldItem->unload();
        delete heldItem;
        heldItem = nullptr;
    }
    for (FoodMachine* machine : machines) {
        machine->hide();
        machine->deactivate();
        machine->release();
    }
    machines.clear();
    dropOrderPicture();
    if (drinkMachine != nullptr) {
        drinkMachine->hide();
        drinkMachine->release();
        drinkMachine = nullptr;
    }
    clearOrders();
    sendButton.hide();
    trayItemIds.items.clear();
    for (Ombrel::Sound* sound : sounds) {
        sound->unload();
    }
    deactivate();
    Ombrel::finishAllTasks();
    resetWait();
    // The finished animation tasks are freed by the task system.
    spinner = nullptr;
    trayIn = nullptr;
    trayOut = nullptr;
    splat = nullptr;
}

bool LunchRoom::hasLevel() { return loadLunchLevel(); }
