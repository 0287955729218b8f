/*
 * Runs a lunch-serving game scene as a coroutine that polls about every 100 ms, while mouse,
 * machine and animation notifications arrive separately and change the state it polls. The scene
 * owns a counter holding the orders, tray, machines and meters; orderIndex marks the order being
 * served and is shared by the loop, the tray check and the drawing code. A click puts the held
 * item on the tray, a sent tray is compared with the current order, and the animation that follows
 * leads to the next order. begin() must load the orders and build the machines before run() works,
 * and end() takes them down again.
 */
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

namespace {

// A running animation cancelled and forgotten; nothing happens without one.
template <class Anim> void cancel(Anim*& task)
{
    // The pointer comes in by reference, so the caller's own member is cleared. The task system
    // frees the task later, and a pointer left behind would dangle.
    if (task != nullptr) {
        task->cancel();
        task = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The scene's animation tasks

LunchAnimTask::LunchAnimTask(Ombrel::Screen* owner, const char* animationName, Ombrel::Service* client)
    : screen(owner), picture(animationName)
{
    // The picture is a member that stays on layer 0, so it has to be detached before this object
    // goes away.
    setClient(client);
    screen->layer(0)->add(&picture);
    picture.load();
    picture.setFrame(0);
}

LunchAnimTask::~LunchAnimTask()
{
    // An animation that ran to its end has not detached its picture in run(), so its last frame
    // stays on screen until the task is freed here. After cancel() these calls run a second time.
    picture.detach();
    picture.unload();
}

void LunchAnimTask::cancel()
{
    picture.detach();
    picture.unload();
    finish();
}

Ombrel::TaskBody LunchAnimTask::run()
{
    // The constructor has set frame 0, so the first sleep gives that frame its 100 ms before the
    // picture advances.
    co_await sleep(100);
    while (picture.advance()) {
        stepped();
        co_await sleep(100);
    }
    // One more call after the loop lets a subclass catch up with the final frame. TrayOutAnim
    // moves its items by a difference, so a call without movement adds 0.
    stepped();
    // The client is told while the task still exists, because it recognises the sender by
    // comparing pointers and then forgets it.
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
    // Items lie on the tray at the x of their places; adding the x of the first frame shifts them
    // to where the ride starts. The picture's own x stands in when it has no frames.
    const int firstX = picture.frameCount() > 0 ? picture.frame(0)->x : picture.x;
    for (const auto& item : items) {
        item->x += firstX;
        // These are borrowed pointers: the counter's trayItems owns the items and must keep them
        // until this animation has ended or been cancelled.
        carried.push_back(item.get());
    }
    lastLeft = leftEdge();
}

// x is taken as the centre of the picture: at x 200 and width 80 the left edge is 160.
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
    // The items move by as much as the left edge did since the last step: from 160 to 190, each
    // gets 30 added. Their distances from each other and from that edge stay the same.
    const int left = leftEdge();
    for (FoodItem* item : carried) {
        item->x += left - lastLeft;
    }
    lastLeft = left;
}

// The special flag is accepted but not used; both kinds of order get the same picture.
FoodSplat::FoodSplat(Ombrel::Screen* owner, unsigned char, Ombrel::Service* client)
    : LunchAnimTask(owner, "ga4cTI_0", client)
{
    picture.setDepth(-10000);
}

// ---------------------------------------------------------------------------
// LunchCounter

LunchCounter::LunchCounter(int orderPictures)
{
    // The name for order n sits at index n - 1. The trailing 1 belongs to the name, not to the
    // number: order 3 gives "ga4cR_031" and order 12 gives "ga4cR_121".
    for (int n = 1; n <= orderPictures; ++n) {
        orderPictureNames.push_back(lunchName("ga4cR_%2.2d1", n));
    }
    trayArea.setHitMode(-1, false);
}

void LunchCounter::addTo(Ombrel::Layer* layer)
{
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

// Machines are appended, so releaseMachines() has to empty the list before the next build. Their
// position in the list matters: returnFoods() uses an item's machine() as an index into it.
void LunchCounter::buildMachines(Ombrel::Screen* screen, const char* topic, Ombrel::Scene* client)
{
    PlayerProfile* player = PlayerProfile::instance();
    for (int n = 1; n <= 3; ++n) {
        Retained<FoodMachine>& machine = machines.emplace_back(new FoodMachine(screen, n, player, topic));
        machine->setClientScene(client);
        machine->show();
    }
    drinkMachine.reset(new DrinkMachine(screen));
    drinkMachine->setClient(client);
    drinkMachine->show();
}

void LunchCounter::releaseMachines()
{
    for (const Retained<FoodMachine>& machine : machines) {
        machine->hide();
        machine->deactivate();
    }
    machines.clear();
    if (drinkMachine) {
        drinkMachine->hide();
        drinkMachine.reset();
    }
}

void LunchCounter::setUp()
{
    for (int i = 0; i < 4; ++i) {
        trayPlaces[i].visible = false;
        placeFull[i] = 0;
    }
    // The click area is copied from the tray picture once and made 30 taller, starting 15 higher:
    // a tray at y 400 with height 60 gives y 385 and height 90.
    trayArea.x = trayPicture.x;
    trayArea.y = trayPicture.y - 15;
    trayArea.width = trayPicture.width;
    trayArea.height = trayPicture.height + 30;
    trayArea.visible = false;
    trayPicture.visible = false;

    // counterDepth() reads the depth of this frame, so it is set before anything placed relative
    // to it. With -500 here, the remaining-orders sign gets -520.
    counterFrame.setDepth(-500);
    remainingOrders.setDepth(counterDepth() - 20);
    impatienceMeter.setDepth(-750);
    impatienceMeter.setFrame(0);
    levelClock.setFrame(0);
    levelClock.setDepth(-750);
    orderIndex = 0;
}

// The orders move into the counter, added behind those it already holds, while the times and the
// special flag stay in level for the caller.
bool LunchCounter::readLevel(const char* topic, const char* specialName, LunchLevel& level)
{
    Ombrel::Database* data = Ombrel::Database::open("LunchRoomData", "dat");
    data->loadRequired();
    const bool found = readLunchLevel(*data, topic, specialName, level);
    for (auto& order : level.orders) {
        orders.push_back(std::move(order));
    }
    // Moving has left null pointers in this list, so it is emptied before the caller gets it back.
    level.orders.clear();
    data->clear();
    return found;
}

void LunchCounter::checkMachineFoods() const
{
    // The foods of the machines go into one list with duplicates kept, because the check compares
    // how often a food is needed with how often it is loaded.
    std::vector<std::int32_t> loaded;
    for (const Retained<FoodMachine>& machine : machines) {
        const std::vector<std::int32_t> ids = machine->foodIds();
        loaded.insert(loaded.end(), ids.begin(), ids.end());
    }
    ::checkMachineFoods(loaded, orders);
}

// Null once the last order has been served, which is a normal state while its tray rides out;
// callers have to test for it.
LunchOrder* LunchCounter::currentOrder() const
{
    if (orderIndex < 0 || static_cast<std::size_t>(orderIndex) >= orders.size()) {
        return nullptr;
    }
    return orders[static_cast<std::size_t>(orderIndex)].get();
}

// A number outside the prepared list gets its name built on the spot by the same pattern: with 80
// names, 81 gives "ga4cR_811".
Kestrum::String LunchCounter::orderPictureName(int n) const
{
    return n >= 1 && n <= static_cast<int>(orderPictureNames.size()) ? orderPictureNames[static_cast<std::size_t>(n - 1)]
                                                                      : lunchName("ga4cR_%2.2d1", n);
}

void LunchCounter::makeOrderPicture(Ombrel::Layer* layer, const char* name)
{
    // The previous picture is taken off its layer first; assigning over it would destroy it while
    // it is still attached.
    dropOrderPicture();
    orderPicture = std::make_unique<Ombrel::Image>(name);
    layer->add(orderPicture.get());
    orderPicture->load();
}

void LunchCounter::dropOrderPicture()
{
    if (orderPicture != nullptr) {
        orderPicture->unload();
        orderPicture->detach();
        orderPicture.reset();
    }
}

void LunchCounter::showRemaining()
{
    remainingOrders.unload();
    // The picture number is one more than the orders left, the current one included: 5 orders at
    // index 2 leave 3, which gives "ga4cRM_004".
    remainingOrders.setName(lunchName("ga4cRM_0%2.2d", static_cast<int>(orders.size()) - orderIndex + 1).chars());
    remainingOrders.load();
    remainingOrders.setDepth(counterDepth() - 20);
    remainingOrders.visible = true;
    // showNextOrder() hides the order picture while the spinner runs; this brings it back.
    if (orderPicture != nullptr) {
        orderPicture->visible = true;
    }
}

void LunchCounter::clearItems()
{
    for (auto& item : trayItems) {
        item->detach();
        item->unload();
    }
    trayItems.clear();
}

void LunchCounter::startSpinner(Ombrel::Screen* screen, Ombrel::Service* client)
{
    // A cancelled spinner does not notify, so ended() reacts to the new one alone and the sign is
    // not shown early.
    cancel(spinner);
    spinner = new OrderSpinner(screen, client);
    spinner->activate();
    spinnerSound.play();
}

void LunchCounter::startTrayIn(Ombrel::Screen* screen, unsigned char special, Ombrel::Service* client)
{
    cancel(trayIn);
    trayIn = new TrayInAnim(screen, special, client);
    trayIn->activate();
}

void LunchCounter::startTrayOut(Ombrel::Screen* screen, unsigned char special, Ombrel::Service* client)
{
    cancel(trayOut);
    // The tray's items are handed over as borrowed pointers, so trayItems must stay untouched
    // until ended() or clearTray() empties it.
    trayOut = new TrayOutAnim(screen, special, trayItems, client);
    trayOut->activate();
}

LunchCounter::Ended LunchCounter::ended(Ombrel::Service* sender)
{
    // The null test keeps a null sender from matching an animation that is not running.
    if (spinner != nullptr && sender == spinner) {
        spinner = nullptr;
        showRemaining();
        return Ended::spinner;
    }
    if (trayIn != nullptr && sender == trayIn) {
        trayIn = nullptr;
        // The still tray picture replaces the animation here. Until then it is hidden, and
        // handleClick() lets nothing be put down.
        trayPicture.visible = true;
        return Ended::trayIn;
    }
    if (trayOut != nullptr && sender == trayOut) {
        trayOut = nullptr;
        clearItems();
        return Ended::trayOut;
    }
    return Ended::none;
}

void LunchCounter::clearTray()
{
    // The ride has to stop before the items are destroyed, since its next step would move them
    // through its own pointers.
    cancel(trayOut);
    clearItems();
}

void LunchCounter::forgetAnimations()
{
    spinner = nullptr;
    trayIn = nullptr;
    trayOut = nullptr;
}

void LunchCounter::loadSounds()
{
    for (Ombrel::Sound* sound : sounds) {
        sound->load();
    }
}

void LunchCounter::unloadSounds()
{
    for (Ombrel::Sound* sound : sounds) {
        sound->unload();
    }
}

// ---------------------------------------------------------------------------
// LunchRoom

LunchRoom::LunchRoom() : ActivityScene("LunchRoom", "bg4c_100")
{
    // Built while the frame time is 0: the clock reads the engine time in seconds.
    freeClock = RateTimer(1.0f, 0.0f);
}

LunchRoom::~LunchRoom() = default;

void LunchRoom::addGraphics() { counter.addTo(screen.layer(0)); }

void LunchRoom::begin()
{
    // The level first: data it refuses stop the program before anything is built.
    level = LunchLevel{};
    // A missing topic is accepted for later levels, where run() goes on with nextLevel(). For
    // level 1 it is fatal.
    levelFound = loadLunchLevel() ? 1 : 0;
    if (levelFound) {
        checkLunchLevel(counter.orders.size(), level.timePerOrder, level.timeForLevel, currentLevel());
    } else if (currentLevel() == 1) {
        Ombrel::fatal("LunchRoomData Level1: the topic Level1 is missing.");
    }

    counter.buildMachines(&screen, "NULL", this);
    sendButton.show();
    counter.setUp();

    heldItem.reset();
    splat = nullptr;
    counter.forgetAnimations();

    activate();
    counter.checkMachineFoods();

    const int frames = counter.levelClock.frameCount();
    // The level time is spread evenly over the clock's frames: 90000 ms over 9 frames gives 10000
    // ms each. The test avoids a division by zero when the picture has no frames.
    clockFrameTime = frames > 0 ? level.timeForLevel / frames : level.timeForLevel;

    delayStamp = impatienceStamp = clockStamp = now();
    delayRunning = 0;
    announce = 1;

    hintTimer.start(1.0f, 20000.0f);

    counter.loadSounds();
    failedVoicePending = 0;
    started = 0;
    running = 0;
}

bool LunchRoom::loadLunchLevel()
{
    const int number = currentLevel();
    specialPictureName = lunchName("ga4cRS_%2.2d1", number);
    // Reading into a local leaves level at its defaults when the topic is missing. Level 3 reads
    // topic "Level3", with its special order under the name "3".
    LunchLevel read;
    if (!counter.readLevel(lunchName("Level%d", number).chars(), lunchName("%d", number).chars(), read)) {
        return false;
    }
    level = std::move(read);
    return true;
}

void LunchRoom::startSpinner()
{
    counter.startSpinner(&screen, this);
    // One announcement per order: a repeat after a wrong tray finds this at 0 and comes without
    // the spinner.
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
            // A level with a special order first presents that order's picture with a spinner and
            // a voice. The machines stay off meanwhile, so the level clocks cannot be started by a
            // press.
            if (level.hasSpecial) {
                disableMachines();
                counter.makeOrderPicture(screen.layer(0), specialPictureName.chars());
                // Hidden only until the spinner ends, when showRemaining() makes it visible while
                // the voice may still be playing.
                counter.orderPicture->visible = false;
                counter.orderPicture->setDepth(-1000);
                startSpinner();
                voiceName.format("vo4cSS_%2.2d1", currentLevel());
                playVO(voiceName.chars());
                co_await waitForVoice();
            }
            // The presentation above used up the announcement, so it is set again for the first
            // real order.
            announce = 1;
            showNextOrder();
            started = 1;
            enableMachines();
        }
        // The clocks stand still until the first press on a food or drink machine sets running in
        // onNotify().
        if (running) {
            if (static_cast<std::size_t>(counter.orderIndex) >= counter.orders.size()) {
                // The last served tray is allowed to finish its ride before the level counts as
                // won.
                if (!counter.trayRiding()) {
                    co_await levelWon();
                    // The level has ended during the wait, so the pass starts over instead of
                    // going on with the checks below.
                    continue;
                }
            } else {
                // Set when a served tray has ridden out or a wrong one was thrown away; the next
                // order follows a little over orderDelay (1000 ms) later.
                if (delayRunning && now() - delayStamp > orderDelay) {
                    showNextOrder();
                }
                if (now() - clockStamp > clockFrameTime) {
                    counter.levelClock.advance();
                    // The next frame counts from now, not from when this one was due. A pass held
                    // up by a voice therefore moves the clock by one frame and does not catch up.
                    clockStamp = now();
                }
                // Time is up as soon as the last frame is reached. With 9 frames that is after 8
                // steps.
                if (counter.levelClock.frameCount() > 0 && counter.levelClock.currentFrame() == counter.levelClock.frameCount() - 1) {
                    co_await timeUp();
                    continue;
                }
                if (now() - impatienceStamp > level.timePerOrder) {
                    counter.impatienceMeter.advance();
                    counter.meterStepSound.play();
                    impatienceStamp = now();
                    const int last = counter.impatienceMeter.frameCount() - 1;
                    const int frame = counter.impatienceMeter.currentFrame();
                    if (frame == last) {
                        co_await patienceLost();
                        continue;
                    }
                    // With 10 frames the voices come at frames 1 and 8, and the level is lost at
                    // 9. With 3 frames, frame 1 is also the last but one, and this warning wins.
                    if (frame == last - 1) {
                        playVO((gameRand() & 1) != 0 ? "vo4cSS_002" : "vo4cSH_001");
                    } else if (frame == 1) {
                        playVO("vo4cSS_001");
                    }
                }
            }
        }
        // checkTray() runs inside a notification and cannot wait for a voice, so it leaves this
        // flag for the loop. The next order is held back until the voice has ended.
        if (failedVoicePending) {
            playVO("vo4cSO_001");
            counter.failureSound.play();
            co_await waitForVoice();
            failedVoicePending = 0;
        }
        co_await sleep(100);
    }
}

Ombrel::TaskBody LunchRoom::levelWon()
{
    completeLevel();
    // Picks one of five voices: a random 7 gives 1 + 7 % 5 = 3, so "vo4cSC_003". timeUp() starts
    // at 6 and patienceLost() at 10, so the three sets do not overlap.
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
        // running is switched off below because orderIndex stays past the end, and the loop would
        // otherwise enter this method again on its next pass.
        Ombrel::goToScene("LevelScreen");
        // Nothing more happens in this scene until the switch.
        running = 0;
        counter.orders.clear();
        co_return;
    }
    nextLevel();
}

Ombrel::TaskBody LunchRoom::timeUp()
{
    counter.clearTray();
    counter.trayPicture.visible = false;
    counter.failureSound.play();
    const LunchOrder* order = counter.currentOrder();
    cancel(splat);
    splat = new FoodSplat(&screen, order != nullptr ? order->special : 0, this);
    splat->activate();
    counter.levelClock.setFrame(0);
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

// Shows whatever orderIndex points at without changing it. checkTray() moves the index on after a
// right tray, so after a wrong one the same order comes again.
void LunchRoom::showNextOrder()
{
    counter.dropOrderPicture();
    const LunchOrder* order = counter.currentOrder();
    if (order == nullptr) {
        return;
    }
    if (order->special) {
        playVO("vo4cSP_001");
        counter.makeOrderPicture(screen.layer(0), specialPictureName.chars());
        counter.trayPicture.unload();
        counter.trayPicture.setName("ga4cT_002");
    } else {
        const Kestrum::String name = counter.orderPictureName(lunchOrderNumber(order->name.chars()));
        counter.makeOrderPicture(screen.layer(0), name.chars());
        counter.trayPicture.unload();
        counter.trayPicture.setName("ga4cT_001");
    }
    counter.trayPicture.load();
    if (announce) {
        startSpinner();
        counter.orderPicture->visible = false;
    }
    counter.orderPicture->setDepth(-1000);
    counter.startTrayIn(&screen, order->special, this);
    // Each order shown gives back one step of patience, for instance from frame 4 to 3, but not
    // below frame 0.
    if (counter.impatienceMeter.currentFrame() > 0) {
        counter.impatienceMeter.setFrame(counter.impatienceMeter.currentFrame() - 1);
        counter.meterBackSound.play();
    }
    counter.trayInSound.play();
    // Makes the delay fire once; otherwise the loop would show the order again on every pass.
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
    switch (counter.ended(sender)) {
    case LunchCounter::Ended::spinner:
        if (counter.drinkMachine) {
            counter.drinkMachine->machinePicture().visible = true;
        }
        return;
    case LunchCounter::Ended::trayIn: return;
    case LunchCounter::Ended::trayOut:
        delayRunning = 1;
        // The pause before the next order is measured from the end of the ride, not from the
        // moment the tray was sent.
        delayStamp = now();
        return;
    case LunchCounter::Ended::none: break;
    }
    if (splat != nullptr && sender == splat) {
        // The task is about to be freed, so the pointer is dropped before a later cancel() could
        // use it.
        splat = nullptr;
        return;
    }
    if (counter.drinkMachine && sender == counter.drinkMachine.get()) {
        if (counter.drinkMachine->lastNotice() == DrinkMachine::cupTaken) {
            takeHeld(counter.drinkMachine->takeHeld(), true);
        } else if (counter.drinkMachine->lastNotice() == DrinkMachine::drinkPressed && !running) {
            running = 1;
            startLevelClocks();
        }
        return;
    }
    for (const Retained<FoodMachine>& machine : counter.machines) {
        if (sender != machine.get()) {
            continue;
        }
        if (machine->lastNotice() == FoodMachine::foodTaken) {
            takeHeld(machine->takeHeld(), false);
        } else if (machine->lastNotice() == FoodMachine::spinPressed && !running) {
            running = 1;
            startLevelClocks();
        } else if (machine->lastNotice() == FoodMachine::standingStill && hintTimer.elapsedMs() > 20000) {
            playVO("vo4cSH_002");
            hintTimer.restart();
        }
        return;
    }
}

// Takes over the item from the machine and hangs it on the mouse. Exit buttons and machines go
// off, so one item at a time is held; putting it on the tray switches them on again.
void LunchRoom::takeHeld(std::unique_ptr<FoodItem> item, bool lastFrame)
{
    if (item == nullptr) {
        return;
    }
    setExitButtonsEnabled(0);
    disableMachines();
    heldItem = std::move(item);
    heldItem->load();
    if (lastFrame && heldItem->frameCount() > 0) {
        heldItem->setFrame(heldItem->frameCount() - 1);
    }
    // The cursor borrows the held item, so restoreCursor() has to run before heldItem is released.
    Ombrel::cursorGraphic = heldItem.get();
    Ombrel::cursorOffsetX = 0;
    Ombrel::cursorOffsetY = 0;
    heldItem->x = Ombrel::mouseX;
    heldItem->y = Ombrel::mouseY;
}

void LunchRoom::restoreCursor()
{
    Ombrel::cursorGraphic = &cursor;
    // Centres the picture on the mouse position: a width of 32 gives an offset of -16.
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);
}

void LunchRoom::updateSendHover()
{
    if (heldItem == nullptr && !counter.trayItems.empty()) {
        // Called for its effect on the button alone; the answer is not used.
        sendButton.isClicked();
    }
}

void LunchRoom::handleClick()
{
    // With an item in hand, a click off the tray does nothing: the item stays on the cursor and
    // the send button is not asked.
    if (heldItem != nullptr) {
        if (counter.trayPicture.visible && counter.trayArea.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            setExitButtonsEnabled(1);
            // Must come before placeOnTray(), which switches off the machines for which the tray
            // has no room left.
            enableMachines();
            restoreCursor();
            auto item =
                std::make_unique<FoodItem>(heldItem->name(), heldItem->id(), heldItem->machine(), heldItem->slot());
            screen.layer(0)->add(item.get());
            item->load();
            // placeOnTray() works on the last item of this list, so the item is added first.
            counter.trayItems.push_back(std::move(item));
            placeOnTray();
            // The ids are kept beside the items because this list is what checkTray() compares
            // with the order.
            trayItemIds.items.push_back(heldItem->id());
            heldItem.reset();
        }
        return;
    }
    if (sendButton.isClicked() && !trayItemIds.items.empty()) {
        checkTray();
    }
}

void LunchRoom::placeOnTray()
{
    FoodItem& item = *counter.trayItems.back();
    // Drinks have a place of their own: id 80 goes to place 3, while id 79 takes the first free
    // place from 0 to 2.
    if (item.id() >= firstDrinkId) {
        item.x = counter.trayPlaces[3].x;
        item.y = counter.trayPlaces[3].y;
        item.setDepth(counter.counterDepth() - 10);
        counter.placeFull[3] = 1;
    } else {
        for (int i = 0; i < 3; ++i) {
            if (counter.placeFull[i]) {
                continue;
            }
            item.x = counter.trayPlaces[i].x;
            item.y = counter.trayPlaces[i].y;
            item.setDepth(counter.counterDepth() - (i == 1 ? 30 : 20));
            counter.placeFull[i] = 1;
            break;
        }
    }
    // The machines were all switched on for the placing: a full tray keeps
    // them off whichever kind came last (one drink, three foods per tray).
    if (counter.placeFull[3] && counter.drinkMachine) {
        counter.drinkMachine->listen(false);
    }
    if (counter.placeFull[0] && counter.placeFull[1] && counter.placeFull[2]) {
        for (const Retained<FoodMachine>& machine : counter.machines) {
            machine->listen(false);
        }
    }
}

void LunchRoom::checkTray()
{
    const LunchOrder* order = counter.currentOrder();
    if (order == nullptr) {
        return;
    }
    const bool correct = trayMatchesOrder(trayItemIds.items, order->items);
    if (correct) {
        counter.servedSound.play();
        counter.trayPicture.visible = false;
        counter.startTrayOut(&screen, order->special, this);
        // The index moves on at once, but the next order waits: delayRunning stays 0 until the
        // ride has ended.
        ++counter.orderIndex;
        announce = 1;
        counter.trayServedSound.play();
    } else {
        failedVoicePending = 1;
        // Has to come before clearTray(), because the items know which machine and slot they came
        // from. Foods of a right tray are not put back.
        returnFoods();
        counter.clearTray();
        counter.trayPicture.visible = false;
        delayRunning = 1;
        cancel(splat);
        splat = new FoodSplat(&screen, order->special, this);
        splat->activate();
    }
    for (unsigned char& full : counter.placeFull) {
        full = 0;
    }
    trayItemIds.items.clear();
    delayStamp = now();
    // Lifts the block a full tray had set. An item may be picked up before the new tray is in, but
    // it can be put down only after that.
    enableMachines();
}

void LunchRoom::returnFoods()
{
    for (const auto& item : counter.trayItems) {
        const int machine = item->machine();
        // Drinks have no drum slot to return to, and a machine index outside the list is skipped.
        if (item->id() < firstDrinkId && machine >= 0 && static_cast<std::size_t>(machine) < counter.machines.size()) {
            counter.machines[static_cast<std::size_t>(machine)]->showFood(item->slot());
        }
    }
}

void LunchRoom::clearOrders()
{
    counter.clearTray();
    counter.orders.clear();
}

// Time that passed before the first press is not counted, because the three stamps start again
// from the same moment.
void LunchRoom::startLevelClocks() { delayStamp = impatienceStamp = clockStamp = now(); }

void LunchRoom::disableMachines()
{
    for (const Retained<FoodMachine>& machine : counter.machines) {
        machine->listen(false);
    }
    if (counter.drinkMachine) {
        counter.drinkMachine->listen(false);
    }
}

void LunchRoom::enableMachines()
{
    for (const Retained<FoodMachine>& machine : counter.machines) {
        machine->listen(true);
    }
    if (counter.drinkMachine) {
        counter.drinkMachine->listen(true);
    }
}

void LunchRoom::end()
{
    if (heldItem != nullptr) {
        // The cursor still points at the held item, so it is given its normal picture before the
        // item is destroyed.
        restoreCursor();
        heldItem->detach();
        heldItem->unload();
        heldItem.reset();
    }
    counter.releaseMachines();
    counter.dropOrderPicture();
    // Runs before the tasks are finished, so a tray still riding out is cancelled before its items
    // go.
    clearOrders();
    sendButton.hide();
    trayItemIds.items.clear();
    counter.unloadSounds();
    deactivate();
    // Ends the animations still running; their pointers are then dropped without cancel(), which
    // would act on finished tasks.
    Ombrel::finishAllTasks();
    resetWait();
    // The finished animation tasks are freed by the task system.
    counter.forgetAnimations();
    splat = nullptr;
}

bool LunchRoom::hasLevel() { return loadLunchLevel(); }
