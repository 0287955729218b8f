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

// Moves a picture in a straight line in about 0.71 s, then notifies its client
// and finishes (made with new; the task system frees it). The hand alone ends
// with its top-left corner on the target's centre; an item carried ends on the
// target's position with the hand on it, hidden on the way and shown at the end.
class FloatMove : public Ombrel::Task {
public:
    // The hand alone.
    FloatMove(Ombrel::Graphic* hand, const Ombrel::Graphic* target);
    // The item, the hand riding on it.
    FloatMove(Ombrel::Graphic* item, Ombrel::Graphic* hand, const Ombrel::Graphic* target);

    Ombrel::TaskBody run() override;

private:
    // The moved picture at (x, y), the hand on a carried item.
    void place(int x, int y);

    Ombrel::Graphic* moved;
    Ombrel::Graphic* hand;      // on the item; null when the hand is what moves
    int startX, startY, endX, endY;
    RateTimer timer;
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

private:
    friend struct LunchRoomIntroProbe;  // the tests' read-only view

    static constexpr int drinkButton = 3, sendButton = 4;
    void playVoice(const char* name);
    Ombrel::TaskBody waitVoice();
    Ombrel::TaskBody floatTo(const Ombrel::Graphic* target);
    Ombrel::TaskBody carryTo(FoodItem* item, const Ombrel::Graphic* target);
    Ombrel::TaskBody demonstrate();

    unsigned char movieStarted = 0;
    LunchCounter counter{16};
    Ombrel::Image demoHand{"cursor"};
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
    unsigned char dataMissing = 0;      // no "Intro" topic: back to the locker
};

extern LunchRoomIntro lunchRoomIntro;
