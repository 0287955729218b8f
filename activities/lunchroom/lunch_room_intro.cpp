#include "activities/lunchroom/lunch_room_intro.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "engine/graphics/screen.h"
#include "engine/input/input_events.h"
#include "game/player_profile.h"

#include <cstdlib>

LunchRoomIntro lunchRoomIntro;

namespace {

constexpr float floatRate = 1.4f;

// (1 - t) * from + t * to, truncated to whole pixels.
int between(int from, int to, float t) { return static_cast<int>((1.0f - t) * static_cast<float>(from) + t * static_cast<float>(to)); }

void startTimer(RateTimer& timer)
{
    timer.start(floatRate);
}

} // namespace

// ---------------------------------------------------------------------------
// The demonstration's moves

FloatCursor::FloatCursor(Ombrel::Graphic* movedHand, Ombrel::Graphic* target)
    : hand(movedHand), startX(movedHand->x), startY(movedHand->y), endX(target->x + movedHand->width / 2),
      endY(target->y + movedHand->height / 2)
{
    startTimer(timer);
}

Ombrel::TaskBody FloatCursor::run()
{
    for (;;) {
        const float t = timer.value();
        if (t > 1.0f) {
            break;
        }
        hand->x = between(startX, endX, t);
        hand->y = between(startY, endY, t);
        co_await sleep(1);
    }
    hand->x = endX;
    hand->y = endY;
    notifyClient();
    finish();
    co_return;
}

FloatAnimation::FloatAnimation(Ombrel::Graphic* carried, Ombrel::Graphic* movedHand, Ombrel::Graphic* target)
    : item(carried), hand(movedHand), startX(carried->x), startY(carried->y), endX(target->x), endY(target->y)
{
    hand->visible = false;
    hand->x = item->x;
    hand->y = item->y;
    startTimer(timer);
}

Ombrel::TaskBody FloatAnimation::run()
{
    for (;;) {
        const float t = timer.value();
        if (t > 1.0f) {
            break;
        }
        item->x = between(startX, endX, t);
        item->y = between(startY, endY, t);
        hand->x = item->x;
        hand->y = item->y;
        co_await sleep(1);
    }
    item->x = endX;
    item->y = endY;
    hand->x = endX;
    hand->y = endY;
    hand->visible = true;
    notifyClient();
    finish();
    co_return;
}

// ---------------------------------------------------------------------------
// LunchRoomIntro

LunchRoomIntro::LunchRoomIntro() : ActivitySceneIntro("LunchRoomIntro", "bg4c_100", "bg4cD_000", "bg4cDT_000")
{
}

LunchRoomIntro::~LunchRoomIntro() = default;

void LunchRoomIntro::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    counter.addTo(layer);
    layer->add(&demoHand);
    layer->add(&buttonPictures[drinkButton]);
    for (int i = 0; i < 3; ++i) {
        layer->add(&buttonPictures[i]);
    }
    layer->add(&buttonPictures[sendButton]);
}

void LunchRoomIntro::begin()
{
    introDone = 0;
    doorClicked = 0;
    demoStarted = 0;
    door.visible = true;
    for (unsigned char& p : pointed) {
        p = 0;
    }
    for (Ombrel::Image& button : buttonPictures) {
        button.load();
        button.visible = false;
        button.setDepth(-5000);
    }

    // The demonstration works the machines itself.
    counter.buildMachines(&screen, "Intro", this);
    for (const Retained<FoodMachine>& machine : counter.machines) {
        machine->deactivate();
        machine->disable();
    }
    counter.drinkMachine->disable();
    counter.setUp();
    delete movingItem;
    movingItem = nullptr;
    trayOut = nullptr;
    trayIn = nullptr;
    spinner = nullptr;

    counter.trayItems.clear();
    trayItemIds.items.clear();
    counter.orders.clear();
    dataMissing = 0;
    Ombrel::Database* data = Ombrel::Database::open("LunchRoomData", "dat");
    data->loadRequired();
    LunchLevel read;
    if (readLunchLevel(*data, "Intro", "1", read)) {
        timePerOrder = read.timePerOrder;
        timeForLevel = read.timeForLevel;
        for (auto& order : read.orders) {
            counter.orders.push_back(std::move(order));
        }
    } else {
        // A switch asked for while this scene is being entered would be lost: the body asks.
        dataMissing = 1;
    }
    data->clear();

    activate();
    counter.checkMachineFoods();
    counter.loadSounds();
    movieStarted = 0;
    musicStarted = 0;
    music.load();
}

void LunchRoomIntro::playVoice(const char* name)
{
    voice.stop();
    voice.unload();
    voice.setName(name);
    voice.load();
    voice.play();
    Ombrel::debugPrint("playVoice %s", name);
}

Ombrel::TaskBody LunchRoomIntro::waitVoice()
{
    while (voice.isPlaying()) {
        co_await sleep(100);
    }
}

Ombrel::TaskBody LunchRoomIntro::floatTo(Ombrel::Graphic* target)
{
    auto* move = new FloatCursor(&demoHand, target);
    move->setClient(this);
    co_await runModal(move);
}

Ombrel::TaskBody LunchRoomIntro::carryTo(FoodItem* item, Ombrel::Graphic* target)
{
    auto* move = new FloatAnimation(item, &demoHand, target);
    move->setClient(this);
    co_await runModal(move);
}

void LunchRoomIntro::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        if (!Ombrel::mouseDown) {
            return;
        }
        if (doorClicked) {
            Ombrel::goToScene("LunchRoom");
        } else if (doorSpot.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            doorClicked = 1;
            openDoor(introMovie, movieStarted, introDone);
        }
        return;
    }
    if (spinner != nullptr && sender == spinner) {
        spinner = nullptr;
        counter.showRemaining();
        return;
    }
    if (trayIn != nullptr && sender == trayIn) {
        trayIn = nullptr;
        counter.trayPicture.visible = true;
        return;
    }
    if (trayOut != nullptr && sender == trayOut) {
        trayOut = nullptr;
        counter.clearItems();
    }
}

Ombrel::TaskBody LunchRoomIntro::run()
{
    co_await sleep(1);
    if (dataMissing) {
        Ombrel::goToScene("Locker");
        finish();
        co_return;
    }
    for (;;) {
        if (introDone) {
            Ombrel::goToScene("LunchRoom");
            break;
        }
        if (!currentSeen()) {
            if (movieStarted && !demoStarted && !introMovie.isPlaying()) {
                demoStarted = 1;
                Ombrel::renderingSuspended = 0;
                introMovie.stop();
                introMovie.close();
            }
            if (demoStarted) {
                co_await demonstrate();
                continue;
            }
        }
        co_await sleep(200);
    }
    finish();
    co_return;
}

Ombrel::TaskBody LunchRoomIntro::demonstrate()
{
    if (!musicStarted) {
        music.play();
        musicStarted = 1;
    }
    doorClicked = 1;
    cursor.unload();
    cursor.setName("cursor");
    cursor.load();
    cursor.visible = false;
    demoHand.load();
    demoHand.visible = true;
    demoHand.setDepth(-10000000);
    door.visible = false;

    playVoice("vo4cSI_001");
    co_await waitVoice();

    const LunchOrder* order = counter.currentOrder();
    delete trayIn;
    trayIn = new TrayInAnim(&screen, order != nullptr ? order->special : 0, this);
    trayIn->activate();
    counter.trayInSound.play();

    playVoice("vo4cSI_002");
    co_await waitVoice();

    const int n = order != nullptr ? lunchOrderNumber(order->name.chars()) : 0;
    counter.makeOrderPicture(screen.layer(0), counter.orderPictureName(n).chars());
    counter.orderPicture->visible = false;
    counter.orderPicture->setDepth(-1000);
    delete spinner;
    spinner = new OrderSpinner(&screen, this);
    spinner->activate();
    counter.spinnerSound.play();

    playVoice("vo4cSI_003");
    co_await waitVoice();

    for (const Retained<FoodMachine>& machine : counter.machines) {
        machine->activate();
    }

    playVoice("vo4cSI_004");
    co_await waitVoice();

    const int keyFoods[3] = {14, 8, 1};
    for (std::size_t i = 0; i < counter.machines.size() && i < 3; ++i) {
        counter.machines[i]->setKeyFood(keyFoods[i]);
    }
    for (;;) {
        bool allReached = true;
        for (std::size_t i = 0; i < counter.machines.size() && i < 3; ++i) {
            FoodMachine* machine = counter.machines[i].get();
            if (machine->keyFoodReached) {
                continue;
            }
            allReached = false;
            if (machine->keyFoodNear && !pointed[i]) {
                pointed[i] = 1;
                co_await floatTo(&buttonPictures[i]);
                buttonPictures[i].visible = true;
                co_await sleep(500);
            }
        }
        if (allReached) {
            break;
        }
        co_await sleep(200);
    }

    playVoice("vo4cSI_005");
    co_await waitVoice();

    for (std::size_t i = 0; i < counter.machines.size() && i < 3; ++i) {
        co_await floatTo(&counter.machines[i]->door);
        FoodItem* item = counter.machines[i]->takeFood();
        if (item == nullptr) {
            continue;
        }
        item->setDepth(i == 1 ? -10005 : -10000);
        counter.trayItems.emplace_back(item);
        buttonPictures[i].visible = false;
        co_await carryTo(item, &counter.trayPlaces[i]);
    }

    co_await floatTo(&buttonPictures[drinkButton]);
    buttonPictures[drinkButton].visible = true;
    counter.drinkMachine->pour(0);
    co_await sleep(500);
    buttonPictures[drinkButton].visible = false;
    co_await sleep(1000);
    co_await floatTo(&counter.drinkMachine->picture);
    if (FoodItem* cup = counter.drinkMachine->takeCup()) {
        cup->setDepth(-10000);
        counter.trayItems.emplace_back(cup);
        co_await carryTo(cup, &counter.trayPlaces[3]);
    }

    playVoice("vo4cSI_007");
    co_await waitVoice();

    co_await floatTo(&buttonPictures[sendButton]);
    buttonPictures[sendButton].visible = true;
    co_await sleep(500);
    buttonPictures[sendButton].visible = false;
    counter.trayPicture.visible = false;
    delete trayOut;
    trayOut = new TrayOutIntroAnim(&screen, 0, counter.trayItems, this);
    trayOut->activate();
    co_await sleep(2000);
    introDone = 1;
}

void LunchRoomIntro::end()
{
    counter.releaseMachines();
    counter.dropOrderPicture();
    // A tray still riding out carries the items: it goes first.
    if (trayOut != nullptr) {
        TrayOutIntroAnim* riding = trayOut;
        trayOut = nullptr;
        delete riding;
    }
    counter.clearItems();
    counter.orders.clear();
    demoHand.visible = false;

    deactivate();
    Ombrel::finishAllTasks();
    resetWait();
    spinner = nullptr;
    trayIn = nullptr;

    music.unload();
    voice.stop();
    voice.unload();
    counter.unloadSounds();
    if (movieStarted) {
        Ombrel::renderingSuspended = 0;
        introMovie.stop();
        introMovie.close();
    }
}
