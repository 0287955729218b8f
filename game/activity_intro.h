#pragma once
#include "engine/graphics/image.h"
#include "engine/kestrum/string.h"
#include "game/activity_tables.h"
#include "game/base_scene.h"
#include "game/qt_movie.h"

class PimGame;
class PlayerProfile;

// The base of the activities' intro scenes ("<activity>Intro"): a background, a
// door picture in front of everything and a hidden hot spot that marks the
// door's clickable area, one intro-seen flag per character for the run, the
// key-card cursor, and the Pim bonus game once enough play time has built up.
class ActivitySceneIntro : public Base_Scene {
public:
    ActivitySceneIntro(const char* sceneName, const char* backgroundName, const char* doorName,
                       const char* doorSpotName);
    ~ActivitySceneIntro() override;

    void notify(Ombrel::Service* sender) override;
    // First entry: the background, the door and its hot spot on layer 0.
    void init() override;
    // Every entry: the cursor of the cards held, the Pim game when it is due,
    // the depths and the hidden hot spot.
    void enter() override;
    // Every exit: the signed-in character has seen the intro.
    void leave() override;

    // Whether the signed-in character has left this scene before in the run.
    bool currentSeen() const;
    // A click on the door: on the character's first visit in the run the intro
    // movie starts (the rendering suspended, movieStarted set), on later ones the
    // intro is done at once (introDone set).
    void openDoor(QTMovie& introMovie, unsigned char& movieStarted, unsigned char& introDone) const;

    PimGame* pimGame = nullptr;     // the game started on entry, held until the leave hook
    PlayerProfile* profile = nullptr;
    unsigned char seen[grumkinCount] = {};
    Ombrel::Image background;
    Ombrel::Image door;
    Ombrel::Image doorSpot;
    Kestrum::String introName;      // a copy of the scene name
};

// The movie intros: on a character's first visit in the run a click on the door
// plays the activity's intro movie, and its end or a click during it leads into
// the activity; on later visits a click on the door leads straight in.
class MovieSceneIntro : public ActivitySceneIntro {
public:
    MovieSceneIntro(const char* sceneName, const char* backgroundName, const char* doorName,
                    const char* doorSpotName, const char* movieName, const char* activityScene);
    ~MovieSceneIntro() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    // resetIntro
    void begin() override;
    // stopIntroMovie
    void end() override;

    unsigned char movieStarted = 0;
    QTMovie introMovie;
    unsigned char introDone = 0;
    const char* activity;
};

class ScreamCollectionIntro : public MovieSceneIntro {
public:
    ScreamCollectionIntro();
    ~ScreamCollectionIntro() override;
};

class CanisterStorageIntro : public MovieSceneIntro {
public:
    CanisterStorageIntro();
    ~CanisterStorageIntro() override;
};

class DoorTransportIntro : public MovieSceneIntro {
public:
    DoorTransportIntro();
    ~DoorTransportIntro() override;
};

class MailRoomIntro : public MovieSceneIntro {
public:
    MailRoomIntro();
    ~MailRoomIntro() override;
};

class DoorVaultIntro : public MovieSceneIntro {
public:
    DoorVaultIntro();
    ~DoorVaultIntro() override;
};

class ParkingLotIntro : public MovieSceneIntro {
public:
    ParkingLotIntro();
    ~ParkingLotIntro() override;
};

class SimulationRoomIntro : public MovieSceneIntro {
public:
    SimulationRoomIntro();
    ~SimulationRoomIntro() override;
};

extern ScreamCollectionIntro screamCollectionIntro;
extern CanisterStorageIntro canisterStorageIntro;
extern DoorTransportIntro doorTransportIntro;
extern MailRoomIntro mailRoomIntro;
extern DoorVaultIntro doorVaultIntro;
extern ParkingLotIntro parkingLotIntro;
extern SimulationRoomIntro simulationRoomIntro;
