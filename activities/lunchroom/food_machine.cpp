/*
 * Runs a food drum and a drink machine for the lunchroom. For both, show() loads the pictures and
 * starts the task, run() animates in small passes, mouse events reach handleClick(), and hide()
 * takes down what show() put up. Clicks mostly set flags that a later pass of run() acts on, so
 * the drum's stop, the door and the pouring all move there. The notice code and a taken item are
 * stored before notifyClient(), so lastNotice() and takeHeld() are ready for the client by then.
 */
#include "activities/lunchroom/food_machine.h"

#include "engine/core/scene.h"
#include "engine/files/database.h"
#include "engine/input/input_events.h"
#include "game/button.h"
#include "game/player_profile.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double degrees = 3.14159 / 180.0;

void dropGraphic(Ombrel::Graphic& graphic)
{
    graphic.detach();
    graphic.unload();
}

} // namespace

// ---------------------------------------------------------------------------
// DrumRing

void DrumRing::layout(std::size_t count, int centreY, int bodyHeight, int foodHeight, float offsetAngle)
{
    centreY_ = centreY;
    angles_.clear();
    if (count == 0) {
        // A drum without foods has nothing to circle; the window stays empty.
        radius_ = bodyHeight / 2;
        return;
    }
    // The circle is drawn in by half a food, so a food at the bottom ends at the body's edge. A
    // body 300 high with foods 60 high gives 150 - 30 = 120.
    radius_ = bodyHeight / 2 - foodHeight / 2;
    const float step = 360.0f / static_cast<float>(count);
    float angle = offsetAngle;
    for (std::size_t i = 0; i < count; ++i) {
        angles_.push_back(angle);
        angle += step;
    }
}

// Angles may grow past 360, since sine and cosine repeat.
void DrumRing::turn(float angle)
{
    for (float& a : angles_) {
        a += angle;
    }
}

// 90 degrees is the bottom. With centre 200 and radius 120 it gives 319, not 320: the short pi and
// the cut to int lose one unit, which the band in inWindow() absorbs.
int DrumRing::y(std::size_t i) const
{
    return static_cast<int>(std::sin(static_cast<double>(angles_[i]) * degrees) * radius_ + centreY_);
}

// 0 degrees is the far side, 180 the near one. With radius 120, 90 degrees gives -99, still behind
// the shade, while 91 gives -102, which inWindow() can accept.
int DrumRing::depth(std::size_t i) const
{
    return static_cast<int>(std::cos(static_cast<double>(angles_[i]) * degrees) * radius_ + depthBase);
}

// ---------------------------------------------------------------------------
// FoodMachine

FoodMachine::FoodMachine(Ombrel::Screen* owner, int machineNumber, PlayerProfile* player, const char* machineMode)
    : door(lunchName("ly4cD%d_0", machineNumber).chars()),
      profile(player),
      screen(owner),
      shade(0, 0, 0, 0, 0, 0, true, 0x96000000u),
      body(lunchName("ly4cC%d_000", machineNumber).chars()),
      front(lunchName("ly4cM%d_000", machineNumber).chars()),
      mode(machineMode),
      number(machineNumber)
{
    door.opacity = 150;
    mouse.setClient(this);
}

FoodMachine::~FoodMachine() = default;

void FoodMachine::activate() { Ombrel::Task::activate(); }

void FoodMachine::deactivate()
{
    drumSound.stop();
    resetWait();
    Ombrel::Task::deactivate();
}

// Only the mouse is switched; the drum keeps turning.
void FoodMachine::listen(bool on)
{
    if (on) {
        mouse.activate();
    } else {
        mouse.deactivate();
    }
}

// Call before show(): loadMachine() picks the level by this scene's name and falls back to
// "LunchRoom" without one.
void FoodMachine::setClientScene(Ombrel::Scene* scene)
{
    clientScene = scene;
    setClient(scene);
}

void FoodMachine::show()
{
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&body);
    layer->add(&shade);
    layer->add(&front);
    layer->add(&door);
    door.opacity = 150;
    body.load();
    shade.load();
    front.load();
    door.load();
    mouse.activate();

    // Needs the loaded body, whose y and height shape the ring, and must precede naming the drum
    // sound, which depends on the moveAngle read here.
    loadMachine();

    shade.setHitMode(0, false);
    shade.x = body.x;
    shade.y = body.y;
    shade.colour = 0x96000000u;
    shade.width = body.width;
    shade.height = body.height;
    body.visible = false;
    front.opacity = 150;
    // Lower depths are nearer the viewer. Front foods reach about -100 minus the radius, so a
    // radius of 300 or more would bring them level with the door.
    front.setDepth(-500);
    door.setDepth(-400);
    shade.setDepth(DrumRing::depthBase);

    const Kestrum::String spinName = lunchName("bu4cM%d_002", number);
    spinButton.reset(new Button(screen, spinName.chars(), spinName.chars(), 0));
    spinButton->show();
    spinButton->setDepth(-550);

    drumSound.setName(drumSoundName(moveAngle));
    drumSound.loopMode = Ombrel::Sound::loopForever;
    drumSound.load();
    buttonSound.load();
    takeSound.load();
    spinSound.load();

    stopTimer.stop();
    stopped = 0;
    stopRequested = 0;
    activate();
}

// The limits belong to the slower sound: 2.0 gives the first, 3.0 the second, 3.5 the third.
const char* FoodMachine::drumSoundName(float angle)
{
    return angle <= 2.0f ? "fx4cSM_101" : angle <= 3.0f ? "fx4cSM_201" : "fx4cSM_301";
}

// Foods and shadows are detached before clear() destroys them, as the layer was given raw
// pointers. A food waiting in takenFood survives for takeHeld().
void FoodMachine::hide()
{
    for (auto& food : foods) {
        dropGraphic(*food);
    }
    foods.clear();
    for (auto& shadow : shadows) {
        dropGraphic(*shadow);
    }
    shadows.clear();
    ring.clear();
    if (spinButton) {
        spinButton->hide();
        spinButton.reset();
    }
    dropGraphic(door);
    dropGraphic(front);
    dropGraphic(body);
    dropGraphic(shade);
    mouse.deactivate();
    buttonSound.unload();
    takeSound.unload();
    spinSound.unload();
    drumSound.unload();
    deactivate();
}

// Removes the player's controls only; the task stays active until hide().
void FoodMachine::disable()
{
    if (spinButton) {
        spinButton->hide();
    }
    mouse.deactivate();
}

std::unique_ptr<FoodItem> FoodMachine::takeHeld() { return std::move(takenFood); }

// Brings a taken food back into view, as taking one merely hides it in its slot. Slots out of
// range are ignored.
void FoodMachine::showFood(int slot)
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < foods.size()) {
        foods[static_cast<std::size_t>(slot)]->visible = true;
    }
}

// The pointers stay owned by the machine and die with hide().
std::vector<FoodItem*> FoodMachine::foodItems() const
{
    std::vector<FoodItem*> items;
    for (const auto& food : foods) {
        items.push_back(food.get());
    }
    return items;
}

// Taken foods are listed too, in slot order.
std::vector<std::int32_t> FoodMachine::foodIds() const
{
    std::vector<std::int32_t> ids;
    for (const auto& food : foods) {
        ids.push_back(food->id());
    }
    return ids;
}

// Appends to foods and shadows, so hide() must come between two loads. Without a matching entry
// the drum stays empty.
void FoodMachine::loadMachine()
{
    Ombrel::Database* data = Ombrel::Database::open("LunchRoomData", "dat");
    data->loadRequired();
    Kestrum::String topic("Intro");
    if (mode.compare("Intro") != 0) {
        const char* activity = clientScene != nullptr ? clientScene->name() : "LunchRoom";
        topic.format("Level%d", profile != nullptr ? profile->currentLevel(activity) : 1);
    }
    LunchMachineData machine;
    // The present angles serve as defaults, because readLunchMachine() leaves a field alone when
    // its entry is missing.
    machine.moveAngle = moveAngle;
    machine.offsetAngle = offsetAngle;
    if (readLunchMachine(*data, topic.chars(), number, machine)) {
        moveAngle = machine.moveAngle;
        offsetAngle = machine.offsetAngle;
        for (std::int32_t id : machine.foods) {
            foods.push_back(std::make_unique<FoodItem>(lunchName("ga4cA_%2.2d", id).chars(), id));
            shadows.push_back(std::make_unique<Ombrel::Image>("ly4cpt_001"));
        }
    }
    Ombrel::Layer* layer = screen->layer(0);
    for (auto& food : foods) {
        layer->add(food.get());
        food->load();
    }
    for (auto& shadow : shadows) {
        layer->add(shadow.get());
        shadow->load();
    }
    layoutRing();
}

void FoodMachine::layoutRing()
{
    // One radius serves the whole ring, taken from the first food's height.
    ring.layout(foods.size(), body.y, body.height, foods.empty() ? 0 : foods.front()->height, offsetAngle);
    for (std::size_t i = 0; i < foods.size(); ++i) {
        foods[i]->x = body.x;
        shadows[i]->x = body.x;
        placeFood(i);
    }
}

void FoodMachine::placeFood(std::size_t i)
{
    FoodItem& food = *foods[i];
    food.y = ring.y(i);
    food.setDepth(ring.depth(i));
    Ombrel::Image& shadow = *shadows[i];
    // The shadow sits at the food's lower edge, one step behind it.
    shadow.y = food.y + food.height / 2;
    shadow.setDepth(food.depth + 1);
}

void FoodMachine::rotate()
{
    ring.turn(moveAngle);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        placeFood(i);
    }
}

// The visible test keeps an emptied slot from stopping the drum.
bool FoodMachine::inWindow(const FoodItem& food) const { return food.visible && ring.inWindow(food.y, food.depth); }

// Runs on each pass while a stop is pending; if no food is in the window, the request waits for a
// later pass. With radius 120 the window spans roughly 91 to 102 degrees.
void FoodMachine::checkWindow()
{
    for (std::size_t i = 0; i < foods.size(); ++i) {
        if (inWindow(*foods[i])) {
            windowIndex = static_cast<int>(i);
            stopped = 1;
        }
    }
}

// Sets flags only; run() then turns the ring and closes the door. Clearing windowIndex makes
// takeFood() return null until the next stop.
void FoodMachine::restartDrum()
{
    closing = 1;
    stopRequested = 0;
    stopped = 0;
    windowIndex = -1;
}

// Each pass makes at most one turn of the ring, so a moveAngle of 2 needs 180 passes for a full
// round.
Ombrel::TaskBody FoodMachine::run()
{
    co_await sleep(1);
    drumSound.play();
    for (;;) {
        if (stopped) {
            if (stopTimer.elapsedMs() > 10000) {
                notifyCode = standingStill;
                notifyClient();
                stopTimer.restart();
            }
        } else {
            stopTimer.stop();
        }
        // Checked before the turn, so a key food stops the drum exactly where it was seen, without
        // the extra rotate() of a window stop.
        if (keyFood != 0) {
            watchKeyFood(keyFood);
        }
        if (!stopped) {
            if (stopRequested) {
                checkWindow();
            }
            // A door left part open by a restart while it was opening closes too.
            if (closing && (doorOpen || door.currentFrame() > 0)) {
                if (spinButton) {
                    spinButton->deselect();
                }
                door.direction = -1;
                // A false advance() means the door has run back to its start. The sound resumes
                // only now, although the ring has been turning since the restart.
                if (!door.advance()) {
                    drumSound.play();
                    doorOpen = 0;
                    closing = 0;
                    door.direction = 1;
                }
            } else if (closing && !doorOpen) {
                closing = 0;
                door.direction = 1;
            }
            // The pass that stops the drum still turns it.
            rotate();
        }
        // A second test, not an else: checkWindow() may have stopped the drum in this very pass,
        // and the door then starts opening at once.
        if (stopped) {
            door.direction = 1;
            // doorOpen is set only when the opening has played out, which keeps handleClick() from
            // handing over food through a half-open door.
            if (!door.advance() && !doorOpen) {
                drumSound.stop();
                doorOpen = 1;
            }
        }
        co_await sleep(50);
    }
}

void FoodMachine::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse) {
        return;
    }
    if (Ombrel::mouseDown) {
        handleClick();
    } else if (spinButton) {
        spinButton->isClicked();
    }
}

void FoodMachine::handleClick()
{
    if (spinButton && spinButton->isClicked()) {
        notifyCode = spinPressed;
        notifyClient();
        buttonSound.play();
        spinSound.play();
        if (!stopped) {
            stopTimer.start(1.0f);
            spinButton->select();
            // Just a request: the ring turns on until run() finds a food in the window.
            stopRequested = 1;
        } else {
            stopTimer.stop();
            // This clears stopped, so the same click fails the test below and cannot take a food
            // as well.
            restartDrum();
        }
    }
    if (stopped && doorOpen && windowIndex >= 0 && static_cast<std::size_t>(windowIndex) < foods.size()) {
        FoodItem& food = *foods[static_cast<std::size_t>(windowIndex)];
        if (food.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            // The source machine is stored from 0, so slot 3 of machine 2 is kept as 1 and 3. The
            // item must be built before restartDrum() wipes windowIndex.
            takenFood = std::make_unique<FoodItem>(lunchName("ga4cB_%2.2d", food.id()).chars(), food.id(), number - 1,
                                                   windowIndex);
            food.visible = false;
            notifyCode = foodTaken;
            notifyClient();
            restartDrum();
            takeSound.play();
        }
    }
}

// Only visible foods in front of the shade count. With windowY() at 320, a key food at 315 to 317
// stops the drum, and one at 275 to 277 merely sets keyFoodNear.
void FoodMachine::watchKeyFood(int id)
{
    const int b = windowY();
    for (std::size_t i = 0; i < foods.size(); ++i) {
        const FoodItem& food = *foods[i];
        if (food.id() != id || !food.visible || food.depth >= DrumRing::depthBase) {
            continue;
        }
        if (food.y >= b - 5 && food.y <= b - 3) {
            windowIndex = static_cast<int>(i);
            stopped = 1;
            keyFoodReached = 1;
        }
        if (food.y >= b - 45 && food.y <= b - 43) {
            keyFoodNear = 1;
        }
    }
}

// Takes the window food without a click or a notice. The caller owns the result, which carries no
// source slot; null means no food is in the window.
std::unique_ptr<FoodItem> FoodMachine::takeFood()
{
    if (windowIndex < 0 || static_cast<std::size_t>(windowIndex) >= foods.size()) {
        return nullptr;
    }
    FoodItem& food = *foods[static_cast<std::size_t>(windowIndex)];
    auto item = std::make_unique<FoodItem>(lunchName("ga4cB_%2.2d", food.id()).chars(), food.id());
    food.visible = false;
    restartDrum();
    buttonSound.play();
    screen->layer(0)->add(item.get());
    item->load();
    item->x = door.x;
    item->y = door.y;
    return item;
}

// ---------------------------------------------------------------------------
// DrinkMachine

DrinkMachine::DrinkMachine(Ombrel::Screen* owner) : screen(owner)
{
    mouse.setClient(this);
    // Button, picture name and id share one index: 0 stands for drink 81, 7 for 88.
    for (int i = 0; i < drinkCount; ++i) {
        pourNames.push_back(lunchName("ga4cE_%d", 81 + i));
        drinkIds.push_back(81 + i);
    }
}

DrinkMachine::~DrinkMachine()
{
    if (pourPicture != nullptr) {
        pourPicture->detach();
    }
}

void DrinkMachine::listen(bool on)
{
    if (on) {
        mouse.activate();
    } else {
        mouse.deactivate();
    }
}

void DrinkMachine::show()
{
    mouse.activate();
    for (int i = 0; i < drinkCount; ++i) {
        // Index 0 gives bu4cD_812, index 7 gives bu4cD_882.
        const Kestrum::String name = lunchName("bu4cD_8%d2", i + 1);
        drinkButtons.emplace_back(new Button(screen, name.chars(), name.chars(), 0))->show();
    }
    screen->layer(0)->add(&picture);
    picture.load();
    picture.visible = true;
    pourSound.load();
    cup.reset();
    activate();
}

void DrinkMachine::hide()
{
    for (const Retained<Button>& button : drinkButtons) {
        button->hide();
    }
    drinkButtons.clear();
    dropPourPicture();
    dropGraphic(picture);
    mouse.deactivate();
    pourSound.unload();
    deactivate();
}

void DrinkMachine::disable()
{
    for (const Retained<Button>& button : drinkButtons) {
        button->hide();
    }
    mouse.deactivate();
}

void DrinkMachine::dropPourPicture()
{
    if (pourPicture != nullptr) {
        dropGraphic(*pourPicture);
        pourPicture.reset();
    }
}

// Replaces an earlier pour, finished or not; an index out of range changes nothing. The machine's
// picture stays hidden until show() or a user of machinePicture() brings it back.
void DrinkMachine::pour(int i)
{
    if (i < 0 || i >= drinkCount) {
        return;
    }
    picture.visible = false;
    dropPourPicture();
    const std::size_t k = static_cast<std::size_t>(i);
    pourPicture = std::make_unique<FoodItem>(pourNames[k].chars(), drinkIds[k]);
    screen->layer(0)->add(pourPicture.get());
    pourPicture->load();
    pourPicture->setFrame(0);
    pouredIndex = i;
    pouring = 1;
    pourSound.play();
}

std::unique_ptr<FoodItem> DrinkMachine::takeHeld() { return std::move(cup); }

// Callers must make sure that pourPicture exists. It stays owned but hidden, so handleClick()
// cannot take the same cup twice.
void DrinkMachine::makeCup()
{
    const int id = drinkIds[static_cast<std::size_t>(pouredIndex)];
    cup = std::make_unique<FoodItem>(lunchName("ga4cH_%2.2d", id).chars(), id);
    pourPicture->visible = false;
    pourPicture->detach();
    pouring = 0;
}

// Sends no notice and does not test the frame, so the caller chooses the moment. The cup is moved
// out, leaving nothing for takeHeld().
std::unique_ptr<FoodItem> DrinkMachine::takeCup()
{
    if (pourPicture == nullptr || pourPicture->layer == nullptr) {
        return nullptr;
    }
    const int x = pourPicture->x;
    const int y = pourPicture->y;
    makeCup();
    std::unique_ptr<FoodItem> item = std::move(cup);
    screen->layer(0)->add(item.get());
    item->load();
    item->x = x;
    item->y = y;
    return item;
}

Ombrel::TaskBody DrinkMachine::run()
{
    co_await sleep(1);
    for (;;) {
        // pour() sets the flag and makeCup() clears it, so the picture moves only between those
        // two.
        if (pouring && pourPicture != nullptr) {
            pourPicture->advance();
        }
        co_await sleep(70);
    }
}

void DrinkMachine::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse) {
        return;
    }
    if (Ombrel::mouseDown) {
        handleClick();
        return;
    }
    for (const Retained<Button>& button : drinkButtons) {
        button->isClicked();
    }
}

void DrinkMachine::handleClick()
{
    for (std::size_t i = 0; i < drinkButtons.size(); ++i) {
        if (drinkButtons[i]->isClicked()) {
            notifyCode = drinkPressed;
            notifyClient();
            pour(static_cast<int>(i));
        }
    }
    // A cup can be taken only on the last frame, such as 11 of 12 frames. A pour started by this
    // same click is back at frame 0.
    if (pourPicture != nullptr && pourPicture->visible && pourPicture->layer != nullptr &&
        pourPicture->hitTest(Ombrel::mouseX, Ombrel::mouseY) &&
        pourPicture->currentFrame() == pourPicture->frameCount() - 1) {
        makeCup();
        notifyCode = cupTaken;
        notifyClient();
    }
}
