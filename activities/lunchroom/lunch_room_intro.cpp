/*
 * Plays the scene before the lunch room as one long coroutine that polls flags, while mouse clicks
 * arrive separately through onNotify(). begin() resets the flags and sets up the counter with its
 * machines switched off. run() waits for the intro movie to stop, then awaits demonstrate(), which
 * works the counter through voice lines and FloatMove tasks and reports back by setting introDone.
 * A click can leave the scene halfway through any of this, so end() releases everything whatever
 * stage was reached.
 */
#include "activities/lunchroom/lunch_room_intro.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "engine/graphics/screen.h"
#include "engine/input/input_events.h"
#include "game/player_profile.h"

#include <cstdlib>

// One global object serves every visit, so begin() has to reset whatever the last visit left
// behind.
LunchRoomIntro lunchRoomIntro;

namespace {

// The timer gains 1.4 per second, so t passes 1 after 1 / 1.4 = 0.714 s.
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

FloatMove::FloatMove(Ombrel::Graphic* movedHand, const Ombrel::Graphic* target)
    : moved(movedHand), hand(nullptr), startX(movedHand->x), startY(movedHand->y),
      endX(target->x + movedHand->width / 2), endY(target->y + movedHand->height / 2)
{
    startTimer(timer);
}

// The end point is read once here, so moving the target later does not bend the path. The hand is
// hidden but still placed on the item, so it is in the right spot when run() shows it again.
FloatMove::FloatMove(Ombrel::Graphic* carried, Ombrel::Graphic* movedHand, const Ombrel::Graphic* target)
    : moved(carried), hand(movedHand), startX(carried->x), startY(carried->y), endX(target->x), endY(target->y)
{
    hand->visible = false;
    hand->x = moved->x;
    hand->y = moved->y;
    startTimer(timer);
}

void FloatMove::place(int x, int y)
{
    moved->x = x;
    moved->y = y;
    if (hand != nullptr) {
        hand->x = x;
        hand->y = y;
    }
}

// Each position is worked out afresh from the elapsed time, not added to the last one, so slow
// frames make the motion coarser but not longer. From 100 to 201 at t = 0.5 gives 150.5, cut to
// 150.
Ombrel::TaskBody FloatMove::run()
{
    for (;;) {
        const float t = timer.value();
        if (t > 1.0f) {
            break;
        }
        place(between(startX, endX, t), between(startY, endY, t));
        co_await sleep(1);
    }
    // The last t drawn was at most 1 and usually a little less, so the exact end point is set
    // here.
    place(endX, endY);
    if (hand != nullptr) {
        hand->visible = true;
    }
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
    // The buttons start hidden; demonstrate() shows one while the hand presses it. Lower depths
    // lie in front, so carried food at -10000 passes over them.
    for (Ombrel::Image& button : buttonPictures) {
        button.load();
        button.visible = false;
        button.setDepth(-5000);
    }

    // The demonstration works the machines itself.
    counter.buildMachines(&screen, "Intro", this);
    // demonstrate() activates these machines later but does not enable them.
    for (const Retained<FoodMachine>& machine : counter.machines) {
        machine->deactivate();
        machine->disable();
    }
    counter.drinkMachine->disable();
    counter.setUp();
    counter.forgetAnimations();

    counter.trayItems.clear();
    counter.orders.clear();
    // A switch asked for while this scene is being entered would be lost: the body asks.
    LunchLevel read;
    // Only noted here; run() acts on it after its first sleep.
    dataMissing = counter.readLevel("Intro", "1", read) ? 0 : 1;

    activate();
    counter.checkMachineFoods();
    counter.loadSounds();
    movieStarted = 0;
    musicStarted = 0;
    music.load();
}

// All narration shares one sound object, so the old line must be stopped and unloaded before the
// name changes. A new line therefore cuts off one still playing.
void LunchRoomIntro::playVoice(const char* name)
{
    voice.stop();
    voice.unload();
    voice.setName(name);
    voice.load();
    voice.play();
    Ombrel::debugPrint("playVoice %s", name);
}

// Returns at once when nothing is playing.
Ombrel::TaskBody LunchRoomIntro::waitVoice()
{
    while (voice.isPlaying()) {
        co_await sleep(100);
    }
}

Ombrel::TaskBody LunchRoomIntro::floatTo(const Ombrel::Graphic* target)
{
    auto* move = new FloatMove(&demoHand, target);
    move->setClient(this);
    co_await runModal(move);
}

// The item must already belong to the tray, since the move keeps only a plain pointer to it until
// it ends.
Ombrel::TaskBody LunchRoomIntro::carryTo(FoodItem* item, const Ombrel::Graphic* target)
{
    auto* move = new FloatMove(item, &demoHand, target);
    move->setClient(this);
    co_await runModal(move);
}

// Before the door is clicked, only a press on doorSpot counts. demonstrate() sets doorClicked
// itself, so during it a press anywhere skips to the lunch room. Other senders, finished
// FloatMoves among them, are passed on to the counter.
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
    counter.ended(sender);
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
        // Once currentSeen() holds, no demonstration starts and the loop just waits for introDone
        // or a click.
        if (!currentSeen()) {
            if (movieStarted && !demoStarted && !introMovie.isPlaying()) {
                demoStarted = 1;
                Ombrel::renderingSuspended = 0;
                introMovie.stop();
                introMovie.close();
            }
            if (demoStarted) {
                // demonstrate() ends with introDone set, so the next pass leaves without the 200
                // wait.
                co_await demonstrate();
                continue;
            }
        }
        co_await sleep(200);
    }
    finish();
    co_return;
}

// The steps run strictly in order, each awaiting its voice line or hand movement before the next
// begins.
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
    counter.startTrayIn(&screen, order != nullptr ? order->special : 0, this);
    counter.trayInSound.play();

    playVoice("vo4cSI_002");
    co_await waitVoice();

    const int n = order != nullptr ? lunchOrderNumber(order->name.chars()) : 0;
    counter.makeOrderPicture(screen.layer(0), counter.orderPictureName(n).chars());
    counter.orderPicture->visible = false;
    counter.orderPicture->setDepth(-1000);
    counter.startSpinner(&screen, this);

    playVoice("vo4cSI_003");
    co_await waitVoice();

    for (const Retained<FoodMachine>& machine : counter.machines) {
        machine->activate();
    }

    playVoice("vo4cSI_004");
    co_await waitVoice();

    // One food per machine, by machine index; the i < 3 tests below keep the index inside this
    // array and pointed.
    const int keyFoods[3] = {14, 8, 1};
    for (std::size_t i = 0; i < counter.machines.size() && i < 3; ++i) {
        counter.machines[i]->setKeyFood(keyFoods[i]);
    }
    // Machines reach their food at different times, so all are polled in turn. pointed[i] lets the
    // hand visit each one once, and the loop ends only when every key food has come.
    for (;;) {
        bool allReached = true;
        for (std::size_t i = 0; i < counter.machines.size() && i < 3; ++i) {
            FoodMachine* machine = counter.machines[i].get();
            if (machine->keyFoodHasCome()) {
                continue;
            }
            allReached = false;
            if (machine->keyFoodIsNear() && !pointed[i]) {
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
        co_await floatTo(&counter.machines[i]->doorPicture());
        std::unique_ptr<FoodItem> item = counter.machines[i]->takeFood();
        if (item == nullptr) {
            continue;
        }
        // The middle item is drawn in front of its neighbours, yet still behind the hand at
        // -10000000.
        item->setDepth(i == 1 ? -10005 : -10000);
        // Ownership passes to the tray before the move starts; the plain pointer stays good
        // because the item itself does not move in memory.
        FoodItem* carried = counter.trayItems.emplace_back(std::move(item)).get();
        buttonPictures[i].visible = false;
        co_await carryTo(carried, &counter.trayPlaces[i]);
    }

    co_await floatTo(&buttonPictures[drinkButton]);
    buttonPictures[drinkButton].visible = true;
    counter.drinkMachine->pour(0);
    co_await sleep(500);
    buttonPictures[drinkButton].visible = false;
    co_await sleep(1000);
    co_await floatTo(&counter.drinkMachine->machinePicture());
    // Without a cup the hand simply goes on to the send button.
    if (std::unique_ptr<FoodItem> cup = counter.drinkMachine->takeCup()) {
        cup->setDepth(-10000);
        FoodItem* carried = counter.trayItems.emplace_back(std::move(cup)).get();
        co_await carryTo(carried, &counter.trayPlaces[3]);
    }

    playVoice("vo4cSI_007");
    co_await waitVoice();

    co_await floatTo(&buttonPictures[sendButton]);
    buttonPictures[sendButton].visible = true;
    co_await sleep(500);
    buttonPictures[sendButton].visible = false;
    counter.trayPicture.visible = false;
    counter.startTrayOut(&screen, 0, this);
    // Leaves the tray time to travel before introDone lets run() change the scene.
    co_await sleep(2000);
    introDone = 1;
}

void LunchRoomIntro::end()
{
    counter.releaseMachines();
    counter.dropOrderPicture();
    counter.clearTray();
    counter.orders.clear();
    demoHand.visible = false;

    deactivate();
    Ombrel::finishAllTasks();
    resetWait();
    counter.forgetAnimations();

    music.unload();
    voice.stop();
    voice.unload();
    counter.unloadSounds();
    // A click can leave while the movie is still playing, so it is closed and drawing is resumed
    // here too.
    if (movieStarted) {
        Ombrel::renderingSuspended = 0;
        introMovie.stop();
        introMovie.close();
    }
}
