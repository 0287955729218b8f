#pragma once
#include "activities/lunchroom/food_machine.h"
#include "activities/lunchroom/lunch_data.h"
#include "activities/lunchroom/lunch_room.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/sound/sound.h"
#include "game/activity_intro.h"
#include "game/qt_movie.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>

// Moves the hand in a straight line so that its top-left corner ends on the
// target's centre, in about 0.71 s; then notifies its client and finishes
// (made with new; the task system frees it).
class FloatCursor : public Ombrel::Task {
public:
    FloatCursor(Ombrel::Graphic* hand, Ombrel::Graphic* target);

    Ombrel::TaskBody run() override;

    Ombrel::Graphic* hand;
    int startX, startY, endX, endY;
    RateTimer timer;
};

// Carries an item in a straight line to the target's position with the hand
// on it, hidden on the way; at the end the item stands on the target and the
// hand is shown on it again.
class FloatAnimation : public Ombrel::Task {
public:
    FloatAnimation(Ombrel::Graphic* item, Ombrel::Graphic* hand, Ombrel::Graphic* target);

    Ombrel::TaskBody run() override;

    Ombrel::Graphic* item;
    Ombrel::Graphic* hand;
    int startX, startY, endX, endY;
    RateTimer timer;
};

// The served tray of the demonstration riding out.
class TrayOutIntroAnim : public TrayOutAnim {
public:
    using TrayOutAnim::TrayOutAnim;
};

// The lunch room's intro: the door, the intro movie on a character's first
// visit in the run, then a narrated demonstration of one order served by a
// hand that moves on its own, then the lunch room. After the door click any
// click goes straight into the lunch room.
class LunchRoomIntro : public ActivitySceneIntro {
public:
    LunchRoomIntro();
    ~LunchRoomIntro() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    void begin() override;
    void end() override;

    void playVoice(const char* name);

    unsigned char movieStarted = 0;
    LunchCounter counter{16};
    Ombrel::Image demoHand{"cursor"};
    Kestrum::String specialPictureName{"ga4cRS_011"};
    OrderSpinner* spinner = nullptr;
    TrayOutIntroAnim* trayOut = nullptr;
    TrayInAnim* trayIn = nullptr;
    LunchOrder trayItemIds{"blah", 0};
    FoodItem* movingItem = nullptr;
    QTMovie introMovie{"mv4cI_001"};
    unsigned char introDone = 0;
    unsigned char demoStarted = 0;
    Ombrel::Sound music{"mu4c_001"};
    unsigned char musicStarted = 0;
    Ombrel::Sound voice;
    Ombrel::Image buttonPictures[5]{Ombrel::Image("bu4cM1_002"), Ombrel::Image("bu4cM2_002"),
                                    Ombrel::Image("bu4cM3_002"), Ombrel::Image("bu4cD_812"),
                                    Ombrel::Image("bu4cC_002")};
    unsigned char doorClicked = 0;
    unsigned char pointed[3] = {0, 0, 0};
    int timePerOrder = 0;
    int timeForLevel = 0;
    unsigned char dataMissing = 0;      // no "Intro" topic: back to the locker

private:
    static constexpr int drinkButton = 3, sendButton = 4;
    Ombrel::TaskBody waitVoice();
    Ombrel::TaskBody floatTo(Ombrel::Graphic* target);
    Ombrel::TaskBody carryTo(FoodItem* item, Ombrel::Graphic* target);
    Ombrel::TaskBody demonstrate();
};

extern LunchRoomIntro lunchRoomIntro;
