#pragma once
#include "activities/doortransport/door_parts.h"
#include "game/activity_scene.h"

#include <memory>
#include <vector>

// The door transport: a row (or two) of doors slides in, each a customer from
// one country. The child clicks a door (it names or hints at its country), then
// the country's flag card on the wall of monitors; the flag goes onto the door.
// With every door filled the done button checks the answer: all right wins, the
// level clock (75 s from the first door click) running out loses.
// Level data: "DoorTransportData.dat", one topic "Level%d" per level.
class DoorTransport : public ActivityScene {
public:
    static constexpr int monitorCount = 24;
    static constexpr int cellsPerMonitor = 4;

    DoorTransport();
    ~DoorTransport() override;

    void addGraphics() override;
    bool hasLevel() override;
    void begin() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void end() override;

    // Builds the current level's doors and flags; false when its topic is missing.
    bool loadLevel();
    void setupRows();
    void layoutDoors();
    // Puts every flag card on its monitor cell; two cards on one cell stop the program.
    void placeFlags();
    // One 18-pixel step of the doors sliding in (and out); false once the slide is over.
    // Closing, the doors carry the flags placed on them.
    bool openDoorsStep();
    bool closeDoorsStep();
    bool slideDoorsStep(bool withFlags);
    void checkAnswer();
    bool allDoorsFilled() const;
    void tickTimer();
    void handleClick();
    void showAllDoors();

    // The width the doors slide across: the screen's, or the stage's for a
    // screen made to cover the stage.
    int slideWidth() const;

private:
    friend struct DoorTransportProbe;   // the tests' read-only view

    std::vector<std::unique_ptr<DoorTransportDoor>> doors;
    std::vector<std::unique_ptr<DoorTransportFlag>> flags;
    std::vector<std::unique_ptr<Ombrel::Image>> monitorPictures;
    int cellCounts[monitorCount][cellsPerMonitor] = {};
    Ombrel::Image firstRow{"ly4j_200"};
    Ombrel::Image secondRow{"ly4j_300"};
    unsigned char rowsAttached = 0;
    Ombrel::Image doneButton{"bu4jdn_000"};
    Ombrel::Animation redLight{"ly4jLR_0"};
    Ombrel::Image greenLight{"ly4jLG_002"};
    Ombrel::Animation levelClock{"ga4jCK_0"};
    Ombrel::Sound wrongSound{"fx4jI_001"};
    Ombrel::Sound rightSound{"fx4jC_001"};
    Ombrel::Sound waitSound{"fx4jWS_001"};
    Ombrel::Sound slideSound{"fx4jDS_001"};
    Ombrel::Sound arrivedSound{"fx4jHS_001"};
    Kestrum::String InfoGiven;
    Kestrum::String LightIndicator;
    bool twoRows = false;
    RateTimer clockTimer;
    RateTimer hintTimer;
    bool clockStarted = false;
    bool inputReady = false;
    bool solved = false;
    bool doorsOpen = false;
    bool levelFound = false;    // the data hold a topic for the current level
    DoorTransportDoor* selectedDoor = nullptr;
    DoorTransportFlag* lastPlacedFlag = nullptr;
    int clockLastStep = 0;
    int slideOffset = 0;
    int levelSeconds = 75;
    int doorCount = 0;
    unsigned char level16Heard[6] = {};
    bool level16Pending = false;
    Kestrum::String voiceName;

    // Makes the flags (and with doors, a door for each) of the countries of a level.
    void readCountries(const std::vector<int>& numbers, bool withDoors);
    void putFlagOn(DoorTransportFlag* flag, DoorTransportDoor* door);
    void returnFlag(DoorTransportFlag* flag);
    Ombrel::TaskBody slideOut();
};

extern DoorTransport doorTransport;
