/*
 * Builds the parts of the day care room: a screen flicker, the babies and the things on the shelf.
 * A baby's state is its mood string; toys, diaper changes and passing time alter it, and the
 * methods that do so call refreshPicture, which swaps the picture and tells the client. Activating
 * a baby sets the clocks that its task compares with the frame time. Shelf items have no task:
 * they switch between shelf, highlighted and held pictures when asked.
 */
#include "activities/daycare/daycare_parts.h"

#include "engine/core/stage.h"
#include "engine/kestrum/random.h"

#include <cstdio>
#include <cstring>

// --- LightFlicker ---

LightFlicker::LightFlicker(Ombrel::Screen* onScreen)
    : screen(onScreen), shade(0, 0, -1000, onScreen->width, onScreen->height, 0, false, 0x96000000u)
{
    screen->layer(0)->add(&shade);
    shade.load();
}

// The shade is a member, so it has to leave the layer before it is destroyed.
LightFlicker::~LightFlicker() { shade.detach(); }

// A start after three of the five dark phases brings count back to 0, so the series runs its full
// length again.
void LightFlicker::start()
{
    resetWait();
    activate();
    active = 1;
    count = 0;
}

Ombrel::TaskBody LightFlicker::run()
{
    co_await sleep(1);
    for (;;) {
        // Once count reaches 5 the task keeps waking every 300 ms without drawing, until start
        // sets count to 0.
        if (active && count < 5) {
            shade.visible = true;
            shade.invalidate();
            co_await sleep(interval);
            shade.visible = false;
            shade.invalidate();
            ++count;
        }
        co_await sleep(300);
    }
}

// --- Baby ---

Baby::Baby(Ombrel::Screen* onScreen, const DayCareBabyData& data, const std::vector<Ombrel::Image*>& placePictures,
           Ombrel::Service* scene, bool keepDrifting)
    : screen(onScreen), places(placePictures), lightFlicker(onScreen)
{
    heldToySlot = -1;
    paused = 0;
    changesAfterToy = keepDrifting ? 1 : 0;
    // The client is set before refreshPicture below, so the scene is already notified while the
    // baby is being built.
    setClient(scene);
    nameIndex = dayCareBabyIndex(data.name.c_str());
    if (nameIndex >= 0) {
        name = data.name.c_str();
        number = nameIndex + 1;
    } else {
        nameIndex = 0;
    }
    modeTime = data.modeTimeMs;
    mood = data.start.c_str();
    refreshPicture();
    const std::pair<const std::vector<std::string>*, const char*> lists[] = {
        {&data.happy, "happy"}, {&data.content, "content"}, {&data.sleeping, "sleeping"}, {&data.unhappy, "unhappy"}};
    // emplace keeps the first entry, so the order of the lists decides for a toy named twice: one
    // under both happy and sleeping makes the baby happy.
    for (const auto& [toys, toyMood] : lists) {
        for (const std::string& toy : *toys) {
            toyMoods.emplace(toy, toyMood);
        }
    }
}

Baby::~Baby()
{
    // Both tasks are stopped before the members they work on are destroyed.
    lightFlicker.deactivate();
    deactivate();
}

// Both clocks start here, so the time between construction and activation counts toward neither a
// mood change nor a babble.
void Baby::activate()
{
    babbleClock = static_cast<unsigned>(Ombrel::frameTime());
    decayClock = static_cast<unsigned>(Ombrel::frameTime());
    Ombrel::Task::activate();
}

void Baby::show()
{
    paused = 0;
    babbleInterval = (gameRand() % 5 + 5) * 1000;
    screen->layer(0)->add(&picture);
}

void Baby::hide()
{
    babbleSound.unload();
    picture.unload();
    picture.detach();
}

void Baby::refreshPicture()
{
    picture.setName(babyPictureName(mood.chars(), number).chars());
    picture.load();
    // One more than the depth of the picture at the baby's place, whichever mood picture was
    // loaded.
    picture.setDepth(places[static_cast<std::size_t>(nameIndex)]->depth + 1);
    picture.setHitMode(1, false);
    // The code is set just for the length of the call, so the client has to read it while being
    // notified.
    notifyCode = pictureChanged;
    notifyClient();
    notifyCode = 0;
    if (isPim() && mood.compare("unhappy") == 0) {
        lightFlicker.start();
    }
}

// A toy found in toyMoods sets the mood and begins a new mood period; a dirty diaper or a toy in
// none of the lists leads to a refusal notice instead. The name is stored in both cases, so babble
// follows a refused toy too.
void Baby::giveToy(const char* toy)
{
    const auto found = toyMoods.find(toy);
    if (mood.compare("dirtydiaper") != 0 && found != toyMoods.end()) {
        mood = found->second.c_str();
        refreshPicture();
        decayClock = static_cast<unsigned>(Ombrel::frameTime());
    } else {
        notifyCode = toyRefused;
        notifyClient();
    }
    heldToy = toy;
}

void Baby::changeDiaper()
{
    if (mood.compare("dirtydiaper") == 0) {
        mood = "content";
        refreshPicture();
    }
}

void Baby::makeUnhappy()
{
    mood = "unhappy";
    refreshPicture();
}

void Baby::makeDirty()
{
    mood = "dirtydiaper";
    refreshPicture();
}

// Moves one step along happy, content, sleeping, unhappy. Unhappy and dirtydiaper stay as they
// are, but the picture is still refreshed and the client notified, which for an unhappy Pim starts
// the flicker again.
void Baby::decayMood()
{
    if (mood.compare("happy") == 0) {
        mood = "content";
    } else if (mood.compare("content") == 0) {
        mood = "sleeping";
    } else if (mood.compare("sleeping") == 0) {
        mood = "unhappy";
    }
    refreshPicture();
}

void Baby::babble()
{
    const char* sound = heldToy.compare("rings") == 0    ? "fx4bBH_001"
                        : heldToy.compare("rattle") == 0 ? "fx4bBR_001"
                        : heldToy.compare("food") == 0   ? "fx4bBF_001"
                        : heldToy.compare("bottle") == 0 ? "fx4bBM_001"
                                                         : nullptr;
    if (sound != nullptr) {
        babbleSound.unload();
        babbleSound.setName(sound);
        babbleSound.load();
        babbleSound.play();
    }
}

Ombrel::TaskBody Baby::run()
{
    co_await sleep(1);
    for (;;) {
        // The clocks keep their values during a pause, so paused time counts toward both waits
        // once the baby goes on.
        if (!paused) {
            const unsigned now = static_cast<unsigned>(Ombrel::frameTime());
            // The unsigned difference stays right when the clock wraps. A baby holding a toy keeps
            // its mood unless changesAfterToy is set.
            if (now - decayClock > static_cast<unsigned>(modeTime) && (!holdsToy() || changesAfterToy)) {
                decayMood();
                decayClock = now;
            }
            if (now - babbleClock > static_cast<unsigned>(babbleInterval)) {
                babbleClock = now;
                // The remainder is 0 to 4, so the next babble is due after 5000 to 9000 ms.
                babbleInterval = (gameRand() % 5 + 5) * 1000;
                babble();
            }
            picture.advance();
        }
        co_await sleep(100);
    }
}

// --- ShelfItem and ShelfToy ---

ShelfItem::ShelfItem(Ombrel::Screen* onScreen, ToyTag) : screen(onScreen) {}

ShelfItem::ShelfItem(Ombrel::Screen* onScreen) : screen(onScreen)
{
    name = "diaper";
    shelfPicture.setName("ga4btn_001");
    highlightPicture.setName("ga4btn_010");
    heldPicture.setName("ga4btn_100");
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&highlightPicture);
    layer->add(&shelfPicture);
    layer->add(&heldPicture);
    highlightPicture.load();
    shelfPicture.load();
    heldPicture.load();
    heldPicture.visible = false;
}

ShelfItem::~ShelfItem()
{
    highlightPicture.detach();
    shelfPicture.detach();
    heldPicture.detach();
}

// Leaves the shelf pictures alone, which is why the same item can be grabbed again at once.
bool ShelfItem::grab(int px, int py)
{
    if (shelfPicture.hitTest(px, py) && (shelfPicture.visible || highlightPicture.visible)) {
        heldPicture.visible = true;
        return true;
    }
    return false;
}

bool ShelfItem::hover(int px, int py)
{
    // With both pictures hidden the item has been taken; going on would put its shelf picture
    // back.
    if (!shelfPicture.visible && !highlightPicture.visible) {
        return false;
    }
    if (shelfPicture.hitTest(px, py)) {
        shelfPicture.visible = false;
        highlightPicture.visible = true;
        shelfPicture.invalidate();
        highlightPicture.invalidate();
        return true;
    }
    shelfPicture.visible = true;
    highlightPicture.visible = false;
    shelfPicture.invalidate();
    highlightPicture.invalidate();
    return false;
}

ShelfToy::ShelfToy(Ombrel::Screen* onScreen, const char* toy, int shelfSlot) : ShelfItem(onScreen, ToyTag{})
{
    holder = -1;
    given = 0;
    name = toy;
    slot = shelfSlot;
    shelfPicture.setName(toyPictureName(toy, slot, 0).chars());
    highlightPicture.setName(toyPictureName(toy, slot, 1).chars());
    heldPicture.setName(toyPictureName(toy, slot, 2).chars());
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&highlightPicture);
    layer->add(&shelfPicture);
    layer->add(&heldPicture);
    if (std::strcmp(toy, "rattle") == 0 || std::strcmp(toy, "rings") == 0) {
        pickUpSound.setName(std::strcmp(toy, "rattle") == 0 ? "fx4bTR_001" : "fx4bTH_001");
        pickUpSound.load();
    }
    // Slots 0 to 5 get depths 500 to 505 and slots 6 to 11 get 494 down to 489, so the two halves
    // never share a depth.
    const int shelfDepth = slot < 6 ? 500 + slot : 500 - slot;
    highlightPicture.load();
    highlightPicture.setDepth(shelfDepth);
    highlightPicture.setHitMode(1, false);
    highlightPicture.visible = false;
    shelfPicture.load();
    shelfPicture.setDepth(shelfDepth);
    shelfPicture.setHitMode(1, false);
    shelfPicture.visible = true;
    heldPicture.load();
    heldPicture.setHitMode(1, false);
    heldPicture.visible = false;
}

ShelfToy::~ShelfToy() { pickUpSound.unload(); }

void ShelfToy::setPosition(int px, int py)
{
    shelfPicture.x = px;
    shelfPicture.y = py;
    highlightPicture.x = px;
    highlightPicture.y = py;
    shelfPicture.invalidate();
    highlightPicture.invalidate();
}

bool ShelfToy::pickUp(int px, int py)
{
    if (shelfPicture.hitTest(px, py) && (shelfPicture.visible || highlightPicture.visible)) {
        if (pickUpSound.name()[0] != '\0') {
            pickUpSound.play();
        }
        shelfPicture.visible = false;
        highlightPicture.visible = false;
        heldPicture.visible = true;
        shelfPicture.invalidate();
        highlightPicture.invalidate();
        return true;
    }
    // A toy already marked as given is off the shelf, but can be taken again by its held picture;
    // no picture changes then.
    return heldPicture.hitTest(px, py) && given;
}

// Undoes pickUp and also clears given and holder, so the toy counts as nobody's and its next
// pick-up has to come from the shelf.
void ShelfToy::returnToShelf()
{
    shelfPicture.visible = true;
    heldPicture.visible = false;
    highlightPicture.visible = false;
    heldPicture.x = shelfPicture.x;
    heldPicture.y = shelfPicture.y;
    shelfPicture.invalidate();
    heldPicture.invalidate();
    given = 0;
    holder = -1;
}
