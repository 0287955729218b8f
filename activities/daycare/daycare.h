#pragma once
#include "activities/daycare/daycare_data.h"
#include "activities/daycare/daycare_parts.h"
#include "game/activity_scene.h"
#include "game/rate_timer.h"

#include <memory>
#include <string>
#include <vector>

// The day care: up to nine babies whose moods change with toys, diapers and
// time. The child carries toys and the diaper from the shelf to the babies; a
// level is won when every baby's mood is one of the goal's, lost when the clock
// runs out, a dirty diaper stays 15 s, Pim stays unhappy 5 s or every baby is
// unhappy. Nothing moves until the first toy is picked up.
// Level data: "DayCareData.dat", one topic "Level%d" per level.
class DayCare : public ActivityScene {
public:
    DayCare();
    ~DayCare() override;

    void addGraphics() override;
    void begin() override;
    void end() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;

    // Builds the current level; false (nothing built) when its topic is missing
    // or cannot be built.
    bool loadLevel();
    bool hasLevel() override;
    void buildGoalPoster();
    void startPlay();
    void stopPlay();
    void updateHover();
    void handleClick();

    bool anyDirtyDiaper() const;
    bool allUnhappy() const;
    bool pimUnhappy() const;
    bool goalReached() const;
    void makeRandomDiaperDirty();

private:
    friend struct DayCareProbe;     // the tests' read-only view

    std::vector<std::unique_ptr<Ombrel::Image>> shelfSlots;
    std::vector<std::unique_ptr<Ombrel::Image>> babyPlaces;
    Ombrel::Image shelfArea{"ly4bST_001", 0, 0, 1000};
    std::vector<std::unique_ptr<Baby>> babies;
    std::vector<std::unique_ptr<ShelfToy>> toys;
    std::vector<std::string> goal;
    std::unique_ptr<ShelfItem> diaper;
    Ombrel::Image goalPoster{"ly4bhc_001"};
    Ombrel::Animation clockAnimation{"ga4bcl_0"};
    unsigned char goalHappy = 0, goalContent = 0, goalSleeping = 0;
    unsigned char playing = 0, stopped = 0, inputEnabled = 0;
    RateTimer clockTimer;
    RateTimer diaperStinkTimer;
    RateTimer pimUnhappyTimer;
    RateTimer idleTimer;
    int lastClockStepMs = 0;
    int clockStepMs = 0;
    int timeForLevelMs = 0;
    Ombrel::Sound moodSound;
    Ombrel::Sound lightsSound{"fx4bl_001"};
    unsigned char instructionPlayed = 0, refusalVoicePlayed = 0, hintPlayed = 0;
    int diaperProblems = 0;
    int diaperInterval = 0;
    unsigned diaperClock = 0;
    unsigned char draggingToy = 0;
    int draggedToy = 0;
    Kestrum::String voiceName;
    unsigned char posterAttached = 0;

    Ombrel::TaskBody levelLost(int choices, int first);
    void giveCursorBack();
    void playMoodSound(const Baby* baby);
};

extern DayCare dayCare;
