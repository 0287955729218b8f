#pragma once
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"

#include "activities/daycare/daycare_data.h"

#include <map>
#include <string>
#include <vector>

// Darkens the whole screen five times, 300 ms dark and 300 ms light, per start.
class LightFlicker : public Ombrel::Task {
public:
    explicit LightFlicker(Ombrel::Screen* onScreen);
    ~LightFlicker() override;

    void start();
    Ombrel::TaskBody run() override;

private:
    Ombrel::Screen* screen;
    Ombrel::Rectangle shade;
    int interval = 300;
    int count = 0;
    unsigned char active = 0;
};

// A baby of the day care: its mood shown by a picture, toys that set its mood,
// a drift toward unhappiness and babbling by the toy it holds. It notifies its
// client with code 1 when its picture changed and 2 when it refused a toy.
class Baby : public Ombrel::Task {
public:
    static constexpr int pictureChanged = 1;
    static constexpr int toyRefused = 2;

    Baby(Ombrel::Screen* onScreen, const DayCareBabyData& data, const std::vector<Ombrel::Image*>& placePictures,
         Ombrel::Service* scene, bool keepDrifting);
    ~Baby() override;

    void activate() override;
    Ombrel::TaskBody run() override;

    void show();
    void hide();
    void pause() { paused = 1; }
    void giveToy(const char* toy);
    void changeDiaper();
    void makeUnhappy();
    void makeDirty();
    bool hitTest(int px, int py) { return picture.hitTest(px, py); }
    bool holdsToy() const { return heldToySlot >= 0; }
    bool isPim() const { return name.compare("Pim") == 0; }
    void refreshPicture();
    void decayMood();
    void babble();

private:
    // The scene reads and steers its babies' state; its tests read it.
    friend class DayCare;
    friend struct DayCareProbe;

    int notifyCode = 0;
    Ombrel::Animation picture{""};
    Kestrum::String mood;
    Kestrum::String name;
    int heldToySlot = -1;
    int nameIndex = 0;
    Ombrel::Screen* screen;
    std::map<std::string, std::string> toyMoods;
    std::vector<Ombrel::Image*> places;
    Kestrum::String heldToy;
    Ombrel::Sound babbleSound;
    LightFlicker lightFlicker;
    unsigned char changesAfterToy = 0;
    unsigned char paused = 0;
    unsigned babbleClock = 0;
    int babbleInterval = 0;
    int number = 0;
    int modeTime = 0;
    unsigned decayClock = 0;
};

// An item of the shelf; by itself the diaper, which stays on the shelf and can
// be taken any number of times.
class ShelfItem {
public:
    explicit ShelfItem(Ombrel::Screen* onScreen);
    virtual ~ShelfItem();
    ShelfItem(const ShelfItem&) = delete;
    ShelfItem& operator=(const ShelfItem&) = delete;

    bool grab(int px, int py);
    bool hover(int px, int py);

protected:
    friend class DayCare;
    friend struct DayCareProbe;

    int holder = -1;
    Ombrel::Image heldPicture{""};
    Kestrum::String name;
    unsigned char given = 0;
    Ombrel::Screen* screen;
    Ombrel::Image shelfPicture{""};
    Ombrel::Image highlightPicture{""};

    struct ToyTag {};
    ShelfItem(Ombrel::Screen* onScreen, ToyTag);
};

// A toy in a shelf slot 0..11.
class ShelfToy : public ShelfItem {
public:
    ShelfToy(Ombrel::Screen* onScreen, const char* toy, int shelfSlot);
    ~ShelfToy() override;

    void setPosition(int px, int py);
    bool pickUp(int px, int py);
    void returnToShelf();

private:
    friend class DayCare;
    friend struct DayCareProbe;

    Ombrel::Sound pickUpSound;
    int slot = 0;
};
